// The data-aware editors and the platform hooks under them: the leave hook
// a form runs before OnExit, captions a subclass takes over, self-sizing
// labels.
#include "platform/ui/dbctrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../db/db_fixture.h"
#include "form_fixture.h"
#include "platform/classes/properties.h"
#include "platform/rtl/errors.h"

namespace pellor::test {
namespace {

using pellor::testing::FactorModule;
using pellor::testing::FactorServer;

// An edit that refuses to be left while it holds "bad".
class TLeavingEdit : public TTestEdit {
  PELLOR_CLASS(TLeavingEdit);

 public:
  using TTestEdit::TTestEdit;
  void FocusLeaving() override {
    log->push_back("leave " + Name());
    if (Text() == "bad") throw EInvalidOperation("not with bad");
  }
  std::vector<std::string>* log = nullptr;
};
PELLOR_DEFINE_CLASS(TLeavingEdit, TTestEdit);

// A control whose caption lives in a part of its own, as a labelled
// editor's does.
class TCaptionedEdit : public TTestEdit {
  PELLOR_CLASS(TCaptionedEdit);

 public:
  using TTestEdit::TTestEdit;
  void SetCaption(const std::string& caption) override {
    TTestEdit::SetCaption(caption);
    partCaption = caption;
  }
  std::string partCaption;

 private:
  // Published with the base's setter, as the platform's classes publish it.
  static void DefineProperties(PropertyBuilder<TCaptionedEdit>& p) {
    p.Text("Caption", &TControl::Caption, &TControl::SetCaption);
  }
};
PELLOR_DEFINE_CLASS(TCaptionedEdit, TTestEdit);

class LeaveHookTest : public FormTest {};

TEST_F(LeaveHookTest, RunsBeforeOnExitForTheControlAndItsParentsAndARaiseKeepsTheFocus) {
  TFormPtr<TForm> form = MakeForm("frmMain");
  auto* panel = Make<TTestPanel>(form.get(), "pnl", form.get());
  auto* inner = Make<TLeavingEdit>(form.get(), "edInner", panel);
  auto* outside = Make<TTestEdit>(form.get(), "edOutside", form.get());
  inner->log = &log_;
  inner->OnExit = [this](TObject*) { log_.push_back("exit edInner"); };
  panel->OnExit = [this](TObject*) { log_.push_back("exit pnl"); };
  form->Show();
  form->SetActiveControl(inner);

  inner->SetText("bad");
  EXPECT_THROW(form->SetActiveControl(outside), EInvalidOperation);
  EXPECT_EQ(form->ActiveControl(), inner);
  EXPECT_EQ(log_, (std::vector<std::string>{"leave edInner"}));

  log_.clear();
  inner->SetText("good");
  form->SetActiveControl(outside);
  EXPECT_EQ(form->ActiveControl(), outside);
  EXPECT_EQ(log_, (std::vector<std::string>{"leave edInner", "exit edInner", "exit pnl"}));
}

TEST_F(LeaveHookTest, ACaptionReachesTheSubclassHoweverItIsSet) {
  TFormPtr<TForm> form = MakeForm("frmMain");
  auto* edit = Make<TCaptionedEdit>(form.get(), "ed", form.get());
  static_cast<TControl*>(edit)->SetCaption("through a pointer");
  EXPECT_EQ(edit->partCaption, "through a pointer");
  SetPropValue(*edit, "Caption", Variant("by name"));
  EXPECT_EQ(edit->partCaption, "by name");
}

TEST_F(LeaveHookTest, ALabelSizesToItsCaptionUntilAutoSizeIsOff) {
  TFormPtr<TForm> form = MakeForm("frmMain");
  auto* label = Make<TLabel>(form.get(), "lbl", form.get());
  EXPECT_TRUE(label->AutoSize());
  EXPECT_EQ(label->Width(), 65);  // made by code: the first size stands until the caption comes
  label->SetCaption(Cp936("名称AB"));
  EXPECT_EQ(label->Width(), 2 * 12 + 2 * 6);  // the 9-point metrics of canvas.h
  EXPECT_EQ(label->Height(), 12);
  label->Font()->SetSize(18);
  EXPECT_EQ(label->Width(), 2 * 24 + 2 * 12);
  label->SetAutoSize(false);
  label->SetCaption("x");
  EXPECT_EQ(label->Width(), 2 * 24 + 2 * 12);
}

// A form with a data-aware edit and combo box on cdsMain's MF002 and MF004,
// and a plain edit to move the focus to.
class DBControlsTest : public FormTest {
 protected:
  DBControlsTest() : form(MakeForm("frmMain")) {
    ds = TComponent::Create<TDataSource>(form.get());
    ds->SetName("dsMain");
    ds->SetDataSet(module.cds);
    edit = Make<TDBEdit>(form.get(), "edName", form.get());
    edit->DataLink().SetDataSource(ds);
    edit->DataLink().SetDataField("MF002");
    combo = Make<TDBComboBox>(form.get(), "cboKind", form.get());
    combo->SetStyle(csDropDownList);
    TStringList lines;
    lines.Add("Written\t1");
    lines.Add("Interview\t2");
    combo->SetItemLines(lines);
    combo->DataLink().SetDataSource(ds);
    combo->DataLink().SetDataField("MF004");
    other = Make<TTestEdit>(form.get(), "edOther", form.get());
    module.cds->Open();
    form->Show();
  }
  TField* Field(const char* name) { return module.cds->FieldByName(name); }

  FactorServer server{3};
  FactorModule module{server};
  TFormPtr<TForm> form;
  TDataSource* ds = nullptr;
  TDBEdit* edit = nullptr;
  TDBComboBox* combo = nullptr;
  TTestEdit* other = nullptr;
};

TEST_F(DBControlsTest, AnEditShowsItsFieldAndWritesTypedTextOnLeaving) {
  EXPECT_EQ(edit->Text(), "Factor 0");
  EXPECT_EQ(edit->MaxLength(), 20);
  form->SetActiveControl(edit);
  edit->SelectAll();
  form->TypeText("Renamed");
  EXPECT_EQ(module.cds->State(), dsEdit);
  EXPECT_EQ(Field("MF002")->AsString(), "Factor 0");  // not before leaving
  form->SetActiveControl(other);
  EXPECT_EQ(Field("MF002")->AsString(), "Renamed");
  module.cds->Post();
  module.cds->Next();
  EXPECT_EQ(edit->Text(), "Factor 1");
}

TEST_F(DBControlsTest, AnEditShowsTheDisplayTextWhileBrowsingAndTheEditTextWhileEditing) {
  auto* score = Make<TDBEdit>(form.get(), "edScore", form.get());
  score->DataLink().SetDataSource(ds);
  score->DataLink().SetDataField("MF005");
  auto* field = static_cast<TNumericField*>(Field("MF005"));
  field->SetDisplayFormat("0.00");
  field->SetEditFormat("0.0");
  module.cds->Next();
  EXPECT_EQ(score->Text(), "1.00");
  module.cds->Edit();
  EXPECT_EQ(score->Text(), "1.0");
  // The field's mask comes with it.
  Field("MF001")->SetEditMask("L00000;1;_");
  edit->DataLink().SetDataField("MF001");
  EXPECT_EQ(edit->EditMask(), "L00000;1;_");
  EXPECT_EQ(edit->EditText(), "F00001");
}

TEST_F(DBControlsTest, ARefusedWriteKeepsTheFocusAndTheTypedText) {
  Field("MF002")->OnValidate = [](TField* field) {
    if (field->AsString() == "no") DatabaseError("Not a name");
  };
  form->SetActiveControl(edit);
  edit->SelectAll();
  form->TypeText("no");
  EXPECT_THROW(form->SetActiveControl(other), EDatabaseError);
  EXPECT_EQ(form->ActiveControl(), edit);
  EXPECT_EQ(edit->Text(), "no");
  EXPECT_EQ(Field("MF002")->AsString(), "Factor 0");
  // Escape puts the field's value back, and leaving then writes nothing.
  form->PressKey(VK_ESCAPE);
  EXPECT_EQ(edit->Text(), "Factor 0");
  form->SetActiveControl(other);
  EXPECT_EQ(form->ActiveControl(), other);
}

TEST_F(DBControlsTest, AFieldNameThatNamesNoFieldShowsAndWritesNothing) {
  edit->DataLink().SetDataField("NOSUCH");
  EXPECT_EQ(edit->Text(), "");
  form->SetActiveControl(edit);
  form->TypeText("typed");
  EXPECT_EQ(edit->Text(), "");  // refused: nothing to edit
  EXPECT_EQ(module.cds->State(), dsBrowse);
  form->SetActiveControl(other);
  EXPECT_EQ(form->ActiveControl(), other);
}

TEST_F(DBControlsTest, AComboBoxShowsDisplayPartsAndWritesValueParts) {
  EXPECT_EQ(combo->Items()[1], "Interview");
  EXPECT_EQ(combo->ItemIndex(), 0);  // row 0 is category "1"
  module.cds->Next();
  EXPECT_EQ(combo->ItemIndex(), 1);
  form->SetActiveControl(combo);
  combo->SelectItem(0);
  EXPECT_EQ(module.cds->State(), dsEdit);
  form->SetActiveControl(other);
  EXPECT_EQ(Field("MF004")->AsString(), "1");
  EXPECT_EQ(GetPropText(*combo, "Items"), "Written\t1\r\nInterview\t2\r\n");
}

TEST_F(DBControlsTest, TheClearKeyClearsTheField) {
  combo->SetClearKey(ShortCut(VK_DELETE, {ssCtrl}));
  form->SetActiveControl(combo);
  form->PressKey(VK_DELETE, {ssCtrl});
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_TRUE(Field("MF004")->IsNull());
  // A value that is no item selects nothing; with an edit part it shows.
  module.cds->Cancel();
  combo->SetStyle(csDropDown);
  module.cds->Edit();
  Field("MF004")->SetAsString("9");
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->TControl::Text(), "9");
}

}  // namespace
}  // namespace pellor::test
