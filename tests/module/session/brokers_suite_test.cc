// The broker against the suite's own work-center manager, in process, on a
// new SQLite site with the seed data.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "module/language/gb_big5.h"
#include "module/session/broker_test_support.h"
#include "module/session/brokers.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/headless_platform.h"
#include "suite/workcenter/work_center.h"

namespace pevf {
namespace {

using pellor::Variant;
using testing::TTestBrokerForm;

// Converts a UTF-8 literal to code page 936 bytes, the form in which the seed catalogue and
// program names come back from the manager.
std::string Gb(const char* utf8) { return pellor::Cp936(utf8); }
std::string Big5(const char* utf8) { return pellor::WideToAnsi(pellor::Utf8ToWide(utf8), pellor::kCodePageBig5); }

// Each test gets its own temporary site root and a headless platform. The platform is installed
// for the fixture's lifetime and records dialogs and beeps instead of showing them.
class BrokersSuiteTest : public ::testing::Test {
 protected:
  // platform_ is declared before scoped_, so it is built before scoped_ takes it. mkdtemp rewrites
  // the X's in the local buffer, which is why the pattern is a writable array; root_ copies the
  // result before the buffer goes out of scope.
  BrokersSuiteTest() : scoped_(platform_) {
    char pattern[] = "/tmp/brokersuite.XXXXXX";
    root_ = mkdtemp(pattern);
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  ~BrokersSuiteTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // A broker for `user`, started as the form's Start starts it.
  std::unique_ptr<TBrokers> Start(const std::string& user) {
    // The manager's server lives under root_/server. The Big5 test writes its PellorS.ini there
    // before calling Start, so the manager sees those code pages.
    suite::WorkCenterOptions options;
    options.server.serverRoot = (root_ / "server").string();
    options.userId = user;
    options.company = "CSOqrl54";
    // Stands in for launching a program: it records the program id and answers "done" with status
    // 0, so a test can tell whether the host was asked at all.
    options.starter = [this](const suite::ExecWorkRequest& request, Variant& result) {
      started_.push_back(request.programId);
      result = Variant("done");
      return 0;
    };
    // The broker belongs to the caller and uses form_, a fixture member that outlives every broker
    // a test holds.
    auto broker = pellor::TComponent::CreateUnowned<TBrokers>(&form_);
    broker->SetWorkCenter(Variant(pellor::DispatchPtr(std::make_shared<suite::TWorkCenterManager>(options))));
    broker->SetUserID(user);
    broker->SetCompanyID("CSOqrl54");
    broker->SetDatabaseName("CSOqrl54");
    broker->SetProgramID("pevf07");
    // ConnectServices must come first, because LoadSysParams reads through the services it
    // obtains.
    EXPECT_TRUE(broker->ConnectServices());
    EXPECT_TRUE(broker->LoadSysParams());
    return broker;
  }

  std::filesystem::path root_;
  pellor::THeadlessPlatform platform_;
  pellor::ScopedPlatform scoped_;
  TTestBrokerForm form_;
  std::vector<std::string> started_;
};

TEST_F(BrokersSuiteTest, StartsAndAsksTheServices) {
  std::unique_ptr<TBrokers> broker = Start("ZHANGWEI");
  EXPECT_TRUE(broker->ValidatorService().IsDispatch());
  EXPECT_TRUE(broker->F2WindowService().IsDispatch());
  EXPECT_TRUE(broker->CounterService().IsDispatch());
  EXPECT_EQ(broker->GetProgramName(), Gb("评价因素建立作业"));
  EXPECT_EQ(broker->GetProgramAlias(), "HRF07");
  // ProgramValues starts at the record slot after the alias.
  EXPECT_EQ(broker->ProgramValues()[4], "7");
  EXPECT_FALSE(broker->ProgramAuditFlag());
  EXPECT_EQ(broker->ProgramKind(), 1);
  EXPECT_EQ(broker->GetSysParam("SYS001"), "1");
  EXPECT_EQ(broker->GetSysParam("SYS002"), "/");
  EXPECT_EQ(broker->GetMsgText("E", "000003"), Gb("[%s]不可空白!"));

  Variant values;
  EXPECT_TRUE(
      broker->CheckValue(Variant("HRSMF"), Variant("01"), Variant::ArrayOf({Variant("A01"), Variant("1")}), values));
  EXPECT_EQ(values[2], Variant(Gb("专业知识")));
  EXPECT_FALSE(broker->CheckValue(Variant("HRSMF"), Variant("01"), Variant::ArrayOf({Variant("Z99")}), values));
  EXPECT_TRUE(broker->QueryData(Variant("ADMMB"), Variant("06"), Variant::ArrayOf({Variant("PEVI08")}), values));
  EXPECT_EQ(values[0][0], Variant(Gb("面试成绩录入作业")));
  // A table the validator has no check for is "nothing to object to".
  EXPECT_FALSE(broker->CheckValue(Variant("NOSUCH"), Variant("01"), Variant::ArrayOf({Variant("A01")}), values));

  std::unique_ptr<pellor::TClientDataSet> data = testing::NewFactorKeys("1", "");
  // The new number is the prefix "24" followed by a four-digit count, here 0001. A prefix
  // containing a letter yields kUnknownSeq instead.
  EXPECT_EQ(broker->QueryMaxSeq(*data, "HRSMF", "MF004,MF001,", "24"), "240001");
  EXPECT_EQ(broker->QueryMaxSeq(*data, "HRSMF", "MF004,MF001,", "2a"), kUnknownSeq);

  EXPECT_EQ(broker->LookupProgramName("PEVI08"), Gb("面试成绩录入作业"));
  // An id with quotes matches no program, so the name falls back to the id itself, unchanged.
  EXPECT_EQ(broker->LookupProgramName("X' OR '1'='1"), "X' OR '1'='1");
  // None of the calls above may beep or show a dialog.
  EXPECT_EQ(platform_.BeepCount(), 0);
  EXPECT_TRUE(platform_.Dialogs().empty());
}

TEST_F(BrokersSuiteTest, ExecWorkStartsWhatTheUserMayRunAndNamesWhatHeMayNot) {
  std::unique_ptr<TBrokers> zhang = Start("ZHANGWEI");
  Variant result;
  EXPECT_EQ(zhang->ExecWork("PEVI08", Variant("A01"), true, result), 0);
  EXPECT_EQ(started_, std::vector<std::string>{"PEVI08"});
  EXPECT_EQ(result, Variant("done"));
  EXPECT_TRUE(platform_.Dialogs().empty());

  // LIFANG's group GUEST and LIFANG himself have rights rows for PEVF07
  // only: the host is not even asked.
  std::unique_ptr<TBrokers> li = Start("LIFANG");
  // -5 means no run right. The dialog names the program by its catalogue name, while an unknown
  // program below (-1) can only be named by its id.
  EXPECT_EQ(li->ExecWork("PEVI08", Variant(), true, result), -5);
  ASSERT_EQ(platform_.Dialogs().size(), 1u);
  EXPECT_EQ(platform_.Dialogs()[0].text, Gb("[面试成绩录入作业]作业程序无运行作业权限! "));
  EXPECT_EQ(li->ExecWork("NOPROG", Variant(), true, result), -1);
  EXPECT_EQ(platform_.Dialogs().back().text, Gb("[NOPROG]作业程序文档不存在! "));
  // Only the first, permitted ExecWork reached the starter.
  EXPECT_EQ(started_.size(), 1u);
}

// On a site whose clients exchange Big5 texts the catalogue still arrives as
// GB, and a traditional interface shows it converted once.
TEST_F(BrokersSuiteTest, MessagesOfABig5SiteAreConvertedOnce) {
  std::filesystem::create_directories(root_ / "server");
  std::ofstream(root_ / "server" / "PellorS.ini") << "[CodePage]\r\nUICodePage=950\r\nDBCodePage=950\r\n";
  form_.uiCodePage = "950";
  form_.systemCodePage = "950";
  // Mode 2 with a 950 interface is the combination that converts texts to Big5.
  form_.mode = 2;
  std::unique_ptr<TBrokers> broker = Start("ZHANGWEI");
  // The catalogue text itself still comes back in GB; conversion happens only when it is shown.
  EXPECT_EQ(broker->GetMsgText("E", "000003"), Gb("[%s]不可空白!"));

  platform_.QueueAnswer("OK");
  EXPECT_EQ(broker->ShowMsg("E", "000003", {Variant(Big5("因素名稱"))}), pellor::kModalOk);
  const pellor::MessageDialogRequest& dialog = platform_.Dialogs().back();
  // The argument is already Big5 and the whole result is Big5, so the argument was not converted a
  // second time. The 11 blanks are 1 + 4, then 6 for the conversion.
  EXPECT_EQ(dialog.text, Big5("[因素名稱]不可空白!") + std::string(11, ' '));
  EXPECT_EQ(dialog.fontCharset, pellor::kCharsetBig5);
  EXPECT_EQ(dialog.buttons[0].caption, GBToBig5Text(Gb("确定")));
}

}  // namespace
}  // namespace pevf
