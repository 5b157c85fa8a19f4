// The program data module: its text rules, grid-view files, and opening,
// querying, number ranges and base-data permission against the suite.
#include "module/data/dm_base.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "module/data/base_rules.h"
#include "module/data/data_suite_support.h"
#include "module/data/grid_view.h"

namespace pevf {
namespace {

using pellor::Variant;
using testing::DataSuiteTest;

// A numeric setting above 40 is cut to 40; empty, non-numeric, zero or negative text gives 40;
// surrounding spaces are ignored (" 7 " gives 7).
TEST(BaseRulesTest, PacketSizeIsAtMostFortyAndNeverZero) {
  const struct {
    const char* setting;
    int packet;
  } cases[] = {{"20", 20}, {"100", 40}, {"40", 40}, {"", 40}, {"abc", 40}, {"0", 40}, {"-5", 40}, {" 7 ", 7}};
  for (const auto& c : cases) EXPECT_EQ(PacketRecordsOf(c.setting), c.packet) << c.setting;
}

TEST(BaseRulesTest, SelectListsAndJoins) {
  // The first column and the word "as" are dropped and the rest is upper-cased up to "from"; a
  // list of one column comes back whole up to "FROM".
  EXPECT_EQ(MasterSelectList("select MF001, MF002 as Name, MF004 from HRSMF"), "MF002 NAME, MF004");
  EXPECT_EQ(MasterSelectList("SELECT HRSMF.* FROM HRSMF"), "SELECT HRSMF.*");

  // The detail select list also loses its first column; joins are the text between the main
  // table's alias and "where".
  TDetailSelect detail = ParseDetailSelect(
      "select A.TD001, A.TD002 as Qty, B.MB002 from PURTD A Left Join INVMB B on B.MB001=A.TD004 where A.TD001='1'");
  EXPECT_EQ(detail.selectList, " A.TD002 QTY, B.MB002");
  EXPECT_EQ(detail.joins, " Left Join INVMB B on B.MB001=A.TD004 ");

  // A subquery column keeps its own FROM and WHERE inside the upper-cased select list and adds no
  // joins.
  detail = ParseDetailSelect("select A.TD001, (select max(X) from T where T.K=A.K) M from PURTD A");
  EXPECT_EQ(detail.selectList, " (SELECT MAX(X) FROM T WHERE T.K=A.K) M");
  EXPECT_EQ(detail.joins, "");
  // Without a WHERE the joins run to the end of the text, with no trailing space.
  EXPECT_EQ(ParseDetailSelect("select A.X, B.Y from A inner join B on A.K=B.K").joins, " inner join B on A.K=B.K");
}

TEST(BaseRulesTest, WholeWordsAndRangeLimits) {
  const struct {
    const char* text;
    const char* word;
    bool found;
  } words[] = {{"MF005", "MF005", true},    {"cdsMain:MF0051,MF005", "MF005", true}, {"cdsMain:MF0051", "MF005", false},
               {"XMF005;", "MF005", false}, {"a\r\nMF005\r\n", "MF005", true},       {"", "MF005", false}};
  // A match must be bounded by the start or end, ':', ',' or a line break; "MF0051" and "XMF005;"
  // do not count.
  for (const auto& w : words) EXPECT_EQ(ContainsWholeWord(w.text, w.word), w.found) << w.text;

  const struct {
    int total, decimals, fieldDecimals;
    std::optional<std::string> limit;
  } limits[] = {
      {10, 2, 4, "99999999.99"}, {5, 1, 1, "9999.9"}, {5, 1, 0, "9999"}, {5, 1, -1, "9999"}, {2, 2, 2, std::nullopt}};
  // Integer nines are total minus decimals, and the places are fieldDecimals capped at decimals:
  // 10, 2, 4 gives eight nines and ".99"; a fieldDecimals of 0 or -1 gives none; no integer digits
  // (2, 2) gives no limit.
  for (const auto& l : limits) EXPECT_EQ(NumberRangeLimit(l.total, l.decimals, l.fieldDecimals), l.limit) << l.total;
}

TEST(BaseHelpersTest, FindEmptyRequiredAndQuietDelete) {
  auto data = pellor::TComponent::CreateUnowned<pellor::TClientDataSet>();
  data->SetName("cdsMain");
  data->FieldDefs().Add("MF001", pellor::ftString, 6);
  data->FieldDefs().Add("MF002", pellor::ftString, 20);
  data->FieldDefs().Add("MF003", pellor::ftString, 20);
  data->CreateDataSet();
  data->Append();
  data->FieldByName("MF001")->SetAsString("A01");
  data->FieldByName("MF002")->SetAsString("  ");
  data->FieldByName("MF003")->SetVisible(false);
  pellor::TField* empty = nullptr;
  // Only the cdsMain part of the list applies; MF003 is hidden and skipped, MF001 is filled, and
  // MF002 holds only spaces, so it counts as empty.
  EXPECT_TRUE(TdmBase::FindEmptyRequired(*data, "cdsBody1:MF001;cdsMain:MF003,MF001,MF002", empty));
  EXPECT_EQ(empty, data->FieldByName("MF002"));  // MF003 is hidden
  // When nothing is empty the out parameter is reset to nullptr.
  EXPECT_FALSE(TdmBase::FindEmptyRequired(*data, "cdsMain:MF001", empty));
  EXPECT_EQ(empty, nullptr);
  data->Post();

  int deletes = 0;
  data->AfterDelete = [&deletes](pellor::TDataSet*) { ++deletes; };
  // With these arguments the records are deleted without AfterDelete firing, and the handler is
  // still assigned afterwards.
  EXPECT_TRUE(TdmBase::DeleteCascade(*data, false, true));
  EXPECT_EQ(deletes, 0);
  EXPECT_TRUE(data->IsEmpty());
  EXPECT_TRUE(static_cast<bool>(data->AfterDelete));
}

class GridViewTest : public ::testing::Test {
 protected:
  GridViewTest() {
    data_->SetName("cdsMain");
    data_->FieldDefs().Add("MF001", pellor::ftString, 6);
    data_->FieldDefs().Add("MF002", pellor::ftString, 20);
    data_->FieldDefs().Add("MF005", pellor::ftFloat);
    data_->CreateDataSet();
  }
  // Removes the views folder so no view file outlives its test.
  ~GridViewTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  testing::TempInstallation install_;
  std::string folder_ = install_.Path("views/");
  std::unique_ptr<pellor::TClientDataSet> data_ = pellor::TComponent::CreateUnowned<pellor::TClientDataSet>();
};

TEST_F(GridViewTest, PersonalFileWinsSharedOneServesOthers) {
  // Each entry is position;width with an optional display format; "bad" does not fit and is
  // skipped.
  install_.WriteFile("views/PEVF07C.ugs", "[cdsMain]\r\nMF002=0;30\r\nMF005=1;9;#0.0\r\nMF001=bad\r\n");
  // No personal file: the shared one, the malformed entry skipped.
  EXPECT_TRUE(LoadGridView(folder_, "ZHANGWEI", "PEVF07C", *data_, -1));
  EXPECT_EQ(data_->FieldByName("MF002")->Index(), 0);
  EXPECT_EQ(data_->FieldByName("MF002")->DisplayWidth(), 30);
  EXPECT_EQ(dynamic_cast<pellor::TNumericField*>(data_->FieldByName("MF005"))->DisplayFormat(), "#0.0");

  data_->FieldByName("MF001")->SetDisplayWidth(12);
  // The save goes to the user's own subfolder, where MF001 now sits at position 2 because the load
  // moved MF002 to the front.
  EXPECT_TRUE(SaveGridView(folder_, "ZHANGWEI", "PEVF07C", *data_, -1));
  const std::string saved = install_.ReadFile("views/ZHANGWEI/PEVF07C.ugs");
  EXPECT_NE(saved.find("MF001=2;12"), std::string::npos) << saved;
  EXPECT_NE(saved.find("MF005=1;9;#0.0"), std::string::npos) << saved;

  data_->FieldByName("MF001")->SetDisplayWidth(5);
  // Now that the personal file exists it wins over the shared one and brings back the width of 12.
  EXPECT_TRUE(LoadGridView(folder_, "ZHANGWEI", "PEVF07C", *data_, -1));
  EXPECT_EQ(data_->FieldByName("MF001")->DisplayWidth(), 12);
  EXPECT_EQ(GridViewSection(*data_, 2), "cdsMain");
}

TEST_F(GridViewTest, NamesThatLeaveTheFolderReadAndWriteNothing) {
  install_.WriteFile("secret.ugs", "[cdsMain]\r\nMF002=0;99\r\n");
  // User names holding a path separator or ".." make both calls fail without reading or writing
  // anything; the last check shows the views folder is never even created.
  for (const char* user : {"../..", "a/b", "a\\b", ".."}) {
    EXPECT_FALSE(SaveGridView(folder_, user, "PEVF07C", *data_, -1)) << user;
    EXPECT_FALSE(LoadGridView(folder_, user, "PEVF07C", *data_, -1)) << user;
  }
  EXPECT_FALSE(LoadGridView(folder_, "", "../secret", *data_, -1));
  EXPECT_FALSE(SaveGridView(folder_, "", "../secret", *data_, -1));
  EXPECT_NE(data_->FieldByName("MF002")->DisplayWidth(), 99);
  EXPECT_EQ(install_.ReadFile("secret.ugs"), "[cdsMain]\r\nMF002=0;99\r\n");
  EXPECT_FALSE(std::filesystem::exists(install_.Path("views")));
}

using BaseSuiteTest = DataSuiteTest;

// A new session opens the main dataset active and empty; rows only come with the first Requery.
TEST_P(BaseSuiteTest, OpensEmptyThenQueriesInPackets) {
  auto program = Started("ZHANGWEI");
  pellor::TClientDataSet& main = program->Main();
  ASSERT_TRUE(main.Active());
  EXPECT_EQ(main.RecordCount(), 0);
  EXPECT_EQ(main.PacketRecords(), 20);  // the seed's MAX_RECORD
  EXPECT_EQ(program->dm->MainTable(), "HRSMF");
  EXPECT_EQ(program->dm->MainKey(), "MF001,MF004");
  EXPECT_EQ(main.FieldByName("CREATOR")->DisplayLabel(), pellor::Cp936("录入者"));
  EXPECT_EQ(program->broker->ServerSettings().Values("USER_GROUP"), "HR");

  // The first packet holds 20 of the 22 rows, while RecordTotal already reports all 22 from the
  // server.
  program->dm->Requery(main, "all", "MF004,MF001");
  EXPECT_EQ(main.RecordCount(), 20);
  EXPECT_EQ(program->dm->RecordTotal(), 22);
  EXPECT_EQ(program->Text("MF001"), "A01");
  main.Last();
  main.Next();  // past the last fetched row: the next packet comes
  EXPECT_EQ(main.RecordCount(), 22);

  program->dm->Requery(main, "MF004='2'", "MF001");
  EXPECT_EQ(main.RecordCount(), 11);
  // A condition the server refuses is an error, not an empty grid.
  EXPECT_THROW(program->dm->Requery(main, "MF004=", ""), pellor::Exception);
  // The refused condition surfaces as an exception, with no dialog shown.
  EXPECT_TRUE(platform_.Dialogs().empty());
}

TEST_P(BaseSuiteTest, TypedNumbersKeepToTheirRange) {
  auto program = Started("ZHANGWEI");
  TdmSingle& dm = *program->dm;
  // "5.1" gives NumberRangeLimit(5, 1, ...) and so the limit 9999.9 named in the dialog below.
  dm.LoadNumberRanges("MF005");
  EXPECT_EQ(dm.NumberRanges().Values("MF005"), "5.1");
  dm.Requery(program->Main(), "MF001='A01'", "");
  program->form.state = TRecordState::kEdit;
  program->Main().Edit();
  pellor::TField* score = program->Main().FieldByName("MF005");
  // Thousands separators are accepted, and with no entry in DecimalsMap all decimals are kept.
  dm.NumberFieldSetText(score, "1,234.56");
  EXPECT_DOUBLE_EQ(score->AsFloat(), 1234.56);
  // "1=MF005" gives MF005 one decimal place, so 1234.56 becomes 1234.6.
  dm.DecimalsMap.Add("1=MF005");
  dm.NumberFieldSetText(score, "1,234.56");
  EXPECT_DOUBLE_EQ(score->AsFloat(), 1234.6);
  // 10000 is over 9999.9, so the field is set to 0 and one dialog names the limit; a negative
  // value names -9999.9.
  dm.NumberFieldSetText(score, "10000");
  EXPECT_DOUBLE_EQ(score->AsFloat(), 0);
  ASSERT_EQ(platform_.Dialogs().size(), 1u);
  EXPECT_NE(platform_.Dialogs()[0].text.find("9999.9"), std::string::npos);
  dm.NumberFieldSetText(score, "-10000");
  EXPECT_NE(platform_.Dialogs().back().text.find("-9999.9"), std::string::npos);
  program->Main().Cancel();
}

TEST_P(BaseSuiteTest, CurrencyAndQuantityDecimalsShapeTheDisplay) {
  auto program = Started("ZHANGWEI");
  TdmSingle& dm = *program->dm;
  // Decimals come from the seed's currency table per kind; an unknown code, one holding a quote,
  // or an empty code all give -1.
  EXPECT_EQ(dm.CurrencyDecimals("USD", cdtPrice), 4);
  EXPECT_EQ(dm.CurrencyDecimals("JPY", cdtMoney), 0);
  // A code holding a quote is looked for as it is, not as SQL.
  EXPECT_EQ(dm.CurrencyDecimals("X' OR MF001='USD", cdtMoney), -1);
  EXPECT_EQ(dm.CurrencyDecimals("", cdtMoney), -1);

  // Scores shown as amounts of the local currency (RMB: two places).
  dm.CurrencyMap.Add("SYS003||cdtMoney=cdsMain:MF005");
  dm.QuantityDecimalFields = "UDF51,UDF52";
  EXPECT_EQ(dm.FieldDecimals("MF005"), 2);
  // "UDF5" is not in the list although it starts "UDF51", so only whole names match.
  EXPECT_EQ(dm.FieldDecimals("UDF52"), 3);  // the seed's sys068
  EXPECT_EQ(dm.FieldDecimals("UDF5"), -1);
  // Applied before the query, so the fetched MF005 already shows two places: 60 as "60.00".
  dm.ApplyLocalCurrencyDecimals();
  dm.Requery(program->Main(), "MF001='A01'", "");
  pellor::TField* score = program->Main().FieldByName("MF005");
  EXPECT_EQ(score->DisplayText(), "60.00");
  program->form.state = TRecordState::kEdit;
  program->Main().Edit();
  score->SetText("1234.567");
  // Typed values are rounded to two places and shown with a thousands separator.
  EXPECT_DOUBLE_EQ(score->AsFloat(), 1234.57);
  EXPECT_EQ(score->DisplayText(), "1,234.57");
  dm.MoneyThousand = false;
  dm.MoneyAutoZero = false;
  // With both options off, 60 shows as plain "60".
  score->SetText("60");
  EXPECT_EQ(score->DisplayText(), "60");
  program->Main().Cancel();
}

TEST_P(BaseSuiteTest, NumberSettingsComeFromTheUsersOptions) {
  auto program = Started("KV");
  TdmSingle& dm = *program->dm;
  dm.MoneyThousand = false;
  // Loading overwrites the value set just before it with the user's stored option.
  dm.LoadNumberSettings();  // the seed's: all four on
  EXPECT_TRUE(dm.MoneyThousand && dm.MoneyAutoZero && dm.QuantityThousand && dm.QuantityAutoZero);
  // Stores options for user KV; "false" and "No" both switch an option off, and the options left
  // out stay on.
  program->broker->CallServer(
      "SetUserDefine",
      Variant::ArrayOf({Variant("CSOqrl54"), Variant("KV"), Variant("PEVF07"), Variant("."),
                        Variant("<NumberFieldsSetting><MoneyFieldThousand>false</MoneyFieldThousand>"
                                "<QuantityFieldAutoZero>No</QuantityFieldAutoZero></NumberFieldsSetting>")}));
  dm.LoadNumberSettings();
  EXPECT_FALSE(dm.MoneyThousand);
  EXPECT_FALSE(dm.QuantityAutoZero);
  EXPECT_TRUE(dm.MoneyAutoZero);
  EXPECT_TRUE(dm.QuantityThousand);
}

TEST_P(BaseSuiteTest, BaseDataPermissionRefusesWhatTheLimitExcludes) {
  auto zhang = Started("ZHANGWEI");
  zhang->dm->Requery(zhang->Main(), "All", "");
  std::string refused = "stale";
  // ZHANGWEI's check passes and clears refused, which started as "stale".
  EXPECT_TRUE(zhang->dm->CheckBaseDataPermission(&zhang->Main(), "M11", refused));
  EXPECT_EQ(refused, "");

  // ZHAOLEI works on written-test factors only; his openings show no other.
  auto zhao = Started("ZHAOLEI");
  zhao->dm->Requery(zhao->Main(), "All", "MF004,MF001");
  // His grid shows only the 11 rows his limit permits.
  EXPECT_EQ(zhao->Main().RecordCount(), 11);
  // The rows checked against the key of the current factor (A01, 1): one
  // the limit permits, one it does not.
  auto rows = pellor::TComponent::CreateUnowned<pellor::TClientDataSet>();
  rows->FieldDefs().Add("MF001", pellor::ftString, 6);
  rows->FieldDefs().Add("MF004", pellor::ftString, 1);
  rows->CreateDataSet();
  for (const char* key : {"A01", "B01"}) {
    rows->Append();
    rows->FieldByName("MF001")->SetAsString(key);
    rows->FieldByName("MF004")->SetAsString(key[0] == 'A' ? "1" : "2");
    rows->Post();
  }
  EXPECT_FALSE(zhao->dm->CheckBaseDataPermission(rows.get(), "M11_", refused));
  // The check stops on the refused row, leaving the cursor on B01, and refused holds its key:
  // MF001 padded to six characters, "-", then MF004.
  EXPECT_EQ(refused, "B01   -2");
  EXPECT_EQ(rows->FieldByName("MF001")->AsString(), "B01");
  rows->Delete();
  // With the refused row deleted, the remaining row passes.
  EXPECT_TRUE(zhao->dm->CheckBaseDataPermission(rows.get(), "M11", refused));

  // A factor outside his limit is refused whole.
  zhao->Main().Append();
  zhao->Main().FieldByName("MF001")->SetAsString("B01");
  zhao->Main().FieldByName("MF004")->SetAsString("2");
  EXPECT_FALSE(zhao->dm->CheckBaseDataPermission(rows.get(), "M11", refused));
  // When the main dataset's current record is itself outside the limit, the answer is "ALL"
  // whatever the rows hold.
  EXPECT_EQ(refused, "ALL");
  zhao->Main().Cancel();

  // A check that cannot be made permits nothing.
  EXPECT_FALSE(zhao->dm->CheckBaseDataPermission(&zhao->Main(), "X99", refused));
  EXPECT_EQ(refused, "ALL");
}

// Runs every BaseSuiteTest case once on SQLite and once on PostgreSQL.
PEVF_DATA_BACKENDS(BaseSuiteTest);

}  // namespace
}  // namespace pevf
