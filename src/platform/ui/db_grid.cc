/*
 * Shows the records of a dataset in a grid whose columns come either from the Selected lines or
 * from the dataset's visible fields. Every notification of the data link runs Sync, which rebuilds
 * the columns and slides a window of browse rows, starting at firstRow_, so the active record
 * stays in view. Sync then resizes the grid and focuses the active record's cell. Keys and mouse
 * presses move the dataset rather than the grid, and multi-selection keeps record bookmarks in
 * selectedList_. Paint clears the painted_ table, and DrawCell and DrawTitle fill it through
 * Record with each cell's text and colours.
 */
#include "platform/ui/db_grid.h"

#include <algorithm>

#include "platform/rtl/strutils.h"
#include "platform/ui/menus.h"

namespace pellor {

namespace {

// Width given to grid column 0 whenever there are fixed columns; the record indicator is drawn
// there.
constexpr int kIndicatorWidth = 11;
// Side in pixels of the square check box, centred in its cell.
constexpr int kCheckBoxSide = 13;

}  // namespace

PELLOR_DEFINE_CLASS(TCustomDBGrid, TCustomGrid);

void TCustomDBGrid::DefineProperties(PropertyBuilder<TCustomDBGrid>& p) {
  // Selected and ControlType are plain line lists: BuildColumns parses the first and
  // CheckBoxValues the second.
  p.Reference("DataSource", &TCustomDBGrid::DataSource, &TCustomDBGrid::SetDataSource)
      .Set("Options", kDBGridOptionInfo, &TCustomDBGrid::DBOptions, &TCustomDBGrid::SetDBOptions)
      .Bool("TitleButtons", &TCustomDBGrid::TitleButtons, &TCustomDBGrid::SetTitleButtons)
      .Bool("ReadOnly", &TCustomDBGrid::ReadOnly, &TCustomDBGrid::SetReadOnly)
      .Strings("Selected", &TCustomDBGrid::Selected, &TCustomDBGrid::SetSelected)
      .Strings("ControlType", &TCustomDBGrid::ControlType, &TCustomDBGrid::SetControlType)
      .Reference("TitleImageList", &TCustomDBGrid::TitleImageList, &TCustomDBGrid::SetTitleImageList)
      .Event("OnCalcCellColors", &TCustomDBGrid::OnCalcCellColors)
      .Event("OnCalcTitleAttributes", &TCustomDBGrid::OnCalcTitleAttributes)
      .Event("OnCalcTitleImage", &TCustomDBGrid::OnCalcTitleImage)
      .Event("OnTitleButtonClick", &TCustomDBGrid::OnTitleButtonClick)
      .Event("OnColEnter", &TCustomDBGrid::OnColEnter);
}

// The grid has no DataSource yet, so the last Sync gives it one data column and one record row
// below the fixed ones.
TCustomDBGrid::TCustomDBGrid(TComponent* owner) : TCustomGrid(owner) {
  SetTabStop(true);
  SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine});
  // Each kind of link notification runs the same Sync, so a change of dataset, state, position,
  // layout or record always rebuilds the columns and the row window.
  link_.OnActiveChanged = [this] { Sync(); };
  link_.OnDataSetChanged = [this] { Sync(); };
  link_.OnDataSetScrolled = [this](int) { Sync(); };
  link_.OnLayoutChanged = [this] { Sync(); };
  link_.OnEditingChanged = [this] { Sync(); };
  link_.OnRecordChanged = [this](TField*) { Sync(); };
  Sync();
}

TCustomDBGrid::~TCustomDBGrid() {
  // Marked first so that any notification the detach raises finds Destroying() true and Sync
  // returns without touching a half-destroyed grid.
  MarkDestroying();
  link_.SetDataSource(nullptr);
}

void TCustomDBGrid::Notification(TComponent* component, TOperation operation) {
  // SetDataSource registered for free notification; dropping the link before the source is gone
  // keeps it from pointing at freed memory.
  if (operation == opRemove && component == link_.DataSource()) link_.SetDataSource(nullptr);
  TCustomGrid::Notification(component, operation);
}

// ---- Settings ----------------------------------------------------------------------

void TCustomDBGrid::SetDataSource(TDataSource* source) {
  if (source == link_.DataSource()) return;
  // Free notification moves from the old source to the new one, so only the linked source can
  // clear the link.
  if (TDataSource* old = link_.DataSource()) old->RemoveFreeNotification(this);
  link_.SetDataSource(source);
  if (source != nullptr) source->FreeNotification(this);
  // Bookmarks belong to the previous dataset, so the selection is dropped; no "SelectedList"
  // report is made for it.
  selectedList_.clear();
  Changed("DataSource");
  Sync();
}

// Each dg flag maps onto grid options: dgColLines sets or clears both vertical line options,
// dgRowLines both horizontal ones, and dgRowSelect sets or clears goRowSelect. Every other grid
// option is kept as it was.
void TCustomDBGrid::SetDBOptions(TDBGridOptions options) {
  if (options == dbOptions_) return;
  dbOptions_ = options;
  TGridOptions gridOptions = Options();
  auto apply = [&gridOptions](bool on, TGridOption a, TGridOption b) {
    if (on) {
      gridOptions.Include(a).Include(b);
    } else {
      gridOptions.Exclude(a).Exclude(b);
    }
  };
  apply(options.Contains(dgColLines), goVertLine, goFixedVertLine);
  apply(options.Contains(dgRowLines), goHorzLine, goFixedHorzLine);
  if (options.Contains(dgRowSelect)) {
    gridOptions.Include(goRowSelect);
  } else {
    gridOptions.Exclude(goRowSelect);
  }
  // Turning dgMultiSelect off drops every selected bookmark.
  if (!options.Contains(dgMultiSelect)) selectedList_.clear();
  SetOptions(gridOptions);
  Changed("Options");
  Sync();
}

void TCustomDBGrid::SetTitleButtons(bool titleButtons) {
  if (titleButtons == titleButtons_) return;
  titleButtons_ = titleButtons;
  Changed("TitleButtons");
}

void TCustomDBGrid::SetReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  Changed("ReadOnly");
}

void TCustomDBGrid::SetSelected(const TStringList& lines) {
  selected_ = lines;
  Changed("Selected");
  // Sync rebuilds the columns from the new lines at once. ControlType needs no Sync because it is
  // read each time a cell is drawn or clicked.
  Sync();
}

void TCustomDBGrid::SetControlType(const TStringList& lines) {
  controlType_ = lines;
  Changed("ControlType");
}

void TCustomDBGrid::SetTitleImageList(TImageList* images) {
  if (images == titleImages_.Get()) return;
  titleImages_.Set(images);
  Changed("TitleImageList");
}

// ---- Columns -----------------------------------------------------------------------

void TCustomDBGrid::BuildColumns() {
  columns_.clear();
  TDataSet* dataSet = DataSet();
  // At least 1 pixel per character, so a font that measures "0" as 0 wide still gives columns some
  // width.
  const int charWidth = std::max(1, TCanvas::TextExtentOf(*Font(), "0").cx);
  if (selected_.Count() > 0) {
    for (int i = 0; i < selected_.Count(); ++i) {
      const std::string& line = selected_[i];
      Column column;
      size_t tab = line.find('\t');
      column.fieldName = Trim(line.substr(0, tab));
      int chars = 10;
      if (tab != std::string::npos) {
        size_t next = line.find('\t', tab + 1);
        // The length runs up to the second tab, or to the end when there is none: "Name\t20" gives
        // substr(5, npos) = "20", and "Name\t20\tX" gives substr(5, 7-4-1) = "20".
        chars =
            std::max(1, StrToIntDef(Trim(line.substr(tab + 1, next == std::string::npos ? next : next - tab - 1)), 10));
        if (next != std::string::npos) column.title = line.substr(next + 1);
      }
      TField* field = dataSet != nullptr ? dataSet->FindField(column.fieldName) : nullptr;
      // An empty title falls back to the field's DisplayLabel, or to the bare field name when the
      // dataset has no such field.
      if (column.title.empty()) column.title = field != nullptr ? field->DisplayLabel() : column.fieldName;
      column.width = chars * charWidth + 4;
      columns_.push_back(std::move(column));
    }
    return;
  }
  // With no Selected lines and no dataset, the grid has no columns.
  if (dataSet == nullptr) return;
  for (TField* field : dataSet->FieldList()) {
    if (!field->Visible()) continue;
    Column column;
    column.fieldName = field->FieldName();
    column.title = field->DisplayLabel();
    // The width is the larger of DisplayWidth and the title's length in bytes, so a long label is
    // never cut.
    const int chars = std::max(field->DisplayWidth(), static_cast<int>(column.title.size()));
    column.width = std::max(1, chars) * charWidth + 4;
    columns_.push_back(std::move(column));
  }
}

// The field is looked up by name on each call, so the result follows the dataset's current fields;
// it is nullptr outside the column list or without a dataset.
TField* TCustomDBGrid::ColumnField(int col) const {
  const int index = ColumnIndexOf(col);
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr || index < 0 || index >= ColumnCount()) return nullptr;
  return dataSet->FindField(columns_[index].fieldName);
}

const std::string& TCustomDBGrid::ColumnTitle(int col) const {
  // Lets a reference be returned for columns outside the list.
  static const std::string kNone;
  const int index = ColumnIndexOf(col);
  return index >= 0 && index < ColumnCount() ? columns_[index].title : kNone;
}

// A ControlType line reads "field;CheckBox;checked;unchecked", matched case-insensitively. For
// example, "Paid;CheckBox;Y;N" gives ("Y", "N") for field Paid. The first matching line wins, and
// lines with fewer than four parts are skipped.
std::optional<std::pair<std::string, std::string>> TCustomDBGrid::CheckBoxValues(const TField* field) const {
  if (field == nullptr) return std::nullopt;
  for (int i = 0; i < controlType_.Count(); ++i) {
    std::vector<std::string> parts = SplitString(controlType_[i], ";");
    if (parts.size() >= 4 && SameText(parts[0], field->FieldName()) && SameText(parts[1], "CheckBox")) {
      return std::make_pair(parts[2], parts[3]);
    }
  }
  return std::nullopt;
}

// ---- Rows in view ----------------------------------------------------------------------

int TCustomDBGrid::RowCapacity() const {
  const int pitch = DefaultRowHeight() + GridLineWidth();
  return std::max(1, (ClientHeight() - FixedRowCount() * pitch) / std::max(1, pitch));
}

// The fetched rows from firstRow_ on, capped at the capacity: 25 rows, firstRow_ 20 and capacity 9
// give 5.
int TCustomDBGrid::RecordRowsInView() const {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) return 0;
  return std::clamp(dataSet->BrowseRowCount() - firstRow_, 0, RowCapacity());
}

// Returns -1 for fixed rows and for grid rows below the last record in view.
int TCustomDBGrid::BrowseRowOf(int row) const {
  const int offset = row - FixedRowCount();
  if (offset < 0 || offset >= RecordRowsInView()) return -1;
  return firstRow_ + offset;
}

void TCustomDBGrid::Sync() {
  // Any Sync reached while one runs returns at once. Done clears the flag on every way out,
  // exceptions included.
  if (syncing_ || Destroying()) return;
  syncing_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{syncing_};
  BuildColumns();
  TDataSet* dataSet = DataSet();
  const int capacity = RowCapacity();
  // A screen of rows, fetched when the dataset has fewer; never more.
  if (dataSet != nullptr) dataSet->FetchBrowseRows(firstRow_ + capacity);
  const int count = dataSet != nullptr ? dataSet->BrowseRowCount() : 0;
  const int active = dataSet != nullptr ? dataSet->BrowseActiveRow() : -1;
  // The window slides just far enough to show the active record. For example, with capacity 9,
  // firstRow_ 0 and active 12, firstRow_ becomes 12-9+1 = 4.
  if (active >= 0 && active < firstRow_) firstRow_ = active;
  if (active >= firstRow_ + capacity) firstRow_ = active - capacity + 1;
  // Keep the screen full when the rows allow it (after deletes, a Last).
  firstRow_ = std::clamp(firstRow_, 0, std::max(0, count - capacity));
  if (active >= 0 && active < firstRow_) firstRow_ = active;

  const int fixedCols = FixedColCount();
  const int fixedRows = FixedRowCount();
  // At least one record row even when the window holds no records, matching the single data column
  // kept for a grid without columns.
  const int shown = std::max(1, std::min(capacity, count - firstRow_));
  SetColCount(fixedCols + std::max(1, ColumnCount()));
  SetRowCount(fixedRows + shown);
  SetFixedCols(fixedCols);
  SetFixedRows(fixedRows);
  if (fixedCols > 0) SetColWidths(0, kIndicatorWidth);
  for (int i = 0; i < ColumnCount(); ++i) SetColWidths(fixedCols + i, columns_[i].width);
  // With no active record, the first record row is focused. The column stays where it was but is
  // clamped to the new column count and never lands on the indicator column.
  const int row = fixedRows + (active >= 0 ? active - firstRow_ : 0);
  const int col = std::clamp(Col(), fixedCols, ColCount() - 1);
  // FocusCell runs only when the cell actually moves.
  if (row != Row() || col != Col()) FocusCell(col, row);
  Changed("Rows");
}

// nullopt unless the cell is a check-box column on a record row. The field is read inside
// WithBrowseRow for that row, as CellText and DrawCell do.
std::optional<bool> TCustomDBGrid::CellChecked(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return std::nullopt;
  TField* field = ColumnField(col);
  const int browseRow = BrowseRowOf(row);
  std::optional<std::pair<std::string, std::string>> values = CheckBoxValues(field);
  if (!values || browseRow < 0) return std::nullopt;
  bool checked = false;
  DataSet()->WithBrowseRow(browseRow, [&] { checked = SameText(field->AsString(), values->first); });
  return checked;
}

// nullopt outside the grid. A title row gives the column title; a cell without a field or record
// gives an empty string.
std::optional<std::string> TCustomDBGrid::CellText(int col, int row) const {
  if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount()) return std::nullopt;
  if (row < FixedRowCount()) return ColumnTitle(col);
  TField* field = ColumnField(col);
  const int browseRow = BrowseRowOf(row);
  if (field == nullptr || browseRow < 0) return std::string();
  std::string text;
  DataSet()->WithBrowseRow(browseRow, [&] { text = field->DisplayText(); });
  return text;
}

// True between the bottom of the last record row and the client bottom, left of the columns' right
// edge (capped at the client width). For example, a pitch of 19, one fixed row and 5 records in
// view put that bottom at y = 114.
bool TCustomDBGrid::InBlankArea(int x, int y) const {
  int right = 0;
  for (int col = 0; col < ColCount(); ++col) right += ColWidths(col) + GridLineWidth();
  const int pitch = DefaultRowHeight() + GridLineWidth();
  const int recordsBottom = (FixedRowCount() + RecordRowsInView()) * pitch;
  return x >= 0 && x < std::min(right, ClientWidth()) && y >= recordsBottom && y < ClientHeight();
}

void TCustomDBGrid::SetBounds(int left, int top, int width, int height) {
  // A new height changes RowCapacity, so the row window is rebuilt.
  TCustomGrid::SetBounds(left, top, width, height);
  Sync();
}

// ---- Multi-selection --------------------------------------------------------------------

bool TCustomDBGrid::IsSelectedRecord() const {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr || dataSet->IsEmpty()) return false;
  const TBookmark mark = dataSet->GetBookmark();
  return std::find(selectedList_.begin(), selectedList_.end(), mark) != selectedList_.end();
}

// Checks a browse row without moving the dataset; a row with no valid bookmark counts as
// unselected.
bool TCustomDBGrid::IsSelectedRow(int browseRow) const {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr || selectedList_.empty()) return false;
  const TBookmark mark = dataSet->BrowseBookmark(browseRow);
  return mark.Valid() && std::find(selectedList_.begin(), selectedList_.end(), mark) != selectedList_.end();
}

// Adds nothing when the record is already selected or its bookmark is invalid, so the list holds
// no duplicates and reports only real changes.
void TCustomDBGrid::SelectRecord() {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr || dataSet->IsEmpty() || IsSelectedRecord()) return;
  const TBookmark mark = dataSet->GetBookmark();
  if (!mark.Valid()) return;
  selectedList_.push_back(mark);
  Changed("SelectedList");
}

void TCustomDBGrid::UnselectRecord() {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr || dataSet->IsEmpty()) return;
  auto it = std::find(selectedList_.begin(), selectedList_.end(), dataSet->GetBookmark());
  if (it == selectedList_.end()) return;
  selectedList_.erase(it);
  Changed("SelectedList");
}

void TCustomDBGrid::ToggleRecordSelection() {
  if (IsSelectedRecord()) {
    UnselectRecord();
  } else {
    SelectRecord();
  }
}

void TCustomDBGrid::UnselectAll() {
  if (selectedList_.empty()) return;
  selectedList_.clear();
  Changed("SelectedList");
}

// Needs a dataset; MouseDown, its caller here, checks for one. The bounds may come in either
// order, and the dataset ends on the larger one. EnableControls runs on both the normal and the
// exception path, so the dataset is never left disabled.
void TCustomDBGrid::SelectRange(int from, int to) {
  TDataSet* dataSet = DataSet();
  if (from > to) std::swap(from, to);
  dataSet->DisableControls();
  try {
    for (int browseRow = from; browseRow <= to; ++browseRow) {
      MoveToBrowseRow(browseRow);
      SelectRecord();
    }
  } catch (...) {
    dataSet->EnableControls();
    throw;
  }
  dataSet->EnableControls();
}

// A relative move: active 3 and target 7 give MoveBy(4). Nothing happens without an active row or
// when the target is already active.
void TCustomDBGrid::MoveToBrowseRow(int browseRow) {
  TDataSet* dataSet = DataSet();
  const int active = dataSet->BrowseActiveRow();
  if (active >= 0 && browseRow != active) dataSet->MoveBy(browseRow - active);
}

// ---- What a user does -------------------------------------------------------------------

void TCustomDBGrid::HandleKeyDown(uint16_t& key, TShiftState shift) {
  TDataSet* dataSet = DataSet();
  const bool ctrl = shift.Contains(ssCtrl);
  const int colBefore = Col();
  if (dataSet != nullptr) {
    switch (key) {
      case VK_UP:
        dataSet->Prior();
        key = 0;
        return;
      case VK_DOWN:
        dataSet->Next();
        key = 0;
        return;
      case VK_PRIOR:
        dataSet->MoveBy(-RowCapacity());
        key = 0;
        return;
      case VK_NEXT:
        dataSet->MoveBy(RowCapacity());
        key = 0;
        return;
      case VK_HOME:
        if (ctrl) {
          dataSet->First();
          key = 0;
          return;
        }
        break;
      case VK_END:
        if (ctrl) {
          dataSet->Last();
          key = 0;
          return;
        }
        break;
      default: break;
    }
  }
  TCustomGrid::HandleKeyDown(key, shift);
  if (Col() != colBefore && OnColEnter) OnColEnter(this);
}

bool TCustomDBGrid::CanToggleCheckBox() const {
  TDataSet* dataSet = DataSet();
  return dataSet != nullptr && !readOnly_ && dbOptions_.Contains(dgEditing) && dataSet->CanModify();
}

// Anything not equal (case-insensitively) to the checked value counts as unchecked. With "Y;N",
// "y" becomes "N", while "" or "x" becomes "Y". A dataset in browse state is put into Edit first;
// inserting or editing records are written as they stand.
void TCustomDBGrid::ToggleCheckBox(TField* field) {
  std::optional<std::pair<std::string, std::string>> values = CheckBoxValues(field);
  if (!values || !CanToggleCheckBox() || field->ReadOnly()) return;
  TDataSet* dataSet = DataSet();
  const bool checked = SameText(field->AsString(), values->first);
  if (dataSet->State() == dsBrowse) dataSet->Edit();
  field->SetAsString(checked ? values->second : values->first);
}

void TCustomDBGrid::MouseDown(TShiftState shift, int x, int y) {
  // A press that names no button at all counts as a left press.
  const bool left = shift.Contains(ssLeft) || !(shift.Contains(ssRight) || shift.Contains(ssMiddle));
  const TGridCoord cell = MouseCoord(x, y);
  TDataSet* dataSet = DataSet();
  if (left && cell.X >= 0 && dataSet != nullptr) {
    if (cell.Y < FixedRowCount()) {
      if (titleButtons_ && cell.X >= FixedColCount() && OnTitleButtonClick) {
        OnTitleButtonClick(this, columns_[ColumnIndexOf(cell.X)].fieldName);
      }
    } else if (const int browseRow = BrowseRowOf(cell.Y); browseRow >= 0) {
      // Moving the dataset runs handlers that may destroy this grid; if it is gone, nothing more
      // of it is touched.
      TComponentWatch watch(this);
      MoveToBrowseRow(browseRow);
      if (!watch) return;
      if (cell.X >= FixedColCount() && cell.X != Col()) {
        FocusCell(cell.X, Row());
        if (OnColEnter) OnColEnter(this);
      }
      // Shift extends the selection from the anchor, which only a Ctrl-click sets; Ctrl toggles
      // the record and becomes the new anchor. A plain click on a check-box column flips the
      // value.
      if (dbOptions_.Contains(dgMultiSelect) && shift.Contains(ssShift) && selectAnchor_ >= 0) {
        SelectRange(selectAnchor_, browseRow);
      } else if (dbOptions_.Contains(dgMultiSelect) && shift.Contains(ssCtrl)) {
        ToggleRecordSelection();
        selectAnchor_ = browseRow;
      } else if (TField* field = ColumnField(cell.X); field != nullptr && CheckBoxValues(field)) {
        ToggleCheckBox(field);
      }
    }
  }
  // TWinControl declares no MouseDown, so this runs TControl's, which raises OnMouseDown.
  TWinControl::MouseDown(shift, x, y);
}

// ---- Painting ---------------------------------------------------------------------------

void TCustomDBGrid::Paint(TCanvas& canvas) {
  // A fresh table each paint, so painted_ describes only the last paint; cells that are never
  // drawn keep the empty default.
  painted_.assign(RowCount(), std::vector<PaintedCell>(ColCount()));
  TCustomGrid::Paint(canvas);
}

void TCustomDBGrid::Record(int col, int row, const TCanvas& canvas, std::string text) {
  // Cells outside the table, such as after the grid grew since Paint, are ignored.
  if (row >= static_cast<int>(painted_.size()) || col >= static_cast<int>(painted_[row].size())) return;
  // Keeps the brush and font colours the canvas has when the cell is recorded, that is, after
  // PrepareCell's handler changed them.
  painted_[row][col] = {std::move(text), canvas.Brush().Color(), canvas.Font().Color()};
}

void TCustomDBGrid::CalcCellColors(TField* field, TGridDrawState state, bool highlight, TFont& font, TBrush& brush) {
  if (OnCalcCellColors) OnCalcCellColors(this, field, state, highlight, font, brush);
}

// Title cells reset the alignment to left before the handler may change it, so one column's choice
// never carries over to the next; DrawTitle uses it. Indicator cells and empty rows leave the
// canvas unchanged.
void TCustomDBGrid::PrepareCell(TCanvas& canvas, int col, int row, TGridDrawState state) {
  TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) return;
  if (row < FixedRowCount()) {
    titleAlignment_ = taLeftJustify;
    if (col >= FixedColCount() && OnCalcTitleAttributes) {
      OnCalcTitleAttributes(this, ColumnField(col), canvas.Font(), canvas.Brush(), titleAlignment_);
    }
    return;
  }
  const int browseRow = BrowseRowOf(row);
  if (col < FixedColCount() || browseRow < 0) return;
  // The highlight marks the current record.
  const bool highlight = browseRow == dataSet->BrowseActiveRow();
  paintingRow_ = browseRow;
  dataSet->WithBrowseRow(browseRow,
                         [&] { CalcCellColors(ColumnField(col), state, highlight, canvas.Font(), canvas.Brush()); });
  paintingRow_ = -1;
}

void TCustomDBGrid::DrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) {
  if (row < FixedRowCount()) {
    DrawTitle(canvas, col, rect);
    return;
  }
  if (col < FixedColCount()) {
    DrawIndicator(canvas, row, rect);
    Record(col, row, canvas, "");
    return;
  }
  TField* field = ColumnField(col);
  const int browseRow = BrowseRowOf(row);
  if (field == nullptr || browseRow < 0) {
    Record(col, row, canvas, "");
    return;
  }
  std::string text;
  paintingRow_ = browseRow;
  // The display text is recorded even for check-box cells, which draw a box instead of text.
  DataSet()->WithBrowseRow(browseRow, [&] {
    text = field->DisplayText();
    Record(col, row, canvas, text);
    if (std::optional<std::pair<std::string, std::string>> values = CheckBoxValues(field)) {
      DrawCheckBox(canvas, rect, SameText(field->AsString(), values->first));
    } else {
      DrawDataCell(canvas, field, rect, state);
    }
  });
  paintingRow_ = -1;
}

// The text starts 2 pixels inside the cell. For a cell from 100 to 200 with text 40 wide, right
// alignment puts it at 158 and centring at 100+(100-40)/2 = 130.
void TCustomDBGrid::DrawDataCell(TCanvas& canvas, TField* field, const TRect& rect, TGridDrawState state) {
  const std::string text = field->DisplayText();
  TAlignment alignment = field->Alignment();
  const int width = canvas.TextWidth(text);
  int x = rect.Left + 2;
  if (alignment == taRightJustify) x = rect.Right - 2 - width;
  if (alignment == taCenter) x = rect.Left + (rect.Width() - width) / 2;
  canvas.TextRect(rect, x, rect.Top + 2, text);
}

// The box is centred, so a 60x19 cell puts it 23 pixels right of the cell's left edge and 3 below
// its top. The cell's brush colour is restored afterwards so later drawing keeps the cell colour.
void TCustomDBGrid::DrawCheckBox(TCanvas& canvas, const TRect& rect, bool checked) {
  canvas.FillRect(rect);
  const int left = rect.Left + (rect.Width() - kCheckBoxSide) / 2;
  const int top = rect.Top + (rect.Height() - kCheckBoxSide) / 2;
  const TRect box = Bounds(left, top, kCheckBoxSide, kCheckBoxSide);
  const TColor brush = canvas.Brush().Color();
  canvas.Brush().SetColor(clWindow);
  canvas.Pen().SetColor(clBlack);
  canvas.Pen().SetWidth(1);
  canvas.Rectangle(box);
  if (checked) {
    canvas.MoveTo(box.Left + 3, box.Top + 6);
    canvas.LineTo(box.Left + 5, box.Top + 9);
    canvas.LineTo(box.Right - 3, box.Top + 3);
  }
  canvas.Brush().SetColor(brush);
}

void TCustomDBGrid::DrawTitle(TCanvas& canvas, int col, const TRect& rect) {
  // The indicator column's title cell is recorded with empty text.
  if (col < FixedColCount()) {
    Record(col, 0, canvas, "");
    return;
  }
  const std::string& title = ColumnTitle(col);
  canvas.DrawText(rect.Inflated(-2, -2), title, DrawAlignOf(titleAlignment_), dtVCenter);
  Record(col, 0, canvas, title);
  // The image is drawn only when the handler names an index inside the list; it sits 2 pixels from
  // the right edge and is centred vertically.
  if (OnCalcTitleImage && titleImages_.Get() != nullptr) {
    int image = -1;
    OnCalcTitleImage(this, ColumnField(col), image);
    TImageList& images = *titleImages_.Get();
    if (image >= 0 && image < images.Count()) {
      images.Draw(canvas, rect.Right - images.Width() - 2, rect.Top + (rect.Height() - images.Height()) / 2, image);
    }
  }
}

// Only the active record's row is marked: "I" while editing, "*" while inserting, and otherwise a
// triangle.
void TCustomDBGrid::DrawIndicator(TCanvas& canvas, int row, const TRect& rect) {
  TDataSet* dataSet = DataSet();
  const int browseRow = BrowseRowOf(row);
  if (dataSet == nullptr || browseRow < 0 || browseRow != dataSet->BrowseActiveRow()) return;
  const TDataSetState state = dataSet->State();
  if (state == dsEdit || state == dsInsert) {
    canvas.DrawText(rect, state == dsEdit ? "I" : "*", dtCenter, dtVCenter);
    return;
  }
  // A small black triangle pointing at the current record.
  const int midY = (rect.Top + rect.Bottom) / 2;
  canvas.Pen().SetColor(clBlack);
  canvas.Pen().SetWidth(1);
  // Four vertical strokes, each 2 pixels shorter than the one before and centred on midY, form a
  // triangle pointing right.
  for (int i = 0; i < 4; ++i) {
    canvas.MoveTo(rect.Left + 3 + i, midY - 3 + i);
    canvas.LineTo(rect.Left + 3 + i, midY + 4 - i);
  }
}

}  // namespace pellor
