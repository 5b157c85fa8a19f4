// libEDITPRGC.so: a program module for the host's tests of the record
// forms' controls. Built like a real program module (the module framework's
// controller, GetController as its only export), its form holds the
// labelled editors, the look-up buttons, the attached label, the check box,
// the radio groups and the select panel, bound to "cdsMain" on HRSMF
// through the real application server of the site ("ZEVUD01E.Class1" at
// 127.0.0.1, in tamlo's own process), opened on factor A01.
//
// What a script reads back lands in labels: lblLookup names the sender of
// every look-up request (message 1034) the form receives, lblSaved what
// saving sent, lblChoice the plain radio group's choice, lblServer a
// failure to reach the server.
#include <string>

#include "host_support/program_support.h"
#include "module/controls/check_boxes.h"
#include "module/controls/control_messages.h"
#include "module/controls/db_label.h"
#include "module/controls/glyph_buttons.h"
#include "module/controls/kvc_edit.h"
#include "module/controls/radio_groups.h"
#include "module/controls/select_panel.h"
#include "module/entry/mt_controller.h"
#include "platform/db/client_dataset.h"
#include "platform/db/data_source.h"
#include "platform/db/socket_connection.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

namespace {

class TfrmEditors : public pevf::testing::TTestProgramForm {
  PELLOR_CLASS(TfrmEditors);

 public:
  explicit TfrmEditors(pellor::TComponent* owner) : TTestProgramForm(owner, CloseStart::kFree) {
    SetName("frmEditors");
    SetCaption(pellor::Cp936("控件测试"));
    SetBounds(0, 0, 800, 600);
    BuildData();
    BuildControls();
  }

  static pevf::IProgramForm* Create() { return pellor::TCustomForm::CreateStandalone<TfrmEditors>(); }

  // ---- The data: cdsMain on pvdMain through the site's server --------------------

  void BuildData() {
    const pevf::testing::TSiteMainData data = pevf::testing::CreateSiteMainData(this);
    connection_ = data.connection;
    cdsMain_ = data.cdsMain;
    dsMain_ = data.dsMain;
  }

  void FormShowing() override { OpenFactor(); }

  void OpenFactor() {
    if (cdsMain_->Active()) return;
    try {
      connection_->Open();
      pellor::VarArgs connect{pellor::Variant::ArrayOf({"PEVF07", info_.userID, info_.companyID, "", true, "N"})};
      const int answer = pellor::DispatchInvoke(connection_->AppServer(), "Connect", connect).AsInteger();
      if (answer != 0) throw pellor::Exception("connect " + std::to_string(answer));
      cdsMain_->DataRequest(pellor::Variant::ArrayOf({"MF001 = 'A01'", "MF001"}));
      cdsMain_->Open();
      // The attached label reads its field's label once the fields are there.
      if (auto* attached = dynamic_cast<pevf::TDBLabel*>(FindComponent("lblStandard"))) attached->RefreshCaption();
    } catch (const std::exception& error) {
      lblServer_->SetCaption(error.what());
    }
  }

  void Save() {
    if (cdsMain_->State() == pellor::dsEdit || cdsMain_->State() == pellor::dsInsert) cdsMain_->Post();
    const int errors = cdsMain_->ApplyUpdates(0);
    lblSaved_->SetCaption("saved, " + std::to_string(errors) + " refused");
  }

  // ---- The controls ----------------------------------------------------------------

  template <class T>
  T* Place(const char* name, int left, int top, int width, int height) {
    T* control = pellor::TComponent::Create<T>(this);
    control->SetName(name);
    control->SetParent(this);
    control->SetBounds(left, top, width, height);
    return control;
  }

  template <class T>
  T* PlaceOnField(const char* name, const char* field, int top) {
    T* control = Place<T>(name, 100, top, 160, 21);
    control->DataLink().SetDataSource(dsMain_);
    control->DataLink().SetDataField(field);
    return control;
  }

  void BuildControls() {
    auto* number = PlaceOnField<pevf::TKvBtnDBEdit>("edNumber", "MF001", 8);
    number->SetCaption(pellor::Cp936("编号"));
    auto* name = PlaceOnField<pevf::TKvDBEdit>("edName", "MF002", 40);
    name->SetCaption(pellor::Cp936("名称"));
    auto* standard = PlaceOnField<pevf::TKvDBEdit>("edStandard", "MF006", 72);
    standard->SetCaption(pellor::Cp936("评分标准"));
    standard->SetLabelPosition(pevf::lpAbove);
    auto* attached = Place<pevf::TDBLabel>("lblStandard", 0, 0, 60, 13);
    attached->SetFocusControl(name);
    auto* f2 = Place<pevf::TF2Button>("btnStandard", 0, 0, 21, 21);
    f2->SetF2Control(standard);
    auto* kind = PlaceOnField<pevf::TKvDBComboBox>("cboKind", "MF004", 104);
    kind->SetStyle(pellor::csDropDownList);
    kind->SetItemLines(pevf::testing::Cp936Lines({"笔试\t1", "面试\t2"}));
    kind->SetCaption(pellor::Cp936("类别"));

    auto* dept = PlaceOnField<pevf::TFDbCheckBox>("chkDept", "UDF02", 136);
    dept->SetAutoCaption(false);
    dept->SetCaption(pellor::Cp936("需要部门"));
    auto* level = PlaceOnField<pevf::TKvDBRadioGroup>("rgLevel", "UDF03", 168);
    level->SetBounds(100, 168, 200, 80);
    level->SetItems(pevf::testing::Cp936Lines({"初级", "中级", "高级"}));
    level->SetValues(pevf::testing::Cp936Lines({"J", "M", "S"}));

    auto* sizes = Place<pevf::TKvRadioGroup>("rgSize", 320, 168, 200, 80);
    sizes->SetItems(pevf::testing::Cp936Lines({"小", "中", "大"}));
    sizes->SetColumns(3);
    sizes->OnClick = [this, sizes](pellor::TObject*) {
      lblChoice_->SetCaption("size " + sizes->Items()[sizes->ItemIndex()]);
    };

    auto* range = Place<pevf::TSelectPanel>("spScore", 100, 260, 353, 45);
    range->SetValueType(pevf::vt_Number);

    auto* save = Place<pellor::TButton>("btnSave", 100, 320, 80, 24);
    save->SetCaption(pellor::Cp936("保存"));
    save->OnClick = [this](pellor::TObject*) { Save(); };
    Place<pellor::TEdit>("edOther", 200, 320, 80, 24);

    lblLookup_ = Place<pellor::TLabel>("lblLookup", 100, 360, 200, 17);
    lblSaved_ = Place<pellor::TLabel>("lblSaved", 100, 380, 200, 17);
    lblChoice_ = Place<pellor::TLabel>("lblChoice", 100, 400, 200, 17);
    lblServer_ = Place<pellor::TLabel>("lblServer", 100, 420, 200, 17);
    // The look-up requests of the controls, as a program form answers them.
    SetMessageHandler(pevf::LookupRequestMessage, [this](pellor::TMessage& message) {
      pellor::TComponent* sender = pellor::ParamToComponent(message.lParam);
      lookups_ += (lookups_.empty() ? "" : ", ") + std::string(sender != nullptr ? sender->Name() : "?");
      lblLookup_->SetCaption("1034 " + lookups_);
    });
  }

  // ---- The program protocol ----------------------------------------------------------

  bool Start(const pellor::Variant& params) override {
    if (!TakeSession(params)) return false;
    info_.programID = "EDITPRG";
    info_.programName = "Controls test program";
    return true;
  }

 private:
  pellor::TSocketConnection* connection_ = nullptr;
  pellor::TClientDataSet* cdsMain_ = nullptr;
  pellor::TDataSource* dsMain_ = nullptr;
  pellor::TLabel* lblLookup_ = nullptr;
  pellor::TLabel* lblSaved_ = nullptr;
  pellor::TLabel* lblChoice_ = nullptr;
  pellor::TLabel* lblServer_ = nullptr;
  std::string lookups_;
};

PELLOR_DEFINE_CLASS(TfrmEditors, pellor::TForm);

struct RegisterFormClass {
  RegisterFormClass() { pevf::frmRadicalClass = &TfrmEditors::Create; }
} registerFormClass;

}  // namespace
