#include "platform/ui/db_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/db/db_fixture.h"

namespace pellor {
namespace {

// A provider that counts the packets asked of it and passes every call on.
class TCountingProvider : public IProvider {
 public:
  explicit TCountingProvider(std::shared_ptr<IProvider> inner) : inner_(std::move(inner)) {}
  int packets = 0;

  std::vector<TFieldDef> GetFieldDefs() override { return inner_->GetFieldDefs(); }
  Variant DataRequest(const Variant& data) override { return inner_->DataRequest(data); }
  ProviderOpenResult Open(const Variant& condition, const Variant& order, int packetRecords) override {
    ProviderOpenResult result = inner_->Open(condition, order, packetRecords);
    if (result.packet.rows.Count() > 0) ++packets;
    return result;
  }
  ProviderPacket GetRecords(int64_t cursor, int count) override {
    ++packets;
    return inner_->GetRecords(cursor, count);
  }
  int64_t GetRecordCount(int64_t cursor) override { return inner_->GetRecordCount(cursor); }
  ApplyResult ApplyUpdates(const Delta& delta, int maxErrors) override { return inner_->ApplyUpdates(delta, maxErrors); }
  void CloseCursor(int64_t cursor) override { inner_->CloseCursor(cursor); }

 private:
  std::shared_ptr<IProvider> inner_;
};

// cdsMain over the factor table through a counting provider, packets of 40,
// and a grid of ten rows in view. A calculated field notes every row the
// dataset reads for the grid.
class DBGridTest : public ::testing::Test {
 protected:
  void Open(int rows) {
    server = std::make_unique<testing::FactorServer>(rows);
    counter = std::make_shared<TCountingProvider>(server->provider);
    server->server->RegisterProvider("pvdMain", counter);
    module = std::make_unique<testing::FactorModule>(*server);
    cds = module->cds;
    cds->SetPacketRecords(40);
    for (const TFieldDef& def : testing::FactorDefs()) {
      TField* field = CreateFieldOfType(def.dataType, *module->owner);
      field->SetFieldName(def.name);
      field->SetSize(def.size);
      field->SetDataSet(cds);
    }
    TField* seen = CreateFieldOfType(ftString, *module->owner);
    seen->SetFieldName("SEEN");
    seen->SetSize(1);
    seen->SetFieldKind(fkCalculated);
    seen->SetVisible(false);
    seen->SetDataSet(cds);
    cds->OnCalcFields = [this](TDataSet* dataSet) { rowsRead.insert(dataSet->FieldByName("MF001")->AsString()); };
    source = TComponent::Create<TDataSource>(module->owner.get());
    source->SetDataSet(cds);
    grid = TComponent::Create<TCustomDBGrid>(module->owner.get());
    grid->SetBounds(0, 0, 400, 11 * 25);  // a title row and ten rows of 24 + 1
    grid->SetDataSource(source);
    cds->Open();
  }
  void Key(uint16_t key, TShiftState shift = {}) { grid->HandleKeyDown(key, shift); }
  std::string Current() { return cds->FieldByName("MF001")->AsString(); }
  int ColumnCentreX(int col) const {
    TRect rect = grid->CellRect(col, 1);
    return (rect.Left + rect.Right) / 2;
  }
  void Paint() {
    TRecordingCanvas canvas;
    grid->Paint(canvas);
  }

  std::unique_ptr<testing::FactorServer> server;
  std::shared_ptr<TCountingProvider> counter;
  std::unique_ptr<testing::FactorModule> module;
  TClientDataSet* cds = nullptr;
  TDataSource* source = nullptr;
  TCustomDBGrid* grid = nullptr;
  std::set<std::string> rowsRead;
};

// A million rows in packets of 40: opening and painting fetch one packet and
// read only the ten rows in view; paging stays inside the fetched rows until
// it passes them, then fetches exactly one packet more; reading the cells
// in view (what a snapshot does) fetches nothing; Ctrl+End is Last.
TEST_F(DBGridTest, ReadsOnlyTheRowsInViewAndFetchesByPackets) {
  Open(1000000);
  ASSERT_EQ(grid->RowCapacity(), 10);
  EXPECT_EQ(counter->packets, 1);
  rowsRead.clear();
  Paint();
  EXPECT_EQ(counter->packets, 1);
  EXPECT_EQ(rowsRead, (std::set<std::string>{"F00000", "F00001", "F00002", "F00003", "F00004", "F00005",
                                             "F00006", "F00007", "F00008", "F00009"}));
  EXPECT_EQ(grid->RowCount(), 11);
  EXPECT_EQ(*grid->CellText(1, 0), "MF001");
  EXPECT_EQ(*grid->CellText(1, 10), "F00009");

  for (int page = 1; page <= 3; ++page) Key(VK_NEXT);
  EXPECT_EQ(Current(), "F00030");
  EXPECT_EQ(counter->packets, 1);
  Key(VK_NEXT);
  EXPECT_EQ(Current(), "F00040");
  EXPECT_EQ(counter->packets, 2);
  EXPECT_EQ(cds->RecordCount(), 80);
  // The current record is the grid's current row, at the bottom of the view.
  EXPECT_EQ(grid->Row(), 10);
  EXPECT_EQ(grid->FirstRow(), 31);

  rowsRead.clear();
  for (int row = 0; row < grid->RowCount(); ++row) {
    for (int col = 0; col < grid->ColCount(); ++col) grid->CellText(col, row);
  }
  EXPECT_EQ(counter->packets, 2);
  // The current record is read once for the cursor, the others for the grid.
  EXPECT_LE(rowsRead.size(), 10u);
  EXPECT_GE(*rowsRead.begin(), "F00031");
  EXPECT_LE(*rowsRead.rbegin(), "F00040");
  EXPECT_FALSE(grid->CellText(grid->ColCount(), 0).has_value());
}

TEST_F(DBGridTest, CtrlEndIsLastAndTheViewEndsAtTheLastRecord) {
  Open(95);
  Key(VK_END, {ssCtrl});
  EXPECT_TRUE(cds->AllFetched());
  EXPECT_EQ(Current(), "F00094");
  EXPECT_EQ(grid->FirstRow(), 85);
  EXPECT_EQ(*grid->CellText(1, 10), "F00094");
  Key(VK_UP);
  EXPECT_EQ(Current(), "F00093");
  EXPECT_EQ(grid->Row(), 9);
  Key(VK_HOME, {ssCtrl});
  EXPECT_EQ(Current(), "F00000");
  EXPECT_EQ(grid->FirstRow(), 0);
}

// Fewer records than rows: the rows below the last record are the blank
// area; a press there moves nothing, a press on a record makes it current.
TEST_F(DBGridTest, PressesMoveTheCursorAndTheBlankAreaIsBelowTheRecords) {
  Open(3);
  EXPECT_EQ(grid->RecordRowsInView(), 3);
  EXPECT_TRUE(grid->InBlankArea(10, 4 * 25 + 2));
  EXPECT_FALSE(grid->InBlankArea(10, 3 * 25 + 2));
  grid->MouseDown({ssLeft}, 30, 2 * 25 + 5);  // row 2: the second record
  EXPECT_EQ(Current(), "F00001");
  grid->MouseDown({ssLeft}, 30, 6 * 25 + 5);
  EXPECT_EQ(Current(), "F00001");
  EXPECT_EQ(grid->RowCount(), 4);
}

TEST_F(DBGridTest, CtrlAndShiftPressesSelectRecordsByBookmark) {
  Open(20);
  grid->SetDBOptions(grid->DBOptions() + TDBGridOptions{dgMultiSelect});
  grid->MouseDown({ssLeft, ssCtrl}, 30, 1 * 25 + 5);  // first record
  grid->MouseDown({ssLeft, ssShift}, 30, 4 * 25 + 5);  // through the fourth
  EXPECT_EQ(grid->SelectedList().size(), 4u);
  grid->MouseDown({ssLeft, ssCtrl}, 30, 2 * 25 + 5);  // the second out again
  EXPECT_EQ(grid->SelectedList().size(), 3u);
  EXPECT_FALSE(grid->IsSelectedRecord());
  cds->Next();
  EXPECT_TRUE(grid->IsSelectedRecord());
  grid->UnselectAll();
  EXPECT_TRUE(grid->SelectedList().empty());
}

// Record colours come from a cell-colour handler; what each cell showed is
// kept as painted, the current record in the highlight unless the handler
// changed it.
TEST_F(DBGridTest, KeepsWhatEachCellShowedAtTheLastPaint) {
  Open(5);
  grid->OnCalcCellColors = [](TObject*, TField* field, TGridDrawState, bool highlight, TFont& font, TBrush& brush) {
    if (!highlight && field->FieldName() == "MF002") brush.SetColor(clYellow);
    if (field->DataSet()->FieldByName("MF004")->AsString() == "2") font.SetColor(clRed);
  };
  Paint();
  const auto& painted = grid->Painted();
  ASSERT_EQ(painted.size(), 6u);  // the titles and the five records: no more rows
  EXPECT_EQ(painted[0][2].text, "MF002");
  EXPECT_EQ(painted[1][1].text, "F00000");
  EXPECT_EQ(painted[1][1].brush, clHighlight);
  EXPECT_EQ(painted[2][2].brush, clYellow);
  EXPECT_EQ(painted[2][2].font, clRed);     // F00001: category 2
  EXPECT_EQ(painted[3][2].font, clWindowText);
}

// Titles: their attributes and image come from the program's events, a
// press on a title with TitleButtons runs the title event.
TEST_F(DBGridTest, TitlesTakeAttributesImagesAndPresses) {
  Open(2);
  auto* images = TComponent::Create<TImageList>(module->owner.get());
  images->Add(TBitmap(16, 16, clRed));
  grid->SetTitleImageList(images);
  grid->OnCalcTitleImage = [](TObject*, TField* field, int& image) {
    if (field->FieldName() == "MF002") image = 0;
  };
  grid->OnCalcTitleAttributes = [](TObject*, TField* field, TFont& font, TBrush& brush, TAlignment& alignment) {
    if (field->FieldName() == "MF001") {
      brush.SetColor(clTeal);
      alignment = taRightJustify;
    }
  };
  std::vector<std::string> titles;
  grid->OnTitleButtonClick = [&titles](TObject*, const std::string& field) { titles.push_back(field); };
  TRecordingCanvas canvas;
  grid->Paint(canvas);
  EXPECT_EQ(grid->Painted()[0][1].brush, clTeal);
  int drawn = 0;
  for (const TCanvasCall& call : canvas.Calls()) {
    if (call.op == TCanvasCall::kDrawText && call.text == "MF001") EXPECT_EQ(call.align, dtRight);
    if (call.op == TCanvasCall::kDraw) {
      ++drawn;
      EXPECT_EQ(call.point.X, grid->CellRect(2, 0).Right - 16 - 2);
    }
  }
  EXPECT_EQ(drawn, 1);
  grid->MouseDown({ssLeft}, ColumnCentreX(2), 5);
  EXPECT_TRUE(titles.empty());  // titles are no buttons yet
  grid->SetTitleButtons(true);
  grid->MouseDown({ssLeft}, ColumnCentreX(2), 5);
  EXPECT_EQ(titles, std::vector<std::string>{"MF002"});
}

// A check-box field shows a box and a press toggles its value in an
// editable grid, never in a read-only one.
TEST_F(DBGridTest, CheckBoxCellsToggleTheirValues) {
  Open(2);
  grid->SetControlType(TStringList(std::vector<std::string>{"MF004;CheckBox;1;2"}));
  grid->MouseDown({ssLeft}, ColumnCentreX(3), 1 * 25 + 5);
  EXPECT_EQ(cds->FieldByName("MF004")->AsString(), "2");
  cds->Post();
  grid->SetReadOnly(true);
  grid->MouseDown({ssLeft}, ColumnCentreX(3), 1 * 25 + 5);
  EXPECT_EQ(cds->FieldByName("MF004")->AsString(), "2");
}

}  // namespace
}  // namespace pellor
