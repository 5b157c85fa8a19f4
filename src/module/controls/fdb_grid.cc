#include "module/controls/fdb_grid.h"

#include "platform/rtl/strutils.h"
#include "platform/ui/menus.h"

namespace pevf {

using pellor::TCanvas;
using pellor::TColor;
using pellor::TRect;

namespace {

constexpr int kPictureWidth = 19;
constexpr int kPictureHeight = 14;
// The pictures' background, left out when they are drawn: a colour of the
// 16-colour palette that no mark uses.
constexpr TColor kPictureBackground = pellor::clFuchsia;

// The check-box cell pictures: a white box with a dark frame, and in the
// checked one a tick.
std::unique_ptr<pellor::TBitmap> CheckPicture(bool checked) {
  auto picture = std::make_unique<pellor::TBitmap>(kPictureWidth, kPictureHeight, kPictureBackground);
  TCanvas& canvas = picture->Canvas();
  canvas.Brush().SetColor(pellor::clWhite);
  canvas.Pen().SetColor(pellor::clGray);
  canvas.Rectangle(3, 0, 16, 13);
  canvas.Pen().SetColor(pellor::clBlack);
  canvas.MoveTo(4, 1);
  canvas.LineTo(15, 1);
  canvas.MoveTo(4, 1);
  canvas.LineTo(4, 12);
  if (checked) {
    for (int i = 0; i < 3; ++i) {
      canvas.MoveTo(6, 5 + i);
      canvas.LineTo(8, 7 + i);
      canvas.LineTo(13, 2 + i);
    }
  }
  picture->SetTransparent(true);
  return picture;
}

}  // namespace

// ---- TFDBGridColors ---------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TFDBGridColors, pellor::TPersistent);

void TFDBGridColors::DefineProperties(pellor::PropertyBuilder<TFDBGridColors>& p) {
  using pellor::kColorIdents;
  p.Color("OddRecColor", kColorIdents, &TFDBGridColors::OddRecColor, &TFDBGridColors::SetOddRecColor)
      .Color("EvenRecColor", kColorIdents, &TFDBGridColors::EvenRecColor, &TFDBGridColors::SetEvenRecColor)
      .Color("FocusRecColor", kColorIdents, &TFDBGridColors::FocusRecColor, &TFDBGridColors::SetFocusRecColor);
}

// ---- TFDBGrid ----------------------------------------------------------------------------

PELLOR_DEFINE_CLASS(TFDBGrid, pellor::TCustomDBGrid);

void TFDBGrid::DefineProperties(pellor::PropertyBuilder<TFDBGrid>& p) {
  p.Object("GridColors", &TFDBGrid::GridColors)
      .Object("CHNCurrencyFields", &TFDBGrid::CHNCurrencyFields)
      .Bool("GrawGridInBlank", &TFDBGrid::GrawGridInBlank, &TFDBGrid::SetGrawGridInBlank);
}

TFDBGrid::TFDBGrid(pellor::TComponent* owner)
    : TCustomDBGrid(owner),
      colors_([this] {
        Changed("GridColors");
        Sync();
      }),
      currency_([this] { Changed("CHNCurrencyFields"); }),
      lastRecordColor_(colors_.EvenRecColor()),
      checked_(CheckPicture(true)),
      unchecked_(CheckPicture(false)) {}

TFDBGrid::~TFDBGrid() { MarkDestroying(); }

void TFDBGrid::SetGrawGridInBlank(bool draw) {
  if (draw == drawInBlank_) return;
  drawInBlank_ = draw;
  Changed("GrawGridInBlank");
}

// Odd and even records by their number, the current one in the focus
// colour, the text in the grid's font colour; the program's event may
// change all of it afterwards.
void TFDBGrid::CalcCellColors(pellor::TField* field, pellor::TGridDrawState state, bool highlight,
                              pellor::TFont& font, pellor::TBrush& brush) {
  const int number = RecordNumberOf(PaintingBrowseRow());
  const TColor record = number % 2 == 1 ? colors_.OddRecColor() : colors_.EvenRecColor();
  lastRecordColor_ = record;
  brush.SetColor(highlight ? colors_.FocusRecColor() : record);
  font.SetColor(Font()->Color());
  TCustomDBGrid::CalcCellColors(field, state, highlight, font, brush);
}

void TFDBGrid::DrawCheckBox(TCanvas& canvas, const TRect& rect, bool checked) {
  canvas.FillRect(rect);
  const pellor::TBitmap& picture = checked ? *checked_ : *unchecked_;
  const int x = rect.Left + (rect.Width() - picture.Width()) / 2 + 2;
  const int y = rect.Top + (rect.Height() - picture.Height()) / 2 + 1;
  canvas.Draw(x, y, picture);
}

void TFDBGrid::DrawDataCell(TCanvas& canvas, pellor::TField* field, const TRect& rect,
                            pellor::TGridDrawState state) {
  TCustomDBGrid::DrawDataCell(canvas, field, rect, state);
  const double value = pellor::TryStrToFloat(pellor::Trim(field->AsString())).value_or(0);
  currency_.DrawFieldCell(canvas, rect, false, GridLineWidth(), value, field->FieldName());
}

void TFDBGrid::Paint(TCanvas& canvas) {
  lastRecordColor_ = colors_.EvenRecColor();
  TCustomDBGrid::Paint(canvas);
  if (drawInBlank_) PaintBlankArea(canvas);
}

// The rows that fit below the last record, drawn as empty rows: the fixed
// columns in the title colour, the data columns in the record colours
// continuing from the last record drawn.
void TFDBGrid::PaintBlankArea(TCanvas& canvas) {
  const TColor savedBrush = canvas.Brush().Color();
  const TColor savedPen = canvas.Pen().Color();
  const int savedPenWidth = canvas.Pen().Width();
  const int line = GridLineWidth();
  const int rowHeight = DefaultRowHeight();
  const int pitch = rowHeight + line;
  int drawn = 0;
  for (int row = 0; row < FixedRows() + RecordRowsInView(); ++row) drawn += RowHeights(row) + line;
  const int rows = (ClientHeight() - drawn - line) / pitch + 1;
  TColor color = lastRecordColor_;
  canvas.Brush().SetStyle(pellor::bsSolid);
  canvas.Pen().SetWidth(1);
  for (int i = 0; i < rows; ++i) {
    color = color == colors_.OddRecColor() ? colors_.EvenRecColor() : colors_.OddRecColor();
    const int y = drawn + i * pitch;
    int x = 0;
    for (int col = 0; col < ColCount() && x < ClientWidth(); ++col) {
      const bool fixed = col < FixedCols();
      const TRect rect = pellor::Bounds(x, y, ColWidths(col), rowHeight);
      canvas.Brush().SetColor(fixed ? FixedColor() : color);
      canvas.FillRect(rect);
      if (line > 0) {
        canvas.Pen().SetColor(fixed ? pellor::clBlack : pellor::clSilver);
        for (int w = 0; w < line; ++w) {
          canvas.MoveTo(rect.Right + w, rect.Top);
          canvas.LineTo(rect.Right + w, rect.Bottom + line);
          canvas.MoveTo(rect.Left, rect.Bottom + w);
          canvas.LineTo(rect.Right + line, rect.Bottom + w);
        }
      }
      x += ColWidths(col) + line;
    }
  }
  canvas.Brush().SetColor(savedBrush);
  canvas.Pen().SetColor(savedPen);
  canvas.Pen().SetWidth(savedPenWidth);
}

int TFDBGrid::ColumnAtX(int x) const {
  int left = 0;
  for (int col = 0; col < ColCount(); ++col) {
    const int right = left + ColWidths(col) + GridLineWidth();
    if (x >= left && x < right) return col;
    left = right;
  }
  return -1;
}

void TFDBGrid::MouseDown(pellor::TShiftState shift, int x, int y) {
  pellor::TComponentWatch watch(this);
  TCustomDBGrid::MouseDown(shift, x, y);
  if (!watch) return;
  const bool left = shift.Contains(pellor::ssLeft) || !(shift.Contains(pellor::ssRight) || shift.Contains(pellor::ssMiddle));
  if (left && InBlankArea(x, y)) AppendInBlankArea(x);
}

// A press below the last record. A new record nobody has typed into stays
// when it is the last row (the press only picks its column), else it goes;
// then a grid that may change its data appends one. The pending record of
// the dataset, if changed, is posted by the append, never dropped; a
// read-only grid appends nothing, so a form's Add command and its rights
// cannot be bypassed.
void TFDBGrid::AppendInBlankArea(int x) {
  pellor::TDataSet* dataSet = DataSet();
  if (dataSet == nullptr) return;
  const int col = ColumnAtX(x);
  const bool dataColumn = col >= FixedCols();
  if (dataSet->State() == pellor::dsInsert && !dataSet->Modified()) {
    if (dataSet->BrowseActiveRow() == dataSet->BrowseRowCount() - 1) {
      if (dataColumn && !DBOptions().Contains(pellor::dgRowSelect)) FocusCell(col, Row());
      return;
    }
    dataSet->Cancel();
  }
  if (ReadOnly() || !dataSet->CanModify()) return;
  SetDBOptions(DBOptions() + pellor::TDBGridOptions{pellor::dgEditing});
  HideEditor();
  dataSet->Append();
  if (dataColumn) FocusCell(col, Row());
}

}  // namespace pevf
