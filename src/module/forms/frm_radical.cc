/*
 * Implements the root program window: free helpers derive a program code, a help topic and whether
 * the module runs under a host from file names, and the form wires window events, look-up keys and
 * look-up messages to virtual handlers that descendants extend. FormCreate makes the broker and,
 * for a stand-alone run, connects a work centre and calls Start itself. Start runs the fixed start
 * sequence: session data into the broker, services, BeforeStart, LoadPermissions, conversion and
 * languages, caption, then SetupControls. The shared closeOnPaint_ flag records a failed start, so
 * that showing or painting the window closes it instead of running it.
 */
#include "module/forms/frm_radical.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "module/controls/control_messages.h"
#include "platform/dispatch/class_factory.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "module/config/alert_log.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dbctrls.h"
#include "platform/ui/grids.h"
#include "platform/ui/toolbar.h"

namespace pevf {

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A function-local static, so the override set by SetExecutableName lives for the whole process;
// empty means the real executable is used.
std::string& ExecutableNameOverride() {
  static std::string name;
  return name;
}

// Reads the /proc/self/exe link; when that fails the error code absorbs the failure and the result
// is an empty name.
std::string RunningExecutable() {
  if (!ExecutableNameOverride().empty()) return ExecutableNameOverride();
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

}  // namespace

// Example: "libPEVF07C.so" loses "lib" to give "PEVF07C.so"; the dot is at 7, the walk back skips
// 'C' at 6 and stops on '7' at 5, so the result is "PEVF07".
std::string ProgramCodeOf(const std::string& moduleFileName) {
  std::string name = BaseName(moduleFileName);
  // A shared library carries the platform's "lib" before the program code.
  if (name.size() > 3 && name.compare(0, 3, "lib") == 0) name = name.substr(3);
  const size_t dot = name.find('.');
  // No dot, or a name that starts with the dot, has no characters to search and yields no code.
  if (dot == std::string::npos || dot == 0) return "";
  size_t position = dot - 1;
  // Walks back from the character before the dot; reaching the start without meeting a digit
  // yields an empty code.
  while (!std::isdigit(static_cast<unsigned char>(name[position]))) {
    if (position == 0) return "";
    --position;
  }
  return Upper(name.substr(0, position + 1));
}

// Example: "PEVI07" has 'I' as fourth character, giving prefix "1", then "1" because the kind is
// 'I', then the last two characters: "1107". Any kind other than I, Q, A or M gives no topic, so
// ShowHelp does nothing.
std::string HelpTopicOf(const std::string& programCode) {
  if (programCode.size() < 4) return "";
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(programCode[3])));
  std::string prefix;
  if (kind == 'I' || kind == 'Q') prefix = "1";
  if (kind == 'A') prefix = "6";
  if (kind == 'M') prefix = "8";
  if (prefix.empty()) return "";
  return prefix + (kind == 'I' ? "1" : "4") + programCode.substr(programCode.size() - 2);
}

std::string HelpResultOf(const std::string& topic, int helpContext, const std::string& fieldName, bool onGrid) {
  if (helpContext != 0) return std::to_string(helpContext);
  // Takes at most three characters from the third on; e.g. topic "1107", field "AB012X" on a grid
  // gives "1107" + "2" + "012" = "11072012".
  if (fieldName.size() >= 3 && std::isdigit(static_cast<unsigned char>(fieldName[2])))
    return topic + (onGrid ? "2" : "1") + fieldName.substr(2, 3);
  return topic + "0000";
}

bool RunsUnderHost(const std::string& moduleFileName, const std::string& executableName) {
  // A module file name decides alone: only a case-insensitive ".EXE" extension means stand-alone,
  // and a name without a dot counts as hosted.
  if (!moduleFileName.empty()) {
    const size_t dot = moduleFileName.find_last_of('.');
    return dot == std::string::npos || Upper(moduleFileName.substr(dot)) != ".EXE";
  }
  // With no module file name, the running executable's base name decides, compared without regard
  // to case.
  return Upper(BaseName(executableName)).find("TAMLO") != std::string::npos;
}

void TfrmRadical::SetExecutableName(std::string name) { ExecutableNameOverride() = std::move(name); }

TfrmRadical::TfrmRadical(pellor::TComponent* owner) : TKVForm(owner) {
  // Key preview lets FormKeyDown and FormKeyPress see keys before the focused control does.
  SetKeyPreview(true);
  TCustomForm::OnShow = [this](pellor::TObject*) {
    FormShow();
    if (onShow_) onShow_(this);
  };
  TCustomForm::OnHide = [this](pellor::TObject*) {
    if (onHide_) onHide_(this);
  };
  TCustomForm::OnCloseQuery = [this](pellor::TObject*, bool& canClose) { canClose = FormCloseQuery(); };
  // The platform close action is converted to the program's type so that FormClose and then the
  // external close handler can both change it, and the final value is converted back.
  TCustomForm::OnClose = [this](pellor::TObject*, pellor::TCloseAction& action) {
    auto programAction = static_cast<TCloseAction>(action);
    FormClose(programAction);
    if (onClose_) onClose_(this, programAction);
    action = static_cast<pellor::TCloseAction>(programAction);
  };
  TCustomForm::OnDestroy = [this](pellor::TObject*) {
    // Set before the external handler runs, so Destroying() is already true inside it.
    destroying_ = true;
    if (onDestroy_) onDestroy_(this);
  };
  TCustomForm::OnPaint = [this](pellor::TObject*) {
    // A failed start shows the window only long enough to close it on the first paint.
    if (closeOnPaint_) Close();
  };
  OnKeyDown = [this](pellor::TObject*, uint16_t& key, pellor::TShiftState shift) { FormKeyDown(key, shift); };
  // The look-up requests controls send (their F2 buttons): 1034 to 1037.
  for (uint32_t offset = 0; offset < 4; ++offset) {
    SetMessageHandler(LookupRequestMessage + offset, [this, offset](pellor::TMessage& message) {
      auto* control = dynamic_cast<pellor::TWinControl*>(pellor::ParamToComponent(message.lParam));
      uint16_t key = offset == 0   ? pellor::VK_F2
                     : offset == 1 ? pellor::VK_F3
                     : offset == 2 ? pellor::VK_F4
                                   : pellor::VK_F11;
      if (offset == 0) lookupPhase_ = TLookupPhase::kNone;
      if (offset == 0) LookupF2(key, control);
      if (offset == 1) LookupF3(key, control);
      if (offset == 2) LookupF4(key, control);
      if (offset == 3) LookupF11(key, control);
    });
  }
  OnKeyPress = [this](pellor::TObject*, char& key) { FormKeyPress(key); };
}

TfrmRadical::~TfrmRadical() = default;

void TfrmRadical::FormCreate() {
  TKVForm::FormCreate();
  // The form owns the broker; the data module, when it already exists, receives it at once.
  brokers_ = pellor::TComponent::Create<TBrokers>(this, this);
  brokers_->SetName("Brokers");
  SetLoadLanguageOnShow(false);
  permissions_ = CreationPermissions();
  hostCommandMask_ = kCommandsAll;
  startText_.clear();
  startMode_ = 0;
  if (dataModule_ != nullptr) dataModule_->SetBrokers(brokers_);
  // Stand-alone only: the module name defaults to the executable, a work-centre object is created
  // and connected, and Start runs with fixed parameters; an exception is shown in an error dialog
  // and the window is marked to close.
  if (!RunsUnderHost(moduleFileName_, RunningExecutable())) {
    if (moduleFileName_.empty()) moduleFileName_ = RunningExecutable();
    try {
      pellor::Variant manager(pellor::CreateObject("TamloWorkCenter.Manager"));
      pellor::DispatchCall(manager, "Connect", {});
      SetWorkCenter(manager);
      if (!Start(pellor::Variant::ArrayOf({"KV", "CSOqrl54", "CSOqrl54", 0, ""}))) closeOnPaint_ = true;
    } catch (const std::exception& error) {
      pellor::MessageDialogRequest request;
      request.kind = pellor::DialogKind::kError;
      request.text = error.what();
      request.caption = "Error!!";
      request.buttons = {{"mbOK", "OK"}};
      pellor::CurrentPlatform().MessageDialog(request);
      closeOnPaint_ = true;
    }
  }
  lookupPhase_ = TLookupPhase::kNone;
}

void TfrmRadical::SetWorkCenter(const pellor::Variant& workCenter) {
  workCenter_ = workCenter;
  if (brokers_ != nullptr) brokers_->SetWorkCenter(workCenter);
}

TProgramInfo TfrmRadical::ProgramInfo() const {
  TProgramInfo info;
  info.userID = brokers_->UserID();
  info.companyID = brokers_->CompanyID();
  info.programID = brokers_->ProgramID();
  info.programName = brokers_->GetProgramName();
  return info;
}

void TfrmRadical::RestoreIfMinimized() {
  if (WindowState() == pellor::wsMinimized) SetWindowState(pellor::wsNormal);
}

// The controller closes a modal program without asking; the form asks in its
// own loop, so that Cancel to the close query keeps the program running.
int TfrmRadical::ShowModal() {
  // Runs the modal loop again whenever the close query refuses, so Cancel keeps the program open;
  // a failed start ends it without asking.
  while (true) {
    const int result = ExecuteModal(false);
    if (closeOnPaint_ || FormCloseQuery()) return result;
  }
}

void TfrmRadical::Free() {
  destroying_ = true;
  TForm::Free();
}

std::string TfrmRadical::Text(const char* designed) const {
  return pellor::VarToStr(KvConverter()->UIConvert(pellor::Variant(pellor::Cp936(designed))));
}

bool TfrmRadical::Start(const pellor::Variant& params) {
  SetVisible(false);
  const bool underHost = RunsUnderHost(moduleFileName_, RunningExecutable());
  if (underHost) {
    // A hosted start needs an array of at least five items; otherwise it reports message 000038,
    // marks the window to close, posts WM_CLOSE and still returns true, leaving the window to shut
    // itself.
    if (!params.IsArray() || params.Count() < 5) {
      brokers_->ShowMsg("E", "000038");
      closeOnPaint_ = true;
      pellor::PostMessage(Handle(), pellor::WM_CLOSE, 0, 0);
      return true;
    }
    startExtra_ = params[4];
  } else {
    // Stand-alone runs get four empty extras in place of the host's fifth parameter.
    startExtra_ = pellor::Variant::ArrayOf({"", "", "", ""});
  }
  InitializeSettings();
  brokers_->SetUserID(pellor::VarToStr(params[0]));
  brokers_->SetCompanyID(pellor::VarToStr(params[1]));
  brokers_->SetDatabaseName(pellor::VarToStr(params[2]));
  // The program ID comes from the module file name, upper-cased.
  brokers_->SetProgramID(Upper(ProgramCode()));
  brokers_->SetWorkCenter(workCenter_);
  // Unreachable services or system parameters throw and end the start; the later steps need both.
  if (!brokers_->ConnectServices() || !brokers_->LoadSysParams())
    throw pellor::Exception("The work-center services could not be reached");
  BeforeStart();
  // Rights load after BeforeStart and before SetupControls, so controls are set up with the
  // server's rights.
  LoadPermissions();
  ConvertOnce();
  LoadOwnLanguage(true);
  if (dataModule_ != nullptr) {
    dataModule_->ConvertDisplayTexts();
    LoadModuleLanguage(*dataModule_);
  }
  std::string caption = brokers_->GetProgramName() + "[" + brokers_->GetSysParam("QRN002") + "]";
  // Under system code page 950 the caption also goes through the display conversion.
  if (KvConverter()->SystemCodePage() == "950") caption = pellor::VarToStr(UIConvert(pellor::Variant(caption)));
  SetCaption(caption);
  SetupControls();
  const std::string alias = pellor::Trim(brokers_->ProgramValues()[1]);
  // An empty alias keeps whatever alias the form already had.
  if (!alias.empty()) programAlias_ = alias;
  return true;
}

void TfrmRadical::InitializeSettings() {}

void TfrmRadical::LoadPermissions() {
  // A SYS001 value that is not an integer falls back to date kind 1.
  dateKind_ = pellor::StrToIntDef(brokers_->GetSysParam("SYS001"), 1);
  dateSeparator_ = brokers_->GetSysParam("SYS002");
  // Without a data module no server rights load, and the creation permissions stay in force.
  if (dataModule_ == nullptr) return;
  dataModule_->SetBrokers(brokers_);
  // A refused or failed connection passes on and ends the start: a window
  // must not open with the rights it was created with.
  if (!dataModule_->ConnectAppServer()) throw pellor::Exception("The application server could not be reached");
  const pellor::TStringList& settings = brokers_->ServerSettings();
  brokers_->SetUserGroup(settings.Values("USER_GROUP"));
  ParsePermissions(settings.Values("POWER_DATA"), settings.Values("GROUP_LIST"), settings.Values("EX_POWER"));
  dataModule_->SetDateKind(dateKind_);
  dataModule_->SetDateSeparator(dateSeparator_);
}

void TfrmRadical::ParsePermissions(const std::string& powerData, const std::string& groupList,
                                   const std::string& extra) {
  // Rights are reset to none before parsing, so empty power data leaves the form with no rights
  // after message 000004; the group list and extra rights are stored either way.
  permissions_ = NoPowerPermissions();
  groupList_ = groupList;
  extraPermissions_ = extra;
  if (powerData.empty()) {
    brokers_->ShowMsg("E", "000004");
    return;
  }
  permissions_ = ParsePowerData(powerData);
}

int TfrmRadical::RunProgram(const std::string& programCode, const pellor::Variant& argument) {
  pellor::Variant result;
  // The result the program returns is discarded; only ExecWork's integer answer is passed on.
  return brokers_->ExecWork(programCode, argument, true, result);
}

std::string TfrmRadical::LookupProgramName(const std::string& programCode) {
  return brokers_->LookupProgramName(programCode);
}

void TfrmRadical::FocusLookupControl(pellor::TWinControl* control) {
  // A control that cannot take focus, or that sits anywhere inside a grid, keeps focus where it
  // is.
  if (control == nullptr || !control->CanFocus()) return;
  for (pellor::TWinControl* parent = control->Parent(); parent != nullptr; parent = parent->Parent())
    if (dynamic_cast<pellor::TCustomGrid*>(parent) != nullptr) return;
  SetActiveControl(control);
}

void TfrmRadical::LookupF2(uint16_t&, pellor::TWinControl* control) { FocusLookupControl(control); }
void TfrmRadical::LookupF3(uint16_t&, pellor::TWinControl* control) { FocusLookupControl(control); }
void TfrmRadical::LookupF4(uint16_t&, pellor::TWinControl* control) { FocusLookupControl(control); }
void TfrmRadical::LookupF11(uint16_t&, pellor::TWinControl* control) { FocusLookupControl(control); }

void TfrmRadical::PhraseLookup(pellor::TField& field) {
  const std::string phrase = brokers_->GetPhrase(field.AsString());
  // An empty phrase leaves the field unchanged.
  if (!phrase.empty() && field.DataSet() != nullptr)
    TdmRadical::SetFieldText(*field.DataSet(), field.FieldName(), phrase);
}

void TfrmRadical::LayoutToolbar(pellor::TWinControl& toolbar) {
  // Only tool bars are laid out; any other control is ignored.
  auto* bar = dynamic_cast<pellor::TToolBar*>(&toolbar);
  if (bar == nullptr) return;
  int left = 0;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    pellor::TToolButton* button = bar->Buttons(i);
    // Hidden buttons keep their position but take up no width, so the visible ones close ranks.
    if (!button->Visible()) continue;
    button->SetLeft(left);
    left += button->Width();
  }
}

void TfrmRadical::FormShow() {
  // After a failed start the window closes at once, and AfterShow never runs.
  if (closeOnPaint_) {
    pellor::PostMessage(Handle(), pellor::WM_CLOSE, 0, 0);
    return;
  }
  RestoreIfMinimized();
  AfterShow();
}

void TfrmRadical::FormClose(TCloseAction& action) {
  // Every close frees the form; an open application-server connection is closed first.
  action = TCloseAction::caFree;
  if (dataModule_ != nullptr) {
    if (dataModule_->MIDAS()->Connected()) dataModule_->MIDAS()->Close();
  }
}

std::string TfrmRadical::HelpTopic(const std::string& topic) {
  pellor::TWinControl* active = ActiveControl();
  // Without an active control the help falls back to the page topic.
  if (active == nullptr) return topic + "0000";
  if (active->HelpContext() != 0) return HelpResultOf(topic, active->HelpContext(), "", false);
  // The active control or any grid that contains it counts as a grid; the grid's selected field
  // names the help, or the page help when no field is selected.
  for (pellor::TWinControl* control = active; control != nullptr; control = control->Parent()) {
    if (auto* grid = dynamic_cast<pellor::TCustomDBGrid*>(control)) {
      pellor::TField* field = grid->SelectedField();
      return HelpResultOf(topic, 0, field != nullptr ? field->FieldName() : "", true);
    }
  }
  if (auto* editor = dynamic_cast<pellor::TDBEdit*>(active)) {
    pellor::TField* field = editor->DataLink().Field();
    // An editor gives field help only when it is bound to the dataset named "cdsMain".
    if (field != nullptr && field->DataSet() != nullptr && field->DataSet()->Name() == "cdsMain")
      return HelpResultOf(topic, 0, field->FieldName(), false);
  }
  return topic + "0000";
}

void TfrmRadical::ShowHelp() {
  const std::string code = ProgramCode();
  const std::string topic = HelpTopicOf(code);
  if (topic.empty()) return;
  try {
    pellor::DispatchCall(workCenter_, "CallHelp",
                         {pellor::Variant::ArrayOf({code.substr(0, 3), HelpTopic(topic)})});
  } catch (const std::exception& error) {
    // Help errors go to the alert log, not to the user.
    WriteAlertLog("knlBase-F1", error.what(), 'D');
  }
}

void TfrmRadical::FormKeyDown(uint16_t& key, pellor::TShiftState) {
  pellor::TWinControl* active = ActiveControl();
  switch (key) {
    case pellor::VK_F1:
      ShowHelp();
      break;
    case pellor::VK_F2:
      lookupPhase_ = TLookupPhase::kNone;
      LookupF2(key, active);
      break;
    case pellor::VK_F3: LookupF3(key, active); break;
    case pellor::VK_F4: LookupF4(key, active); break;
    case pellor::VK_F11: LookupF11(key, active); break;
    default: break;
  }
}

void TfrmRadical::FormKeyPress(char& key) {
  if (key != '\r') return;
  pellor::TWinControl* active = ActiveControl();
  // Enter keeps its own meaning on a grid and inside one; elsewhere it moves focus to the next
  // control and is used up.
  if (active == nullptr || dynamic_cast<pellor::TCustomGrid*>(active) != nullptr) return;
  for (pellor::TWinControl* parent = active->Parent(); parent != nullptr; parent = parent->Parent())
    if (dynamic_cast<pellor::TCustomGrid*>(parent) != nullptr) return;
  SelectNext(active, true, true);
  key = 0;
}

PELLOR_DEFINE_CLASS(TfrmRadical, TKVForm);

}  // namespace pevf
