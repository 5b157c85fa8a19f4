// The evaluation-factor form started by the module's controller against the
// real work-center manager of a throwaway site.
#include <gtest/gtest.h>

#include <memory>

#include "module/data/data_suite_support.h"
#include "module/entry/dll_controller.h"
#include "module/entry/mt_controller.h"
#include "module/programs/pevf07/frm_pevf07.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/platform.h"

namespace pevf {
namespace {

class ProgramStartTest : public testing::DataSuiteTest {
 protected:
  void SetUp() override {
    DataSuiteTest::SetUp();
    saved_ = frmRadicalClass;
    frmRadicalClass = &TfrmPevf07::Create;
    TfrmRadical::SetExecutableName("/opt/pellor/bin/tamlo");
  }
  void TearDown() override {
    TfrmRadical::SetExecutableName("");
    frmRadicalClass = saved_;
    DataSuiteTest::TearDown();
  }

  pellor::Variant Manager(const std::string& user) {
    suite::WorkCenterOptions options;
    options.server.serverRoot = ServerRoot();
    options.userId = user;
    options.company = "CSOqrl54";
    return pellor::Variant(pellor::DispatchPtr(std::make_shared<suite::TWorkCenterManager>(std::move(options))));
  }

  TProgramFormClass saved_ = nullptr;
};

// The host's start-up array has five elements; with fewer the form says so
// and closes itself once shown, without touching the session.
TEST_P(ProgramStartTest, AStartArrayUnderFiveElementsIsRefusedAndTheWindowClosesItself) {
  std::unique_ptr<TDLLBaseController> controller(CreateDLLController());
  controller->WorkCenter = Manager("KV");
  EXPECT_EQ(controller->Initialize(pellor::Variant::ArrayOf({"KV", "CSOqrl54", "CSOqrl54"})), 0);
  ASSERT_EQ(platform_.Dialogs().size(), 1u);
  // The catalogue's text, with the blanks the message box appends.
  EXPECT_EQ(platform_.Dialogs()[0].text.rfind(pellor::Cp936("作业启动参数不足，无法启动!"), 0), 0u)
      << platform_.Dialogs()[0].text;
  EXPECT_FALSE(controller->IsFormFreed());
  controller->SetVisible(1);
  pellor::ProcessPostedMessages();
  EXPECT_TRUE(controller->IsFormFreed());
}

// Started outside the host (an executable not named like it), the form
// makes its own work-center manager and starts itself; where none can be
// made it says why under "Error!!" and closes at its first paint.
TEST_P(ProgramStartTest, AStandAloneStartThatFailsClosesTheWindow) {
  TfrmRadical::SetExecutableName("/usr/bin/evaluation");
  IProgramForm* form = TfrmPevf07::Create();
  ASSERT_GE(platform_.Dialogs().size(), 1u);
  EXPECT_EQ(platform_.Dialogs()[0].caption, "Error!!");
  EXPECT_NE(platform_.Dialogs()[0].text.find("TamloWorkCenter.Manager"), std::string::npos);
  bool destroyed = false;
  form->SetOnDestroy([&destroyed](IProgramForm*) { destroyed = true; });
  form->SetVisible(true);
  pellor::ProcessPostedMessages();
  EXPECT_TRUE(destroyed);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProgramStartTest, ::testing::Values(::suite::db::Backend::kSqlite),
                         ::suite::db::testing::BackendParamName);

}  // namespace
}  // namespace pevf
