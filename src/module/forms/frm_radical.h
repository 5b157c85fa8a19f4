// TfrmRadical: the root of every program window.
//
// It owns the program's broker and holds the program's data module (made by
// the program form before the inherited creation runs), answers the
// controller through IProgramForm, the broker through IBrokerForm and the
// data modules through IDataForm, and carries the start protocol: session,
// services, server connection, rights, conversion, caption.
#ifndef PEVF_FORMS_FRM_RADICAL_H_
#define PEVF_FORMS_FRM_RADICAL_H_

#include <string>

#include "module/data/data_form.h"
#include "module/data/dm_base.h"
#include "module/entry/program_form_protocol.h"
#include "module/forms/kv_form.h"
#include "module/forms/permissions.h"
#include "module/session/broker_form.h"
#include "module/session/brokers.h"

namespace pevf {

// The program code of a module file: its name without directory, cut after
// the last digit before the first "." and upper-cased ("libPEVF07C.so" and
// "PEVF07C.dll" give "PEVF07"). The "lib" prefix of a shared library is not
// part of the code. Empty when no digit comes before the ".".
std::string ProgramCodeOf(const std::string& moduleFileName);

// The help topic of a program code (F1): empty when its fourth character
// names no help kind.
std::string HelpTopicOf(const std::string& programCode);

// The help result of a topic for the control in use: its help context
// number when it has one; else, for a field whose name has a digit as third
// character, topic + "1" (an editor) or "2" (a grid) + the name from its
// third character on; else topic + "0000".
std::string HelpResultOf(const std::string& topic, int helpContext, const std::string& fieldName, bool onGrid);

// Whether a module runs under the host, from the module file name and the
// running executable's name.
bool RunsUnderHost(const std::string& moduleFileName, const std::string& executableName);

class TfrmRadical : public TKVForm, public TProgramFormState, public IBrokerForm, public IDataForm {
  PELLOR_CLASS(TfrmRadical);

 public:
  explicit TfrmRadical(pellor::TComponent* owner);
  ~TfrmRadical() override;

  // The executable name RunningUnderHost looks at instead of the running
  // one; empty restores the running one. A test program is no host, and
  // would otherwise start every form it makes stand-alone.
  static void SetExecutableName(std::string name);

  TBrokers* Brokers() const { return brokers_; }
  TdmBase* DataModule() const { return dataModule_; }
  const TPermissionSet& PermissionSet() const { return permissions_; }
  bool Has(int element) const { return element >= 0 && element < 64 && permissions_.test(element); }
  const std::string& GroupList() const { return groupList_; }
  const std::string& ExtraPermissions() const { return extraPermissions_; }
  int DateKind() const { return dateKind_; }
  int SqlType() const { return sqlType_; }
  std::string ProgramCode() const { return ProgramCodeOf(moduleFileName_); }
  bool CloseOnPaint() const { return closeOnPaint_; }

  // ---- the operations descendants extend, in their order ----
  virtual void LookupF2(uint16_t& key, pellor::TWinControl* control);
  virtual void LookupF3(uint16_t& key, pellor::TWinControl* control);
  virtual void LookupF4(uint16_t& key, pellor::TWinControl* control);
  virtual void LookupF11(uint16_t& key, pellor::TWinControl* control);
  virtual void AfterShow() {}
  virtual void BeforeStart() {}
  virtual void SetupControls() {}
  virtual void LoadPermissions();
  virtual void InitializeSettings();
  virtual int RunProgram(const std::string& programCode, const pellor::Variant& argument);
  virtual std::string LookupProgramName(const std::string& programCode);
  virtual void LoadFieldSettings() {}
  virtual void SetupUserFields() {}
  bool Start(const pellor::Variant& params) override;
  virtual void UpdateCommands() {}
  // The help result for `topic` (F1), from the active control.
  virtual std::string HelpTopic(const std::string& topic);
  // F1: asks the work centre for the program's help; nothing for a program
  // code that names no help.
  void ShowHelp();

  // Puts the broker's common phrase for the field's text into the field.
  void PhraseLookup(pellor::TField& field);
  // Packs the visible buttons of a tool bar from the left.
  static void LayoutToolbar(pellor::TWinControl& toolbar);
  pellor::Variant UIConvert(const pellor::Variant& value) const { return KvConverter()->UIConvert(value); }
  pellor::Variant DBToUI(const pellor::Variant& value) const { return KvConverter()->DBToUI(value); }
  pellor::Variant UIRevert(const pellor::Variant& value) const { return KvConverter()->UIRevert(value); }
  std::string Text(const char* designed) const;

  // ---- IProgramForm ----
  void RefreshCommandStates() override { UpdateCommands(); }
  void SetModuleFileName(const std::string& fileName) override { moduleFileName_ = fileName; }
  std::string HostText() const override { return ""; }
  void SetWorkCenter(const pellor::Variant& workCenter) override;
  TProgramInfo ProgramInfo() const override;
  bool Visible() const override { return TForm::Visible(); }
  void SetVisible(bool visible) override { TForm::SetVisible(visible); }
  void RestoreIfMinimized() override;
  void BringToFront() override { TForm::BringToFront(); }
  pellor::WindowHandle Handle() override { return TForm::Handle(); }
  int ShowModal() override;
  bool ModalShowing() const override { return TForm::ModalShowing(); }
  void Close() override { TForm::Close(); }
  void Free() override;
  bool Destroying() const override { return destroying_; }
  int ModalResult() const override { return TForm::ModalResult(); }
  void SetModalResult(int result) override { TForm::SetModalResult(result); }
  std::string ModalWindowName() const override { return TForm::ModalWindowName(); }
  bool ModalWindowIs(std::string_view key) const override { return TForm::ModalWindowIs(key); }
  bool ConfirmModalEnd() override { return TForm::ConfirmModalEnd(); }

  // ---- IBrokerForm ----
  std::string Caption() const override { return TForm::Caption(); }
  int DisplayConversionMode() const override { return KvConverter()->UIConvertKind(); }
  std::string UICodePage() const override { return KvConverter()->UICodePage(); }
  std::string SystemCodePage() const override { return KvConverter()->SystemCodePage(); }
  pellor::WindowHandle WindowHandle() override { return TForm::Handle(); }
  bool HasPermission(int element) const override { return Has(element); }
  TLookupPhase LookupPhase() const override { return lookupPhase_; }
  void SetLookupOpenParam(const pellor::Variant& request) override { lookupOpenParam_ = request; }
  pellor::Variant LookupResult() const override { return lookupResult_; }

  // ---- IDataForm (the parts the root answers) ----
  // The data modules read the same start data the host set.
  pellor::Variant StartData() const override { return startData_; }
  TRecordState RecordState() const override { return recordState_; }
  bool CheckRequiredFields() override { return true; }
  void RecordChanged() override {}
  bool GridRowSelected() const override { return false; }
  void GridUnselectAll() override {}
  bool TitleSortAllowed() const override { return true; }
  bool GridComboItems(std::string_view, std::vector<std::string>&) const override { return false; }
  std::vector<std::pair<std::string, std::string>> SettingsDefaultTexts() const override { return {}; }
  const TUDFFields* UdfDefaultDefinitions() override { return nullptr; }
  bool StartTextPending() const override { return false; }
  const TCodeConverter* Converter() const override { return KvConverter(); }
  std::string LanguageText(std::string_view className, std::string_view key,
                           std::string_view text) const override {
    return TranslateText(std::string(className), std::string(key), std::string(text), false);
  }
  int ShowMessageDialog(const std::string& text, pellor::DialogKind kind, const std::vector<int>& buttons) override {
    return TKVForm::ShowMessageDialog(text, kind, buttons);
  }

 protected:
  void FormCreate() override;
  // Sets the data module the program form made; the form owns it.
  void SetDataModule(TdmBase* dataModule) { dataModule_ = dataModule; }
  // Handlers the window events run; descendants extend them.
  virtual void FormShow();
  virtual void FormClose(TCloseAction& action);
  virtual bool FormCloseQuery() { return true; }
  virtual void FormKeyDown(uint16_t& key, pellor::TShiftState shift);
  virtual void FormKeyPress(char& key);
  // Focuses a control a look-up key or message names, unless it sits on a grid.
  void FocusLookupControl(pellor::TWinControl* control);
  void ParsePermissions(const std::string& powerData, const std::string& groupList, const std::string& extra);

  TRecordState recordState_ = TRecordState::kBrowse;
  TPermissionSet permissions_;
  bool closeOnPaint_ = false;
  TLookupPhase lookupPhase_ = TLookupPhase::kNone;

 private:
  TBrokers* brokers_ = nullptr;
  TdmBase* dataModule_ = nullptr;
  int dateKind_ = 1;
  std::string dateSeparator_;
  int sqlType_ = 0;
  std::string groupList_;
  std::string extraPermissions_;
  std::string moduleFileName_;
  pellor::Variant startExtra_;
  std::string programAlias_;
  pellor::Variant workCenter_;
  pellor::Variant lookupOpenParam_;
  pellor::Variant lookupResult_;
  bool destroying_ = false;
};

}  // namespace pevf

#endif  // PEVF_FORMS_FRM_RADICAL_H_
