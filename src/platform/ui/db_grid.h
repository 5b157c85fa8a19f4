// The data grid: a grid whose rows are the rows of a dataset in view.
//
// TCustomDBGrid shows the dataset of its DataSource. Its columns are the
// dataset's visible fields in field order (title: the display label, width:
// the display width), or, when Selected holds lines, the fields those lines
// name ("FIELD TAB WIDTH TAB TITLE"; width in characters, title optional).
// Column 0 is the indicator when dgIndicator is set, row 0 the titles when
// dgTitles is set; both are fixed cells of the grid underneath.
//
// Its rows are the rows in view and nothing more. The grid keeps the browse
// row shown at its first data row (FirstRow) and as many rows as fit in its
// client area; painting, the display text of a cell and a snapshot read only
// those rows, through the dataset's WithBrowseRow, which neither moves the
// cursor nor fetches. So a grid over a million rows costs what a grid over
// one screen costs, until the user moves past the fetched rows: then the
// dataset fetches its next packet (navigation does, not the grid). The grid
// follows the dataset's cursor: whatever moves it (code, a key, a click),
// the current row of the grid is the dataset's current record.
//
// The user's keys: Up / Down move one record, Page Up / Page Down one
// screen, Ctrl+Home / Ctrl+End are the dataset's First / Last; the other
// keys (columns, Tab) are the grid's. A press on a data cell makes its record
// current and its column selected; with dgMultiSelect, Ctrl toggles the
// record in the multi-selection and Shift selects the records from the last
// one toggled; on a check-box cell of an editable grid a press toggles the
// value; on a title with TitleButtons, OnTitleButtonClick runs.
//
// Painting a cell: the canvas gets the grid's font and the cell's colour
// (the highlight for the current record, Color otherwise), CalcCellColors
// may change both (OnCalcCellColors), the cell is filled and its text drawn
// (a check-box field as a box: DrawCheckBox). What each cell showed — text,
// brush and font colour — is kept until the next paint (Painted), so that a
// snapshot reports exactly the last picture.
#ifndef PELLOR_UI_DB_GRID_H_
#define PELLOR_UI_DB_GRID_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/data_source.h"
#include "platform/db/dataset.h"
#include "platform/rtl/stringlist.h"
#include "platform/ui/grids.h"
#include "platform/ui/imglist.h"

namespace pellor {

enum TDBGridOption : uint8_t {
  dgEditing,
  dgTitles,
  dgIndicator,
  dgColumnResize,
  dgColLines,
  dgRowLines,
  dgTabs,
  dgRowSelect,
  dgAlwaysShowSelection,
  dgConfirmDelete,
  dgCancelOnExit,
  dgWordWrap,
  dgMultiSelect,
};
using TDBGridOptions = TSet<TDBGridOption>;
inline constexpr std::string_view kDBGridOptionNames[] = {
    "dgEditing", "dgTitles",     "dgIndicator",           "dgColumnResize",  "dgColLines",
    "dgRowLines", "dgTabs",      "dgRowSelect",           "dgAlwaysShowSelection",
    "dgConfirmDelete", "dgCancelOnExit", "dgWordWrap", "dgMultiSelect"};
inline constexpr TEnumInfo kDBGridOptionInfo{"TDBGridOption", kDBGridOptionNames};

// The colours of a data cell before it is filled: `highlight` for the current
// record; a handler changes the font and brush.
using TCalcCellColorsEvent = std::function<void(TObject* sender, TField* field, TGridDrawState state,
                                                bool highlight, TFont& font, TBrush& brush)>;
using TCalcTitleAttributesEvent =
    std::function<void(TObject* sender, TField* field, TFont& font, TBrush& brush, TAlignment& alignment)>;
// The image of TitleImageList shown at the right of a field's title (-1: none).
using TCalcTitleImageEvent = std::function<void(TObject* sender, TField* field, int& imageIndex)>;
using TTitleButtonClickEvent = std::function<void(TObject* sender, const std::string& fieldName)>;

class TCustomDBGrid : public TCustomGrid {
  PELLOR_CLASS(TCustomDBGrid);

 public:
  explicit TCustomDBGrid(TComponent* owner);
  ~TCustomDBGrid() override;

  TDataSource* DataSource() const { return link_.DataSource(); }
  void SetDataSource(TDataSource* source);
  // The dataset shown: that of an active link, else nullptr.
  TDataSet* DataSet() const { return link_.Active() ? link_.DataSet() : nullptr; }

  // Published as "Options".
  TDBGridOptions DBOptions() const { return dbOptions_; }
  void SetDBOptions(TDBGridOptions options);
  bool TitleButtons() const { return titleButtons_; }
  void SetTitleButtons(bool titleButtons);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  // Column lines (see the top of this file); an empty list shows the
  // visible fields.
  const TStringList& Selected() const { return selected_; }
  void SetSelected(const TStringList& lines);
  // Lines "FIELD;CheckBox;CHECKED;UNCHECKED": the field shows a check box,
  // checked when its text is CHECKED. Other lines are kept and ignored.
  const TStringList& ControlType() const { return controlType_; }
  void SetControlType(const TStringList& lines);
  TImageList* TitleImageList() const { return titleImages_.Get(); }
  void SetTitleImageList(TImageList* images);

  // ---- Columns ------------------------------------------------------------------
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  // The field of grid column `col` (nullptr for the indicator, a column
  // naming no field, or no dataset).
  TField* ColumnField(int col) const;
  // The field of the current column.
  TField* SelectedField() const { return ColumnField(Col()); }
  const std::string& ColumnTitle(int col) const;
  // The checked and unchecked values of a check-box field; nullopt for
  // another field.
  std::optional<std::pair<std::string, std::string>> CheckBoxValues(const TField* field) const;

  // ---- Rows in view -------------------------------------------------------------
  // The browse row at the first data row.
  int FirstRow() const { return firstRow_; }
  // Data rows that fit in the client area (at least 1).
  int RowCapacity() const;
  // Data rows showing a record (0 when the dataset is closed or empty).
  int RecordRowsInView() const;
  // The browse row of grid row `row`; -1 for a fixed row or one without a record.
  int BrowseRowOf(int row) const;
  // The text a cell shows, read without moving the cursor or fetching: the
  // title for a title cell, the field's display text for a data cell, empty
  // for the indicator and rows without a record. nullopt outside the grid.
  std::optional<std::string> CellText(int col, int row) const;
  // Whether a check-box cell shows its box ticked, read as CellText is;
  // nullopt for a cell that shows no box (another field, no record).
  std::optional<bool> CellChecked(int col, int row) const;
  // True below the last record row, within the columns' width.
  bool InBlankArea(int x, int y) const;

  // What a cell showed at the last Paint (empty before the first).
  struct PaintedCell {
    std::string text;
    TColor brush = clNone;
    TColor font = clNone;
  };
  const std::vector<std::vector<PaintedCell>>& Painted() const { return painted_; }

  // ---- Multi-selection by bookmark ------------------------------------------------------
  const std::vector<TBookmark>& SelectedList() const { return selectedList_; }
  bool IsSelectedRecord() const;
  void SelectRecord();
  void UnselectRecord();
  void ToggleRecordSelection();
  void UnselectAll();

  // ---- What a user does ---------------------------------------------------------------
  void HandleKeyDown(uint16_t& key, TShiftState shift) override;
  void MouseDown(TShiftState shift, int x, int y) override;
  void Paint(TCanvas& canvas) override;
  void SetBounds(int left, int top, int width, int height) override;

  TCalcCellColorsEvent OnCalcCellColors;
  TCalcTitleAttributesEvent OnCalcTitleAttributes;
  TCalcTitleImageEvent OnCalcTitleImage;
  TTitleButtonClickEvent OnTitleButtonClick;
  TNotifyEvent OnColEnter;

 protected:
  // Colours of a data cell, with its record loaded for reading: the base
  // runs OnCalcCellColors.
  virtual void CalcCellColors(TField* field, TGridDrawState state, bool highlight, TFont& font, TBrush& brush);
  // A check-box cell: the base fills the cell and draws a box, with a cross
  // when checked.
  virtual void DrawCheckBox(TCanvas& canvas, const TRect& rect, bool checked);
  // Draws a data cell's contents in its filled rectangle with the record
  // loaded; the base writes the field's display text.
  virtual void DrawDataCell(TCanvas& canvas, TField* field, const TRect& rect, TGridDrawState state);
  // The record number of browse row `browseRow`: its position from 1.
  static int RecordNumberOf(int browseRow) { return browseRow + 1; }
  // The browse row whose record is being painted, -1 outside painting.
  int PaintingBrowseRow() const { return paintingRow_; }
  // Rebuilds columns and rows from the dataset.
  void Sync();

  void PrepareCell(TCanvas& canvas, int col, int row, TGridDrawState state) override;
  void DrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) override;
  bool CanEditShow(int col, int row) const override { return false; }
  void Notification(TComponent* component, TOperation operation) override;

 private:
  struct Column {
    std::string fieldName;
    std::string title;
    int width = 64;
  };
  static void DefineProperties(PropertyBuilder<TCustomDBGrid>& p);

  void BuildColumns();
  int FixedColCount() const { return dbOptions_.Contains(dgIndicator) ? 1 : 0; }
  int FixedRowCount() const { return dbOptions_.Contains(dgTitles) ? 1 : 0; }
  int ColumnIndexOf(int col) const { return col - FixedColCount(); }
  bool CanToggleCheckBox() const;
  void ToggleCheckBox(TField* field);
  void SelectRange(int from, int to);
  void MoveToBrowseRow(int browseRow);
  void DrawTitle(TCanvas& canvas, int col, const TRect& rect);
  void DrawIndicator(TCanvas& canvas, int row, const TRect& rect);
  void Record(int col, int row, const TCanvas& canvas, std::string text);

  TNotifyDataLink link_;
  TDBGridOptions dbOptions_{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines,
                            dgRowLines, dgTabs, dgConfirmDelete, dgCancelOnExit};
  bool titleButtons_ = false;
  bool readOnly_ = false;
  TStringList selected_;
  TStringList controlType_;
  TComponentRef<TImageList> titleImages_{this};
  std::vector<Column> columns_;
  int firstRow_ = 0;
  bool syncing_ = false;
  int paintingRow_ = -1;
  TAlignment titleAlignment_ = taLeftJustify;  // of the title cell being painted
  std::vector<std::vector<PaintedCell>> painted_;
  std::vector<TBookmark> selectedList_;
  int selectAnchor_ = -1;  // browse row of the last record toggled
};

}  // namespace pellor

#endif  // PELLOR_UI_DB_GRID_H_
