// The single-table data module against the suite, in process on SQLite and
// PostgreSQL: adding, changing and deleting factors, two users saving one
// factor, the seed's limited user, new records' values and the grid's
// sorting and selection column.
#include "module/data/dm_single.h"

#include <gtest/gtest.h>

#include "module/data/data_suite_support.h"
#include "module/data/udf_fields.h"

namespace pevf {
namespace {

using pellor::Variant;
using testing::TFactorProgram;

class SingleSuiteTest : public testing::DataSuiteTest {
 protected:
  // Adds a factor the way the form's Add and Save do.
  bool AddFactor(TFactorProgram& program, const char* number, const char* category, const std::string& name) {
    program.form.state = TRecordState::kInsert;
    program.Main().Append();
    program.Main().FieldByName("MF001")->SetAsString(number);
    program.Main().FieldByName("MF004")->SetAsString(category);
    program.Main().FieldByName("MF002")->SetAsString(name);
    const bool saved = program.dm->ApplyChanges(program.Main());
    program.form.state = TRecordState::kBrowse;
    return saved;
  }
  bool ChangeFactor(TFactorProgram& program, const char* number, const char* field, const std::string& value) {
    EXPECT_TRUE(program.Find(number, "1")) << number;
    program.form.state = TRecordState::kEdit;
    program.Main().Edit();
    program.Main().FieldByName(field)->SetAsString(value);
    const bool saved = program.dm->ApplyChanges(program.Main());
    program.form.state = TRecordState::kBrowse;
    return saved;
  }
  std::string Factor(const char* column, const char* number, const char* category = "1") {
    return Stored(std::string("SELECT ") + column + " FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001=? AND MF004=?",
                  {Variant(number), Variant(category)});
  }
};

TEST_P(SingleSuiteTest, AddsChangesAndDeletesAFactor) {
  auto program = Started("ZHANGWEI");
  program->dm->Requery(program->Main(), "All", "MF004,MF001");
  ASSERT_TRUE(AddFactor(*program, "D01", "1", pellor::Cp936("团队意识")));
  EXPECT_EQ(Factor("MF002", "D01"), "团队意识");  // the database holds UTF-8
  EXPECT_EQ(Factor("FLAG", "D01"), "1");
  EXPECT_EQ(Factor("CREATOR", "D01"), "ZHANGWEI");
  EXPECT_EQ(Factor("USR_GROUP", "D01"), "HR");
  EXPECT_EQ(Factor("CREATE_DATE", "D01"), program->dm->Today());
  EXPECT_EQ(program->Text("FLAG"), "1");

  ASSERT_TRUE(ChangeFactor(*program, "A08", "MF003", pellor::Cp936("全员必考")));
  EXPECT_EQ(Factor("MF003", "A08"), "全员必考");
  EXPECT_EQ(Factor("FLAG", "A08"), "4");  // the seed's 3, one more
  EXPECT_EQ(Factor("MODIFIER", "A08"), "ZHANGWEI");

  EXPECT_TRUE(program->form.messages.empty());

  // The HR group may not delete: the server refuses and the row stays.
  ASSERT_TRUE(program->Find("D01", "1"));
  program->Main().Delete();
  EXPECT_FALSE(program->dm->ApplyChanges(program->Main()));
  EXPECT_EQ(program->form.messages.size(), 1u);
  EXPECT_EQ(Factor("COUNT(*)", "D01"), "1");

  auto admin = Started("KV");
  admin->dm->Requery(admin->Main(), "MF001='D01'", "");
  ASSERT_EQ(admin->Main().RecordCount(), 1);
  admin->Main().Delete();
  ASSERT_TRUE(admin->dm->ApplyChanges(admin->Main()));
  EXPECT_EQ(Factor("COUNT(*)", "D01"), "0");
  EXPECT_TRUE(admin->form.messages.empty());
  EXPECT_TRUE(platform_.Dialogs().empty());
}

TEST_P(SingleSuiteTest, TwoUsersSavingOneFactorLoseNothing) {
  auto first = Started("ZHANGWEI");
  auto second = Started("WANGQIANG");
  first->dm->Requery(first->Main(), "MF004='1'", "MF001");
  second->dm->Requery(second->Main(), "MF004='1'", "MF001");

  ASSERT_TRUE(ChangeFactor(*first, "A02", "MF002", pellor::Cp936("英语听说")));
  // The second user still holds the version before the first one's save.
  EXPECT_FALSE(ChangeFactor(*second, "A02", "MF003", pellor::Cp936("外企岗位")));
  ASSERT_EQ(second->form.messages.size(), 1u);
  EXPECT_EQ(second->form.messages[0].first, pellor::DialogKind::kError);
  EXPECT_TRUE(first->form.messages.empty());

  // The first save stands; the second change waits in the log to be saved
  // again.
  EXPECT_EQ(Factor("MF002", "A02"), "英语听说");
  EXPECT_EQ(Factor("MF003", "A02"), "");
  EXPECT_EQ(second->Main().ChangeCount(), 1);
  EXPECT_EQ(second->Text("MF003"), pellor::Cp936("外企岗位"));
}

TEST_P(SingleSuiteTest, TheLimitedUserCannotAddBeyondHisLimit) {
  auto zhao = Started("ZHAOLEI");
  zhao->dm->Requery(zhao->Main(), "All", "");
  EXPECT_EQ(zhao->Main().RecordCount(), 11);
  EXPECT_FALSE(AddFactor(*zhao, "B20", "2", "X"));
  EXPECT_EQ(zhao->form.messages.size(), 1u);
  EXPECT_EQ(Factor("COUNT(*)", "B20", "2"), "0");
  zhao->Main().CancelUpdates();
  EXPECT_TRUE(AddFactor(*zhao, "A20", "1", "Y"));
  EXPECT_EQ(Factor("CREATOR", "A20"), "ZHAOLEI");
}

TEST_P(SingleSuiteTest, NewRecordsTakeKeptStartSettingAndUserFieldValues) {
  auto program = Started("ZHANGWEI");
  program->dm->Requery(program->Main(), "All", "");
  program->dm->KeptValues.Add("MF006=");
  program->dm->KeptValues.Add("MF003=");
  program->form.startData = Variant::Array2(1, 1);
  program->form.startData.At(0, 0) = Variant("MF005");
  program->form.startData.At(1, 0) = Variant("75");
  program->form.startData.At(0, 1) = Variant("NOSUCH");
  program->form.startData.At(1, 1) = Variant("x");
  program->form.defaultTexts = {{"MF004", "2"}};
  TUDFField& department = program->form.udfDefaults.Add();
  department.FieldName = "UDF01";
  department.QueryName = "HRQ001";

  ASSERT_TRUE(AddFactor(*program, "D02", "1", "N"));
  EXPECT_EQ(Factor("UDF01", "D02"), "人力资源部");
  EXPECT_EQ(Factor("MF005", "D02"), "75");

  // The next new record starts from what the last one kept.
  program->form.state = TRecordState::kInsert;
  program->Main().Append();
  EXPECT_EQ(program->Text("MF004"), "2");
  EXPECT_EQ(program->Text("MF006"), "");
  program->Main().FieldByName("MF006")->SetAsString("S");
  program->Main().FieldByName("MF001")->SetAsString("D03");
  ASSERT_TRUE(program->dm->ApplyChanges(program->Main()));
  program->Main().Append();
  EXPECT_EQ(program->Text("MF006"), "S");
  EXPECT_EQ(program->Text("MF005"), "75");
  program->Main().Cancel();

  // Values that do not fit, and a query that fails: one message, the
  // record made all the same.
  platform_.QueueAnswer("OK");
  TUDFField& weight = program->form.udfDefaults.Add();
  weight.FieldName = "UDF51";
  weight.QueryName = "HRQ001";  // a department name for a number field
  TUDFField& broken = program->form.udfDefaults.Add();
  broken.FieldName = "UDF52";
  broken.QueryName = "NOSUCH";
  program->Main().Append();
  EXPECT_EQ(program->Main().State(), pellor::dsInsert);
  EXPECT_EQ(program->Text("UDF01"), pellor::Cp936("人力资源部"));
  EXPECT_EQ(program->Text("UDF51"), "0");
  ASSERT_EQ(platform_.Dialogs().size(), 1u);
  EXPECT_NE(platform_.Dialogs()[0].text.find(pellor::Cp936("自定义栏位(UDF51)赋值错误")), std::string::npos);
  program->Main().Cancel();
}

TEST_P(SingleSuiteTest, NumberingThatFailsGivesNoKey) {
  auto program = Started("ZHANGWEI");
  program->dm->Requery(program->Main(), "All", "");
  program->dm->SetAutoNumber(true);
  EXPECT_EQ(program->dm->AutoNumberField(), "MF004");
  EXPECT_FALSE(program->Main().FieldByName("MF004")->Required());
  program->Main().Append();
  EXPECT_FALSE(program->dm->AutoNumber());  // cleared for every new record
  // HRSMF's last key field is one character: no serial fits, and the
  // broker's "unKnow" must not become the key.
  EXPECT_EQ(program->dm->NextNumber(), "");
  ASSERT_EQ(platform_.Dialogs().size(), 1u);
  EXPECT_NE(platform_.Dialogs()[0].text.find(pellor::Cp936("取得下一个编号失败!")), std::string::npos);
  program->Main().Cancel();
}

TEST_P(SingleSuiteTest, SortingSelectionAndFetchingAll) {
  auto program = Started("ZHANGWEI");
  TdmSingle& dm = *program->dm;
  pellor::TClientDataSet& main = program->Main();
  dm.Requery(main, "All", "");
  EXPECT_EQ(main.RecordCount(), 20);
  dm.FetchAllRows(main);
  EXPECT_EQ(main.RecordCount(), 22);
  EXPECT_EQ(main.RecNo(), 1);

  // The selection column stands first, hidden until asked for.
  pellor::TField* selected = dm.MultiSelectedField();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Index(), 0);
  EXPECT_FALSE(selected->Visible());
  EXPECT_EQ(selected->DisplayLabel(), pellor::Cp936("选定"));
  program->form.rowSelected = true;
  EXPECT_EQ(selected->DisplayText(), "Y");
  dm.SetMultiSelectVisible(true);
  EXPECT_TRUE(selected->Visible());

  // Three clicks on one title: ascending, descending, ascending.
  dm.SortByField("MF005");
  main.First();
  EXPECT_EQ(main.FieldByName("MF005")->AsFloat(), 60);
  dm.SortByField("MF005");
  main.First();
  EXPECT_EQ(main.FieldByName("MF005")->AsFloat(), 80);
  dm.SortByField("MF005");
  main.First();
  EXPECT_EQ(main.FieldByName("MF005")->AsFloat(), 60);
  dm.SortByField("MultiSelected");  // calculated: not sortable
  EXPECT_EQ(dm.SortField(), main.FieldByName("MF005"));
  dm.SortByField("");
  EXPECT_EQ(dm.SortField(), nullptr);
  EXPECT_EQ(main.IndexFieldNames(), "");

  program->form.combos["MF004"] = {"1\t" + pellor::Cp936("笔试"), "2\t" + pellor::Cp936("面试")};
  std::string text;
  dm.ComboDisplayText(text, "2", "MF004");
  EXPECT_EQ(text, "2");
  dm.ComboDisplayText(text, pellor::Cp936("面试"), "MF004");
  EXPECT_EQ(text, "2");
  dm.ComboDisplayText(text, "x", "MF002");
  EXPECT_EQ(text, "x");
  dm.DecimalsMap.Add("2=MF005,UDF51");
  EXPECT_EQ(dm.DecimalsByMap("UDF51", 7), 2);
  EXPECT_EQ(dm.DecimalsByMap("MF002", 7), 7);
}

// A program that keeps details of the factor: editing asks the history
// table's base-data limit, and a limit that cannot be checked refuses.
TEST_P(SingleSuiteTest, EditingWaitsForTheDetailsLimit) {
  class TWithDetails : public TdmSingle {
   public:
    using TdmSingle::TdmSingle;

   protected:
    bool IsDetailOfMain(const pellor::TDataSet& dataSet) const override { return dataSet.Name() == "cdsHistory"; }
  };
  auto program = Program("ZHANGWEI");
  TdmSingle* plain = program->dm;
  auto* dm = pellor::TComponent::Create<TWithDetails>(program->owner.get(), &program->form);
  auto* history = pellor::TComponent::Create<pellor::TClientDataSet>(dm);
  history->SetName("cdsHistory");
  history->FieldDefs().Add("MF001", pellor::ftString, 6);
  history->CreateDataSet();
  history->Append();
  history->FieldByName("MF001")->SetAsString("A01");
  history->Post();
  testing::AddFactorFields(*dm);
  dm->SetBrokers(program->broker);
  program->dm = dm;
  ASSERT_TRUE(program->Start());
  EXPECT_TRUE(dm->MayEdit());  // no history table configured
  EXPECT_TRUE(plain->MayEdit());

  program->broker->ServerSettings().SetValue("H11_KEY", "MF001");
  dm->Requery(program->Main(), "MF001='A01'", "");
  EXPECT_FALSE(dm->MayEdit());
  ASSERT_EQ(platform_.Dialogs().size(), 1u);
  EXPECT_EQ(platform_.Dialogs()[0].text.find(pellor::Cp936("您没有修改或删除这些资料的权限!")), 0u);
}

PEVF_DATA_BACKENDS(SingleSuiteTest);

}  // namespace
}  // namespace pevf
