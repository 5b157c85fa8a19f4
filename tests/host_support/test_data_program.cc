// libTESTDMC.so: a program module for the host's tests of the data layer.
// Its form owns what a program form of the framework owns — a real broker,
// a real code-page converter and a single-table data module over HRSMF with
// the table's fields in its template — and shows the main dataset in a
// string grid, so a script can query, add and read back factors as a user
// does, in the interface code page of the client profile.
//
// Controls: edCondition and btnQuery (the query's condition; "All" for every
// row), gdHead (number and name of each row), lblRows ("rows N of TOTAL"),
// edNumber, edCategory, edName and btnAdd (a new factor, saved at once),
// lblSaved ("saved" or "not saved").
#include <string>

#include "host_support/program_support.h"
#include "module/data/data_form.h"
#include "module/data/dm_single.h"
#include "module/entry/mt_controller.h"
#include "module/language/code_converter.h"
#include "module/session/brokers.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"
#include "platform/ui/stdctrls.h"

namespace {

using pellor::Variant;

template <class T>
T* Place(pellor::TComponent* owner, pellor::TWinControl* parent, const char* name, int left, int top) {
  T* control = pellor::TComponent::Create<T>(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(left, top, 200, 24);
  return control;
}

// HRSMF's columns as the evaluation-factor program's template declares them.
void AddFactorFields(pevf::TdmSingle& dm) {
  struct Column {
    std::string name;
    pellor::TFieldType type;
    int size;
  };
  std::vector<Column> columns = {
      {"MF001", pellor::ftString, 6},        {"MF002", pellor::ftString, 20},    {"MF004", pellor::ftString, 1},
      {"MF005", pellor::ftFloat, 0},         {"MF006", pellor::ftString, 255},   {"MF003", pellor::ftString, 255},
      {"COMPANY", pellor::ftString, 10},     {"CREATOR", pellor::ftString, 10},  {"USR_GROUP", pellor::ftString, 10},
      {"CREATE_DATE", pellor::ftString, 17}, {"MODIFIER", pellor::ftString, 10}, {"MODI_DATE", pellor::ftString, 17},
      {"FLAG", pellor::ftFloat, 0}};
  for (int i = 1; i <= 12; ++i)
    columns.push_back({(i < 10 ? "UDF0" : "UDF") + std::to_string(i), pellor::ftString, 255});
  for (int i = 51; i <= 62; ++i) columns.push_back({"UDF" + std::to_string(i), pellor::ftFloat, 0});
  for (const Column& column : columns) {
    pellor::TField* field = pellor::CreateFieldOfType(column.type, dm);
    field->SetName("cdsMain" + column.name);
    field->SetFieldName(column.name);
    if (column.size > 0) field->SetSize(column.size);
    field->SetDataSet(dm.cdsMain());
  }
  dm.cdsMain()->SetProviderName("pvdMain");
}

class TfrmTestData : public pevf::testing::TTestProgramForm, public pevf::IBrokerForm, public pevf::IDataForm {
  PELLOR_CLASS(TfrmTestData);

 public:
  explicit TfrmTestData(pellor::TComponent* owner) : TTestProgramForm(owner, CloseStart::kPlatformAction) {
    SetName("frmTestData");
    SetCaption(pellor::Cp936("评价因素"));
    SetBounds(0, 0, 640, 480);
    converter_ = pellor::TComponent::Create<pevf::TCodeConverter>(this);
    converter_->SetName("KvConverter");
    broker_ = pellor::TComponent::Create<pevf::TBrokers>(this, this);
    dm_ = pellor::TComponent::Create<pevf::TdmSingle>(this, this);
    AddFactorFields(*dm_);
    dm_->SetBrokers(broker_);
    BuildControls();
  }

  static pevf::IProgramForm* Create() { return pellor::TCustomForm::CreateStandalone<TfrmTestData>(); }

  // The form root's start: the session, the services, the server, then the
  // form in the interface's code page.
  bool Start(const Variant& params) override {
    if (!TakeSession(params)) return false;
    info_.programID = "PEVF07";
    broker_->SetUserID(info_.userID);
    broker_->SetCompanyID(info_.companyID);
    broker_->SetDatabaseName(pellor::VarToStr(params[2]));
    broker_->SetProgramID("PEVF07");
    broker_->SetWorkCenter(workCenter_);
    if (!broker_->ConnectServices() || !broker_->LoadSysParams()) return false;
    info_.programName = broker_->GetProgramName();
    dm_->SetDateKind(pellor::StrToIntDef(broker_->GetSysParam("SYS001"), 1));
    dm_->SetDateSeparator(broker_->GetSysParam("SYS002"));
    if (!dm_->ConnectAppServer()) return false;
    broker_->SetUserGroup(broker_->ServerSettings().Values("USER_GROUP"));
    converter_->ConvertForm(*this, false, true);
    dm_->ConvertDisplayTexts();
    return true;
  }

  // ---- IBrokerForm ----
  std::string Caption() const override { return TForm::Caption(); }
  int DisplayConversionMode() const override { return converter_->UIConvertKind(); }
  std::string UICodePage() const override { return converter_->UICodePage(); }
  std::string SystemCodePage() const override { return converter_->SystemCodePage(); }
  pellor::WindowHandle WindowHandle() override { return TForm::Handle(); }
  bool HasPermission(int) const override { return false; }
  pevf::TLookupPhase LookupPhase() const override { return pevf::TLookupPhase::kNone; }
  void SetLookupOpenParam(const Variant&) override {}
  Variant LookupResult() const override { return Variant(); }

  // ---- IDataForm ----
  pevf::TRecordState RecordState() const override { return state_; }
  bool CheckRequiredFields() override { return true; }
  void RecordChanged() override {}
  bool GridRowSelected() const override { return false; }
  void GridUnselectAll() override {}
  bool TitleSortAllowed() const override { return true; }
  bool GridComboItems(std::string_view, std::vector<std::string>&) const override { return false; }
  Variant StartData() const override { return startData_; }
  std::vector<std::pair<std::string, std::string>> SettingsDefaultTexts() const override { return {}; }
  const pevf::TUDFFields* UdfDefaultDefinitions() override { return nullptr; }
  bool StartTextPending() const override { return false; }
  const pevf::TCodeConverter* Converter() const override { return converter_; }
  std::string LanguageText(std::string_view, std::string_view, std::string_view text) const override {
    return std::string(text);
  }
  int ShowMessageDialog(const std::string& text, pellor::DialogKind kind, const std::vector<int>& buttons) override {
    return converter_->ShowConvertedMessage(text, kind, buttons);
  }


 private:
  void BuildControls() {
    edCondition_ = Place<pellor::TEdit>(this, this, "edCondition", 8, 8);
    auto* query = Place<pellor::TButton>(this, this, "btnQuery", 216, 8);
    query->SetCaption(pellor::Cp936("查询"));
    query->OnClick = [this](pellor::TObject*) { Query(); };
    lblRows_ = Place<pellor::TLabel>(this, this, "lblRows", 424, 8);
    grid_ = Place<pellor::TStringGrid>(this, this, "gdHead", 8, 40);
    grid_->SetBounds(8, 40, 600, 240);
    grid_->SetColCount(3);
    grid_->SetRowCount(2);
    edNumber_ = Place<pellor::TEdit>(this, this, "edNumber", 8, 296);
    edCategory_ = Place<pellor::TEdit>(this, this, "edCategory", 8, 328);
    edName_ = Place<pellor::TEdit>(this, this, "edName", 8, 360);
    auto* add = Place<pellor::TButton>(this, this, "btnAdd", 216, 360);
    add->SetCaption(pellor::Cp936("新增"));
    add->OnClick = [this](pellor::TObject*) { Add(); };
    lblSaved_ = Place<pellor::TLabel>(this, this, "lblSaved", 424, 360);
  }

  std::string ToDatabase(const std::string& text) const { return pellor::VarToStr(converter_->UIToDB(Variant(text))); }

  void Query() {
    dm_->Requery(*dm_->cdsMain(), ToDatabase(edCondition_->Text()), "MF004,MF001");
    dm_->FetchAllRows(*dm_->cdsMain());
    ShowRows();
  }

  // Each row's number and name as the grid shows them: through the fields'
  // display texts, which the converter gave the interface's code page.
  void ShowRows() {
    pellor::TClientDataSet& main = *dm_->cdsMain();
    grid_->SetRowCount(std::max(2, main.RecordCount() + 1));
    int row = 1;
    for (main.First(); !main.Eof(); main.Next(), ++row) {
      grid_->SetCells(0, row, main.FieldByName("MF004")->DisplayText());
      grid_->SetCells(1, row, main.FieldByName("MF001")->DisplayText());
      grid_->SetCells(2, row, main.FieldByName("MF002")->DisplayText());
    }
    lblRows_->SetCaption("rows " + std::to_string(main.RecordCount()) + " of " + std::to_string(dm_->RecordTotal()));
  }

  void Add() {
    pellor::TClientDataSet& main = *dm_->cdsMain();
    state_ = pevf::TRecordState::kInsert;
    bool saved = false;
    try {
      main.Append();
      main.FieldByName("MF001")->SetText(edNumber_->Text());
      main.FieldByName("MF004")->SetText(edCategory_->Text());
      main.FieldByName("MF002")->SetText(edName_->Text());
      saved = dm_->ApplyChanges(main);
    } catch (...) {
      state_ = pevf::TRecordState::kBrowse;
      throw;
    }
    state_ = pevf::TRecordState::kBrowse;
    lblSaved_->SetCaption(saved ? "saved" : "not saved");
    ShowRows();
  }

  pevf::TCodeConverter* converter_;
  pevf::TBrokers* broker_;
  pevf::TdmSingle* dm_;
  pevf::TRecordState state_ = pevf::TRecordState::kBrowse;
  pellor::TEdit* edCondition_ = nullptr;
  pellor::TLabel* lblRows_ = nullptr;
  pellor::TStringGrid* grid_ = nullptr;
  pellor::TEdit* edNumber_ = nullptr;
  pellor::TEdit* edCategory_ = nullptr;
  pellor::TEdit* edName_ = nullptr;
  pellor::TLabel* lblSaved_ = nullptr;
};

PELLOR_DEFINE_CLASS(TfrmTestData, pellor::TForm);

struct RegisterFormClass {
  RegisterFormClass() { pevf::frmRadicalClass = &TfrmTestData::Create; }
} registerFormClass;

}  // namespace
