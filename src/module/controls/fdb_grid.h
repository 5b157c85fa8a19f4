// TFDBGrid: the data grid of the program forms (the browse grid gdHead).
//
// Over the platform's data grid it adds record colours (odd, even, the
// current record; before the program's cell-colour event, which may change
// them), its own pictures for check-box cells, the grid pattern continued
// into the empty area below the last record where a press appends a record,
// and number columns in the currency style (TCurrencyStyle).
//
// The record number of a row is its position among the rows (from 1), which
// the grid knows for every row in view without walking the dataset.
#ifndef PEVF_CONTROLS_FDB_GRID_H_
#define PEVF_CONTROLS_FDB_GRID_H_

#include <functional>
#include <memory>

#include "module/controls/currency_style.h"
#include "platform/ui/canvas.h"
#include "platform/ui/db_grid.h"

namespace pevf {

// The record colours. A change makes the grid lay itself out again.
class TFDBGridColors : public pellor::TPersistent {
  PELLOR_CLASS(TFDBGridColors);

 public:
  explicit TFDBGridColors(std::function<void()> changed = nullptr) : changed_(std::move(changed)) {}

  pellor::TColor OddRecColor() const { return odd_; }
  void SetOddRecColor(pellor::TColor color) { Set(odd_, color); }
  pellor::TColor EvenRecColor() const { return even_; }
  void SetEvenRecColor(pellor::TColor color) { Set(even_, color); }
  pellor::TColor FocusRecColor() const { return focus_; }
  void SetFocusRecColor(pellor::TColor color) { Set(focus_, color); }

 private:
  static void DefineProperties(pellor::PropertyBuilder<TFDBGridColors>& p);
  void Set(pellor::TColor& member, pellor::TColor color) {
    if (member == color) return;
    member = color;
    if (changed_) changed_();
  }

  std::function<void()> changed_;
  pellor::TColor odd_ = 15532027;    // RGB(251, 255, 236)
  pellor::TColor even_ = 15202766;   // RGB(206, 249, 231)
  pellor::TColor focus_ = 15916215;  // RGB(183, 220, 242)
};

class TFDBGrid : public pellor::TCustomDBGrid {
  PELLOR_CLASS(TFDBGrid);

 public:
  explicit TFDBGrid(pellor::TComponent* owner);
  ~TFDBGrid() override;

  TFDBGridColors& GridColors() { return colors_; }
  TCurrencyStyle& CHNCurrencyFields() { return currency_; }
  bool GrawGridInBlank() const { return drawInBlank_; }
  void SetGrawGridInBlank(bool draw);
  // The background of the last record row painted.
  pellor::TColor LastRecordColor() const { return lastRecordColor_; }
  // The check-box pictures (19 × 14 pixels, transparent).
  const pellor::TBitmap& CheckedPicture() const { return *checked_; }
  const pellor::TBitmap& UncheckedPicture() const { return *unchecked_; }

  // The base grid's painting, then the blank area.
  void Paint(pellor::TCanvas& canvas) override;
  // The base grid's handling, then a press in the blank area appends.
  void MouseDown(pellor::TShiftState shift, int x, int y) override;

 protected:
  void CalcCellColors(pellor::TField* field, pellor::TGridDrawState state, bool highlight, pellor::TFont& font,
                      pellor::TBrush& brush) override;
  void DrawCheckBox(pellor::TCanvas& canvas, const pellor::TRect& rect, bool checked) override;
  void DrawDataCell(pellor::TCanvas& canvas, pellor::TField* field, const pellor::TRect& rect,
                    pellor::TGridDrawState state) override;

 private:
  static void DefineProperties(pellor::PropertyBuilder<TFDBGrid>& p);
  void PaintBlankArea(pellor::TCanvas& canvas);
  void AppendInBlankArea(int x);
  int ColumnAtX(int x) const;

  TFDBGridColors colors_;
  TCurrencyStyle currency_;
  bool drawInBlank_ = true;
  pellor::TColor lastRecordColor_;
  std::unique_ptr<pellor::TBitmap> checked_;
  std::unique_ptr<pellor::TBitmap> unchecked_;
};

}  // namespace pevf

#endif  // PEVF_CONTROLS_FDB_GRID_H_
