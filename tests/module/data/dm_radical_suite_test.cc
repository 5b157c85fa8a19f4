// The root data module's connection and its checks against the suite: a
// profile without a server, a refused Connect, the master-table check and a
// code field answered by a look-up.
#include <gtest/gtest.h>

#include "module/data/data_suite_support.h"
#include "module/data/dm_radical.h"

namespace pevf {
namespace {

using pellor::Variant;

using RadicalSuiteTest = testing::DataSuiteTest;

TEST_P(RadicalSuiteTest, AProfileWithoutServerIsShownThenStopsTheStart) {
  install_.WriteFile("client/PellorC.ini", "[Server Information]\r\nComputerName= ;\r\n");
  auto program = Program("ZHANGWEI");
  ASSERT_TRUE(program->broker->ConnectServices());
  EXPECT_THROW(program->dm->ConnectAppServer(), pellor::EConnectionError);
  ASSERT_EQ(platform_.Dialogs().size(), 1u);
  EXPECT_EQ(platform_.Dialogs()[0].text.find(pellor::Cp936("客户端配置文件未设定应用服务器地址!")), 0u);
}

TEST_P(RadicalSuiteTest, ARefusedConnectStopsTheStartNamingTheAnswer) {
  auto program = Program("NOBODY");
  try {
    program->dm->ConnectAppServer();
    FAIL() << "a refused Connect went on";
  } catch (const pellor::EConnectionError& error) {
    EXPECT_NE(std::string(error.what()).find("Connect answered 2"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(program->Main().Active());
  EXPECT_TRUE(program->broker->ServerSettings().Empty());
}

TEST_P(RadicalSuiteTest, MasterTableCheckAndLookedUpCodes) {
  auto program = Started("ZHANGWEI");
  TdmSingle& dm = *program->dm;
  dm.Requery(program->Main(), "All", "");
  program->Main().Append();
  pellor::TField* number = program->Main().FieldByName("MF001");
  program->Main().FieldByName("MF004")->SetAsString("1");
  number->SetAsString("A99");
  EXPECT_TRUE(dm.ValidateInMaster(*number, "HRSMF", "01", "MF001,MF004", "E"));
  number->SetAsString("A01");
  EXPECT_THROW(dm.ValidateInMaster(*number, "HRSMF", "01", "MF001,MF004", "E"), pellor::EAbort);
  ASSERT_EQ(platform_.Dialogs().size(), 1u);
  EXPECT_EQ(platform_.Dialogs()[0].text.find(pellor::Cp936("[MF001]资料已存在，不可重复!")), 0u);
  platform_.QueueAnswer("OK");
  EXPECT_FALSE(dm.ValidateInMaster(*number, "HRSMF", "01", "MF001,MF004", "W"));
  platform_.QueueAnswer("Cancel");
  EXPECT_THROW(dm.ValidateInMaster(*number, "HRSMF", "01", "MF001,MF004", "W"), pellor::EAbort);

  // A code typed into a customer field is what the look-up hands back;
  // here the form answers another program's look-up with its chosen row.
  pellor::TField* remark = program->Main().FieldByName("MF003");
  program->form.phase = TLookupPhase::kReturnValue;
  program->form.lookupResult = Variant::ArrayOf({Variant::ArrayOf({Variant("C0001"), Variant("x")})});
  // The seed's SYS054 "1": codes are taken as typed.
  dm.CustomerFieldSetText(remark, "C00");
  EXPECT_EQ(remark->AsString(), "C00");
  program->broker->SetSysParam("SYS054", "2");
  dm.CustomerFieldSetText(remark, "C00");
  EXPECT_EQ(remark->AsString(), "C0001");
  program->form.lookupResult = Variant();
  dm.CustomerFieldSetText(remark, "C00");
  EXPECT_EQ(remark->AsString(), "C00");
  dm.CustomerFieldSetText(remark, "");
  EXPECT_EQ(remark->AsString(), "");
  program->Main().Cancel();
}

PEVF_DATA_BACKENDS(RadicalSuiteTest);

}  // namespace
}  // namespace pevf
