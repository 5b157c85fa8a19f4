// libGRIDPRGC.so: a program module for the host's tests of the module's
// grid, page control and check list. Built like a real program module (the
// module framework's controller, GetController its only export), its form
// holds the controls bound to cdsMain, which reads HRSMF through the real
// application server ("ZEVUD01E.Class1" in tamlo's own process for a site on
// 127.0.0.1), so that a script meets them as a user of a program would.
//
// The form: gdHead (a TFDBGrid over cdsMain, packets of 5 rows, ten rows in
// view, MF004 as a check box "1;2", MF005 in the currency style,
// multi-selection), btnSave (ApplyUpdates; lblSaved tells the errors),
// pgHead (a TExtPageControl whose second tab is hidden), ListBox1 (a
// TFCheckListBox of field names), and lblEvent, where the controls' events
// (check, title click, pointer) land for a script to read.
#include <string>

#include "host_support/program_support.h"
#include "module/controls/ext_page_control.h"
#include "module/controls/fcheck_list_box.h"
#include "module/controls/fdb_grid.h"
#include "module/entry/mt_controller.h"
#include "platform/db/client_dataset.h"
#include "platform/db/data_source.h"
#include "platform/db/socket_connection.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/forms.h"
#include "platform/ui/stdctrls.h"

namespace {

template <class T>
T* Place(pellor::TComponent* owner, pellor::TWinControl* parent, const char* name, int left, int top, int width,
         int height) {
  T* control = pellor::TComponent::Create<T>(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

class TfrmGridProgram : public pevf::testing::TTestProgramForm {
  PELLOR_CLASS(TfrmGridProgram);

 public:
  explicit TfrmGridProgram(pellor::TComponent* owner) : TTestProgramForm(owner, CloseStart::kFree) {
    SetName("frmGridProgram");
    BuildControls();
  }

  static pevf::IProgramForm* Create() { return pellor::TCustomForm::CreateStandalone<TfrmGridProgram>(); }

  bool Start(const pellor::Variant& params) override {
    if (!TakeSession(params)) return false;
    info_.programID = "GRIDPRG";
    info_.programName = "Grid test program";
    return true;
  }


 private:
  void BuildControls() {
    SetBounds(0, 0, 800, 600);
    SetCaption(pellor::Cp936("网格测试"));
    const pevf::testing::TSiteMainData data = pevf::testing::CreateSiteMainData(this);
    connection_ = data.connection;
    cdsMain_ = data.cdsMain;
    cdsMain_->SetPacketRecords(5);
    auto* dsMain = data.dsMain;

    lblEvent_ = Place<pellor::TLabel>(this, this, "lblEvent", 8, 8, 400, 20);
    auto* save = Place<pellor::TButton>(this, this, "btnSave", 420, 8, 80, 24);
    save->SetCaption(pellor::Cp936("保存"));
    save->OnClick = [this](pellor::TObject*) {
      lblSaved_->SetCaption("errors " + std::to_string(cdsMain_->ApplyUpdates(0)));
    };
    lblSaved_ = Place<pellor::TLabel>(this, this, "lblSaved", 510, 8, 200, 20);

    grid_ = Place<pevf::TFDBGrid>(this, this, "gdHead", 8, 40, 500, 11 * 25);
    grid_->SetSelected(pevf::testing::Cp936Lines({"MF001\t6\t编号", "MF002\t12\t名称", "MF004\t4\t类别", "MF005\t8\t及格分"}));
    grid_->SetControlType(pevf::testing::Cp936Lines({"MF004;CheckBox;1;2"}));
    grid_->SetDBOptions(grid_->DBOptions() + pellor::TDBGridOptions{pellor::dgMultiSelect});
    grid_->SetTitleButtons(true);
    grid_->CHNCurrencyFields().SetEnabled(true);
    grid_->CHNCurrencyFields().SetCurrencyNames("MF005=0");
    grid_->SetDataSource(dsMain);
    grid_->OnTitleButtonClick = [this](pellor::TObject*, const std::string& field) { Show("title " + field); };
    grid_->OnMouseMove = [this](pellor::TObject*, pellor::TShiftState shift, int x, int y) {
      Show("move " + std::to_string(x) + "," + std::to_string(y) + (shift.Contains(pellor::ssLeft) ? " pressed" : ""));
    };
    grid_->OnCalcCellColors = [](pellor::TObject*, pellor::TField* field, pellor::TGridDrawState, bool,
                                 pellor::TFont& font, pellor::TBrush&) {
      if (field->FieldName() == "MF002" && field->DataSet()->FieldByName("MF005")->AsFloat() >= 75) {
        font.SetColor(pellor::clRed);
      }
    };

    auto* pages = Place<pevf::TExtPageControl>(this, this, "pgHead", 8, 330, 500, 200);
    for (const char* caption : {"明细", "隐藏", "浏览"}) {
      auto* sheet = pellor::TComponent::Create<pellor::TTabSheet>(this);
      sheet->SetCaption(pellor::Cp936(caption));
      sheet->SetPageControl(pages);
    }
    pages->Pages(0)->SetName("tbsHead1");
    pages->Pages(1)->SetName("tbsHidden");
    pages->Pages(2)->SetName("tbsBrowse");
    pages->Pages(1)->SetTabVisible(false);
    pages->SetActivePage(pages->Pages(0));

    auto* fields = Place<pevf::TFCheckListBox>(this, this, "ListBox1", 520, 40, 200, 150);
    fields->SetItems(pevf::testing::Cp936Lines({"MF001", "MF002", "MF004", "MF005"}));
    fields->OnCheck = [this, fields](pellor::TObject*, int index) {
      Show("check " + fields->Items()[index] + (fields->ItemChecked(index) ? " on" : " off"));
    };
  }

  // Connects as the evaluation-factor program would and asks for every
  // factor of the company, by number and category.
  void FormShowing() override { OpenData(); }

  void OpenData() {
    try {
      pellor::Variant server = connection_->GetServer();
      pellor::VarArgs connect{pellor::Variant::ArrayOf({"PEVF07", info_.userID, info_.companyID, "", true, "N"})};
      pellor::DispatchInvoke(server, "Connect", connect);
      cdsMain_->DataRequest(pellor::Variant::ArrayOf({"1 = 1", "MF001, MF004"}));
      cdsMain_->Open();
    } catch (const std::exception& error) {
      Show(std::string("open failed: ") + error.what());
    }
  }

  void Show(const std::string& text) { lblEvent_->SetCaption(text); }

  pellor::TSocketConnection* connection_ = nullptr;
  pellor::TClientDataSet* cdsMain_ = nullptr;
  pevf::TFDBGrid* grid_ = nullptr;
  pellor::TLabel* lblEvent_ = nullptr;
  pellor::TLabel* lblSaved_ = nullptr;
};

PELLOR_DEFINE_CLASS(TfrmGridProgram, pellor::TForm);

struct RegisterFormClass {
  RegisterFormClass() { pevf::frmRadicalClass = &TfrmGridProgram::Create; }
} registerFormClass;

}  // namespace
