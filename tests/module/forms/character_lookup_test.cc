// F11 on the evaluation-factor form whose remark is a linked field: the
// suite's character window opens in process, and the character the user
// picks lands in the record being edited.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "module/data/data_suite_support.h"
#include "module/programs/pevf07/frm_pevf07.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/keys.h"

namespace pevf {
namespace {

// The factor form as a program that links its remark would fill it.
class TfrmLinkedRemark : public TfrmPevf07 {
 public:
  explicit TfrmLinkedRemark(pellor::TComponent* owner) : TfrmPevf07(owner) {}
  void InitializeSettings() override {
    TfrmPevf07::InitializeSettings();
    LinkFields = "cdsMain: MF003";
  }
};

class CharacterLookupTest : public testing::DataSuiteTest {
 protected:
  void SetUp() override {
    DataSuiteTest::SetUp();
    TfrmRadical::SetExecutableName("/opt/pellor/bin/tamlo");
    form_ = pellor::TCustomForm::CreateStandalone<TfrmLinkedRemark>();
    form_->SetModuleFileName(PELLOR_MODULE_FILE);
    suite::WorkCenterOptions options;
    options.server.serverRoot = ServerRoot();
    options.userId = "ZHANGWEI";
    options.company = "CSOqrl54";
    form_->SetWorkCenter(
        pellor::Variant(pellor::DispatchPtr(std::make_shared<suite::TWorkCenterManager>(std::move(options)))));
    ASSERT_TRUE(form_->Start(pellor::Variant::ArrayOf({"ZHANGWEI", "CSOqrl54", "CSOqrl54", 0, ""})));
    form_->SetVisible(true);
    pellor::ProcessPostedMessages();
    form_->OpenWith(*form_->Main(), "All", "");
    ASSERT_TRUE(
        form_->Main()->Locate("MF001;MF004", pellor::Variant::ArrayOf({pellor::Variant("A01"), pellor::Variant("1")})));
  }
  void TearDown() override {
    if (form_ != nullptr) form_->Free();
    TfrmRadical::SetExecutableName("");
    DataSuiteTest::TearDown();
  }

  // F11 with the focus on the editor `name`.
  void PressF11On(const char* name) {
    auto* editor = dynamic_cast<pellor::TWinControl*>(form_->FindComponent(name));
    ASSERT_NE(editor, nullptr) << name;
    form_->SetActiveControl(editor);
    form_->PressKey(pellor::VK_F11);
  }
  std::string Text(const char* field) { return form_->Main()->FieldByName(field)->AsString(); }

  TfrmLinkedRemark* form_ = nullptr;
};

TEST_P(CharacterLookupTest, TheCharacterPickedGoesIntoTheLinkedFieldBeingEdited) {
  ASSERT_TRUE(form_->EditRecord());
  form_->Main()->FieldByName("MF003")->SetAsString("x");
  const size_t windows = platform_.ModalWindows().size();
  platform_.QueueModalAction("frmCharacters", [](pellor::IModalWindow& w) {
    auto& window = pellor::ModalWindowAs<pellor::TCustomForm>(w);
    auto* grid = dynamic_cast<pellor::TStringGrid*>(window.FindComponent("gdChars"));
    ASSERT_NE(grid, nullptr);
    grid->FocusCell(1, 0);
    window.PressKey(pellor::VK_SPACE);
  });
  PressF11On("edMF003");
  EXPECT_EQ(platform_.ModalWindows().size(), windows + 1);
  EXPECT_EQ(platform_.PendingModalActions(), 0u);
  EXPECT_EQ(Text("MF003"), pellor::Cp936("№"));
  EXPECT_EQ(form_->Main()->State(), pellor::dsEdit);

  // Cancelled, the window leaves the field as it was.
  platform_.QueueModalAction("frmCharacters", [](pellor::IModalWindow& w) {
    pellor::ModalWindowAs<pellor::TCustomForm>(w).PressKey(pellor::VK_ESCAPE);
  });
  PressF11On("edMF003");
  EXPECT_EQ(platform_.ModalWindows().size(), windows + 2);
  EXPECT_EQ(Text("MF003"), pellor::Cp936("№"));
}

// Where the look-up does not apply no window opens (with none scripted, an
// opened one would fail the modal loop) and the record keeps its texts.
TEST_P(CharacterLookupTest, NoWindowForAnUnlistedOrReadOnlyField) {
  const std::string name = Text("MF002"), remark = Text("MF003");
  const size_t windows = platform_.ModalWindows().size();
  ASSERT_TRUE(form_->EditRecord());
  PressF11On("edMF002");  // not listed
  form_->Main()->FieldByName("MF003")->SetReadOnly(true);
  PressF11On("edMF003");
  EXPECT_EQ(platform_.ModalWindows().size(), windows);
  EXPECT_EQ(Text("MF002"), name);
  EXPECT_EQ(Text("MF003"), remark);
}

INSTANTIATE_TEST_SUITE_P(Backends, CharacterLookupTest, ::testing::Values(::suite::db::Backend::kSqlite),
                         ::suite::db::testing::BackendParamName);

}  // namespace
}  // namespace pevf
