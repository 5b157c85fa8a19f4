#include "module/controls/fdb_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/db/db_fixture.h"

namespace pevf {
namespace {

using pellor::TBitmap;
using pellor::TRecordingCanvas;

// gdHead-like: a TFDBGrid over cdsMain (factor rows), a title row, an
// indicator and ten rows in view.
class FDBGridTest : public ::testing::Test {
 protected:
  void Open(int rows) {
    server = std::make_unique<pellor::testing::FactorServer>(rows);
    module = std::make_unique<pellor::testing::FactorModule>(*server);
    cds = module->cds;
    source = pellor::TComponent::Create<pellor::TDataSource>(module->owner.get());
    source->SetDataSet(cds);
    grid = pellor::TComponent::Create<TFDBGrid>(module->owner.get());
    grid->SetBounds(0, 0, 400, 11 * 25);
    grid->SetDataSource(source);
    cds->Open();
  }
  const TFDBGrid::PaintedCell& Painted(int col, int row) { return grid->Painted().at(row).at(col); }
  pellor::TPoint CellCentre(int col, int row) {
    pellor::TRect rect = grid->CellRect(col, row);
    return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
  }

  std::unique_ptr<pellor::testing::FactorServer> server;
  std::unique_ptr<pellor::testing::FactorModule> module;
  pellor::TClientDataSet* cds = nullptr;
  pellor::TDataSource* source = nullptr;
  TFDBGrid* grid = nullptr;
};

// Record 1 odd, record 2 even, the current record the focus colour; the
// program's cell-colour event runs afterwards and may change them; the
// rows below the last record continue the pattern.
TEST_F(FDBGridTest, RecordColoursComeBeforeTheCellColourEvent) {
  Open(3);
  cds->Next();  // the second record is current
  grid->OnCalcCellColors = [](pellor::TObject*, pellor::TField* field, pellor::TGridDrawState, bool,
                              pellor::TFont& font, pellor::TBrush& brush) {
    if (field->FieldName() == "MF002" && field->AsString() == "Factor 2") brush.SetColor(pellor::clYellow);
  };
  TBitmap bitmap(400, 275, pellor::clWhite);
  TRecordingCanvas canvas(&bitmap);
  grid->Paint(canvas);
  EXPECT_EQ(Painted(1, 1).brush, 15532027);  // record 1: odd
  EXPECT_EQ(Painted(1, 2).brush, 15916215);  // record 2: current
  EXPECT_EQ(Painted(1, 3).brush, 15532027);  // record 3: odd
  EXPECT_EQ(Painted(2, 3).brush, pellor::clYellow);
  EXPECT_EQ(Painted(1, 1).font, grid->Font()->Color());
  // Below the records: even (record 4's colour), then odd.
  EXPECT_EQ(bitmap.Pixel(CellCentre(1, 3).X, 4 * 25 + 10), pellor::TColor{15202766});
  EXPECT_EQ(bitmap.Pixel(CellCentre(1, 3).X, 5 * 25 + 10), pellor::TColor{15532027});
  EXPECT_EQ(bitmap.Pixel(5, 4 * 25 + 10), pellor::ColorToRGB(grid->FixedColor()));
  grid->GridColors().SetOddRecColor(pellor::clAqua);
  grid->Paint(canvas);
  EXPECT_EQ(Painted(1, 1).brush, pellor::clAqua);

  grid->SetGrawGridInBlank(false);
  TBitmap plain(400, 275, pellor::clWhite);
  TRecordingCanvas plainCanvas(&plain);
  grid->Paint(plainCanvas);
  EXPECT_EQ(plain.Pixel(CellCentre(1, 3).X, 5 * 25 + 10), pellor::clWhite);
}

// A check-box field shows the grid's own pictures, centred (+2, +1),
// without their background.
TEST_F(FDBGridTest, CheckBoxCellsShowTheCheckPictures) {
  Open(2);
  grid->SetControlType(pellor::TStringList(std::vector<std::string>{"MF004;CheckBox;1;2"}));
  TBitmap bitmap(400, 275, pellor::clWhite);
  TRecordingCanvas canvas(&bitmap);
  grid->Paint(canvas);
  const pellor::TRect rect = grid->CellRect(3, 1);
  const int x = rect.Left + (rect.Width() - 19) / 2 + 2;
  const int y = rect.Top + (rect.Height() - 14) / 2 + 1;
  bool drawn = false;
  for (const pellor::TCanvasCall& call : canvas.Calls()) {
    if (call.op == pellor::TCanvasCall::kDraw && call.point == pellor::TPoint{x, y}) {
      drawn = true;
      EXPECT_EQ(call.imageSize, (pellor::TSize{19, 14}));
      EXPECT_EQ(call.color, pellor::clFuchsia);
    }
  }
  EXPECT_TRUE(drawn);
  // The frame's corner is the picture's; its background shows the record colour.
  EXPECT_EQ(bitmap.Pixel(x + 3, y), pellor::clGray);
  EXPECT_EQ(bitmap.Pixel(x, y), pellor::TColor{15916215});
}

// MF005 in the currency style: the digits drawn over the cell after the
// base grid's text, with the record colour as background.
TEST_F(FDBGridTest, CurrencyColumnsDrawOverTheCell) {
  Open(3);
  TCurrencyStyle& style = grid->CHNCurrencyFields();
  int changes = 0;
  style.OnChange = [&changes](pellor::TObject*) { ++changes; };
  style.SetEnabled(true);
  style.SetCurrencyNames("MF005=0");
  EXPECT_EQ(changes, 2);
  cds->Last();
  TRecordingCanvas canvas;
  grid->Paint(canvas);
  std::vector<std::string> texts;
  for (const pellor::TCanvasCall& call : canvas.Calls()) {
    if (call.op == pellor::TCanvasCall::kTextRect && call.rect.Width() < 20) texts.push_back(call.text);
  }
  // Records 0, 1, 2: zero stays empty; 1 and 2 one digit each.
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(changes, 2);  // painting changed no setting
}

// A press below the records appends in an editable grid, and never in a
// read-only one; a pending record that was changed is posted first; a new
// untouched record at the end only takes the column.
TEST_F(FDBGridTest, APressInTheBlankAreaAppends) {
  Open(2);
  const int blankY = 5 * 25 + 5;
  grid->SetReadOnly(true);
  grid->MouseDown({pellor::ssLeft}, 100, blankY);
  EXPECT_EQ(cds->State(), pellor::dsBrowse);

  grid->SetReadOnly(false);
  cds->Edit();
  cds->FieldByName("MF002")->SetAsString("changed");
  grid->MouseDown({pellor::ssLeft}, 100, blankY);
  EXPECT_EQ(cds->State(), pellor::dsInsert);
  EXPECT_EQ(cds->RecordCount(), 2);
  EXPECT_EQ(cds->ChangeCount(), 1);  // the edit was posted
  const int col = grid->Col();
  grid->MouseDown({pellor::ssLeft}, 5, blankY);  // the indicator: nothing new
  EXPECT_EQ(cds->State(), pellor::dsInsert);
  EXPECT_EQ(cds->BrowseRowCount(), 3);
  EXPECT_EQ(grid->Col(), col);
}

}  // namespace
}  // namespace pevf
