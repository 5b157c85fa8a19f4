/*
 * Provides the common record-entry form on top of TfrmRadical. The constructor builds the menu,
 * tool bar and status bar in code, and command handlers run through RunCommand, which drops
 * EAbort. ApplyPermissions and RecordChangedOf set the Can* flags from rights, and UpdateCommands
 * combines those flags with the record state, the main dataset's rows and the host's command mask
 * to enable buttons and menu items. recordState_ moves between browse, edit and insert through
 * AddRecord, EditRecord, DeleteRecord and CancelChanges. FormCloseQuery asks to save or discard
 * before a form that is not browsing closes.
 */
#include "module/forms/frm_base.h"

#include <algorithm>
#include <vector>

#include "module/config/alert_log.h"
#include "module/data/dataset_events.h"
#include "platform/classes/properties.h"
#include "platform/db/client_dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/comctrls_pages.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dbctrls.h"
#include "platform/xml/xml.h"

namespace pevf {

namespace {

// Empty parts are kept: "a;;b" gives "a", "", "b", and an empty text gives one empty part, so
// callers must skip blanks themselves.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// Lowers case byte by byte; used to compare dataset names without regard to case.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Entries are merged by dataset name, compared without case, and the first spelling is kept. Names
// and fields are trimmed, and blank fields and case-sensitive duplicate fields are dropped.
// Example: "A:x, y;a:y,z;B" gives "A:x,y,z;B:". A dataset written without a colon still gets an
// entry, with an empty field list.
std::string NormaliseRequiredFields(const std::string& requiredList) {
  struct Entry {
    std::string dataset;
    std::vector<std::string> fields;
  };
  std::vector<Entry> entries;
  for (const std::string& raw : Split(requiredList, ';')) {
    const size_t colon = raw.find(':');
    const std::string dataset = pellor::Trim(raw.substr(0, colon));
    // Blank entries, such as those from a leading or doubled semicolon, are ignored.
    if (dataset.empty()) continue;
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [&](const Entry& e) { return Lower(e.dataset) == Lower(dataset); });
    if (entry == entries.end()) entry = entries.insert(entries.end(), Entry{dataset, {}});
    if (colon == std::string::npos) continue;
    for (const std::string& rawField : Split(raw.substr(colon + 1), ',')) {
      const std::string field = pellor::Trim(rawField);
      if (field.empty() || std::find(entry->fields.begin(), entry->fields.end(), field) != entry->fields.end())
        continue;
      entry->fields.push_back(field);
    }
  }
  std::string result;
  for (const Entry& entry : entries) {
    if (!result.empty()) result += ";";
    result += entry.dataset + ":";
    for (size_t i = 0; i < entry.fields.size(); ++i) result += (i > 0 ? "," : "") + entry.fields[i];
  }
  return result;
}

TRecordRights RecordRightsOf(const TPermissionSet& set, const std::string& creator, const std::string& userID,
                             const std::string& group, const std::string& groupList) {
  int edit = perm::kEdit, erase = perm::kDelete;
  // Only a record created by someone else switches to the other pair of rights; an empty creator
  // counts as the user's own record. Which pair is tested then depends on whether the record's
  // group is in the user's group list.
  if (!creator.empty() && creator != userID) {
    const bool ownGroup = GroupListHas(groupList, group);
    edit = ownGroup ? 47 : 54;
    erase = ownGroup ? 48 : 55;
  }
  return {set.test(edit), set.test(erase)};
}

THiddenGroups SettingHiddenGroups(const std::string& sys024) {
  const std::string value = pellor::Trim(sys024);
  // A trimmed value of "1" hides both groups, "2" only the second and "3" only the first; any
  // other value hides neither.
  if (value == "1") return {true, true};
  if (value == "2") return {false, true};
  if (value == "3") return {true, false};
  return {};
}

bool UserOptionOf(const std::string& document, const std::string& name, bool fallback) {
  try {
    // A blank document, one that fails to parse, or one with no child element of that name gives
    // the fallback. The first matching child decides, and only the exact text "True" means true.
    if (pellor::Trim(document).empty()) return fallback;
    pellor::XmlDocument xml;
    xml.LoadText(document);
    for (const pellor::XmlNode& child : xml.DocumentElement().ChildElements()) {
      if (child.Name() == name) return child.Text() == "True";
    }
  } catch (const std::exception&) {
  }
  return fallback;
}

// The component names given here are the ones that FindComponent, UpdateCommands and the
// permission lists look up later, so renaming one breaks those lookups.
TfrmBase::TfrmBase(pellor::TComponent* owner) : TfrmRadical(owner) {
  menu_ = pellor::TComponent::Create<pellor::TMainMenu>(this);
  menu_->SetName("MainMenu1");
  SetMenu(menu_);
  auto submenu = [this](const char* name, const char* caption) {
    auto* item = pellor::TComponent::Create<pellor::TMenuItem>(this);
    item->SetName(name);
    item->SetCaption(pellor::Cp936(caption));
    menu_->Items()->Add(item);
    return item;
  };
  dataMenu_ = submenu("MenuItem1", "资料(&D)");
  functionMenu_ = submenu("MenuItem11", "功能(&F)");
  pellor::TMenuItem* exitMenu = submenu("MenuItem16", "退出(&X)");

  toolBar_ = pellor::TComponent::Create<pellor::TToolBar>(this);
  toolBar_->SetName("ToolBar1");
  toolBar_->SetParent(this);
  toolBar_->SetFlat(true);
  toolBar_->SetButtonWidth(25);
  toolBar_->SetButtonHeight(25);
  toolBar_->SetAlign(pellor::alTop);

  using pellor::scCtrl;
  AddItem(dataMenu_, "miAdd", "新增(&A)", pellor::VK_F5, [this] { AddRecord(true); });
  AddItem(dataMenu_, "miQuery", "查询(&Q)", pellor::VK_F6, [this] { QueryRecords(); });
  AddItem(dataMenu_, "miEdit", "更改(&E)", pellor::VK_F7, [this] { EditRecord(); });
  AddItem(dataMenu_, "miDelete", "删除(&D)", pellor::VK_F8, [this] { DeleteRecord(true); });
  AddItem(dataMenu_, "miFirst", "第一个(&F)", scCtrl | 'H', [this] { Navigate(-2); });
  AddItem(dataMenu_, "miPrior", "上一个(&P)", pellor::scNone, [this] { Navigate(-1); });
  AddItem(dataMenu_, "miNext", "下一个(&N)", pellor::scNone, [this] { Navigate(1); });
  AddItem(dataMenu_, "miLast", "最后一个(&L)", scCtrl | 'E', [this] { Navigate(2); });
  AddItem(dataMenu_, "NG", "保存视图(&G)", pellor::scNone, [this] { SaveGridView(); });
  auto* toolBarItem = AddItem(functionMenu_, "miToolBar", "工具栏(&S)", scCtrl | 'S', [] {});
  toolBarItem->SetChecked(true);
  // This handler replaces the one AddItem installed, so the tool-bar toggle runs outside
  // RunCommand and flips the check mark itself.
  toolBarItem->OnClick = [this, toolBarItem](pellor::TObject*) {
    toolBarItem->SetChecked(!toolBarItem->Checked());
    toolBar_->SetVisible(toolBarItem->Checked());
  };
  AddItem(functionMenu_, "miManager", "管理字段(&M)", scCtrl | 'M', [this] {
    // The item finds itself by name because it does not exist yet when this lambda is built.
    auto* item = static_cast<pellor::TMenuItem*>(FindComponent("miManager"));
    item->SetChecked(!item->Checked());
    if (DataModule() != nullptr) DataModule()->ShowStampFieldsOfMain(item->Checked());
  });
  AddItem(exitMenu, "miExit", "退出(&X)", pellor::scNone, [this] { CloseWindow(); });

  // Add starts disabled; UpdateCommands enables it once rights, mask and state allow.
  AddButton("btnAdd", "新增", [this] { AddRecord(true); })->SetEnabled(false);
  AddButton("btnQuery", "查询", [this] { QueryRecords(); });
  AddButton("btnEdit", "更改", [this] { EditRecord(); });
  AddButton("btnDelete", "删除", [this] { DeleteRecord(true); });
  AddButton("btnPrint", "打印", [this] { PrintRecord(); });
  AddButton("btnFirst", "第一个", [this] { Navigate(-2); });
  AddButton("btnPrior", "上一个", [this] { Navigate(-1); });
  AddButton("btnNext", "下一个", [this] { Navigate(1); });
  AddButton("btnLast", "最后一个", [this] { Navigate(2); });
  // Without an action, AddButton installs no click handler.
  AddButton("btnReFresh", "重取", nullptr);

  status_ = pellor::TComponent::Create<pellor::TStatusBar>(this);
  status_->SetName("Status");
  status_->SetParent(this);
  // Five panels are created. ShowState writes the record state into panel 0 and the position into
  // panel 3.
  for (const char* text : {"浏览", "", "单据笔数", "0/0", ""}) status_->Panels().Add()->SetText(pellor::Cp936(text));
}

TfrmBase::~TfrmBase() = default;

pellor::TToolButton* TfrmBase::AddButton(const char* name, const char* caption, std::function<void()> action) {
  auto* button = pellor::TComponent::Create<pellor::TToolButton>(this);
  button->SetName(name);
  button->SetCaption(pellor::Cp936(caption));
  button->SetHint(pellor::Cp936(caption));
  button->SetParent(toolBar_);
  if (action) button->OnClick = [this, action](pellor::TObject*) { RunCommand(action); };
  return button;
}

pellor::TMenuItem* TfrmBase::AddItem(pellor::TMenuItem* parent, const char* name, const char* caption,
                                     pellor::TShortCut key, std::function<void()> action) {
  auto* item = pellor::TComponent::Create<pellor::TMenuItem>(this);
  item->SetName(name);
  item->SetCaption(pellor::Cp936(caption));
  item->SetShortCut(key);
  parent->Add(item);
  item->OnClick = [this, action](pellor::TObject*) { RunCommand(action); };
  return item;
}

// An EAbort ends the command silently; any other exception passes on to the caller.
void TfrmBase::RunCommand(const std::function<void()>& action) {
  try {
    action();
  } catch (const pellor::EAbort&) {
  }
}

void TfrmBase::FormCreate() {
  TfrmRadical::FormCreate();
  // Rights are applied after the base creation steps, and again after every permission load.
  ApplyPermissions();
}

void TfrmBase::LoadPermissions() {
  TfrmRadical::LoadPermissions();
  ApplyPermissions();
}

bool TfrmBase::ReadUserOption(const std::string& key, const std::string& name, bool fallback) {
  try {
    // Asks the server for the user's settings stored under key for this company, user and program.
    // Any failure, of the call or of the parsing, yields the fallback.
    const pellor::Variant answer = Brokers()->CallServer(
        "GetUserDefine", pellor::Variant::ArrayOf({Brokers()->CompanyID(), Brokers()->UserID(), ProgramCode(), key}));
    return UserOptionOf(pellor::VarToStr(answer), name, fallback);
  } catch (const std::exception&) {
    return fallback;
  }
}

void TfrmBase::SetupControls() {
  TfrmRadical::SetupControls();
  if (DataModule() != nullptr) DataModule()->LoadNumberSettings();
  FocusPageOne = ReadUserOption("InputSettings001", "IsFocusPageOne", true);
  KeepOnAdd = ReadUserOption("InputSettings002", "IsKeepOnAdd", true);
  // The read-only right takes precedence over the visible right; with neither right, the guarded
  // fields are hidden.
  if (Has(perm::kGuard1ReadOnly)) {
    ProtectFields(GuardedFields1, false);
  } else if (!Has(perm::kGuard1Visible)) {
    ProtectFields(GuardedFields1, true);
  }
  if (Has(perm::kGuard2ReadOnly)) {
    ProtectFields(GuardedFields2, false);
  } else if (!Has(perm::kGuard2Visible)) {
    ProtectFields(GuardedFields2, true);
  }
  // The system parameter SYS024 may hide one or two further groups, whatever the rights say.
  const THiddenGroups hidden = SettingHiddenGroups(Brokers()->GetSysParam("SYS024"));
  if (hidden.first) ProtectFields(SettingHiddenFields1, true);
  if (hidden.second) ProtectFields(SettingHiddenFields2, true);
  // Only the form's direct child controls are visited; a blank hint gets a space put in front of
  // it.
  for (int i = 0; i < ControlCount(); ++i) {
    pellor::TControl* child = Controls(i);
    if (pellor::Trim(child->Hint()).empty()) child->SetHint(" " + child->Hint());
  }
}

std::string TfrmBase::HelpTopic(const std::string& topic) {
  // In browse state the topic is the given one with "0000" appended; the other states use the base
  // topic.
  if (recordState_ == TRecordState::kBrowse) return topic + "0000";
  return TfrmRadical::HelpTopic(topic);
}

// Hiding makes the fields invisible and unbinds and disables their controls. Otherwise the fields
// become read-only, and their controls become read-only where they have that property and lose
// their tab stop. Entries without a colon, unknown datasets and unknown fields are skipped.
void TfrmBase::ProtectFields(const std::string& groups, bool hide) {
  if (DataModule() == nullptr) return;
  for (const std::string& entry : Split(groups, ';')) {
    const size_t colon = entry.find(':');
    if (colon == std::string::npos) continue;
    auto* dataSet = dynamic_cast<pellor::TDataSet*>(DataModule()->FindComponent(pellor::Trim(entry.substr(0, colon))));
    if (dataSet == nullptr) continue;
    for (const std::string& rawName : Split(entry.substr(colon + 1), ',')) {
      pellor::TField* field = dataSet->FindField(pellor::Trim(rawName));
      if (field == nullptr) continue;
      if (hide) {
        field->SetVisible(false);
      } else {
        field->SetReadOnly(true);
      }
      for (int c = 0; c < ComponentCount(); ++c) {
        auto* control = dynamic_cast<pellor::TWinControl*>(Components(c));
        if (control == nullptr || control->ClassType().FindProperty("DataField") == nullptr) continue;
        // Only windowed components owned by the form are matched, by their DataField value
        // compared without case. Both modes paint the matched control in the form's colour.
        if (!pellor::SameText(pellor::VarToStr(pellor::GetPropValue(*control, "DataField")), field->FieldName()))
          continue;
        if (hide) {
          pellor::SetPropValue(*control, "DataField", "");
          control->SetEnabled(false);
        } else {
          if (control->ClassType().FindProperty("ReadOnly") != nullptr)
            pellor::SetPropValue(*control, "ReadOnly", true);
          control->SetTabStop(false);
        }
        control->SetColor(Color());
      }
    }
  }
}

void TfrmBase::LookupF2(uint16_t& key, pellor::TWinControl* control) {
  TfrmRadical::LookupF2(key, control);
  // The base handler runs first; the key is then cleared for a control whose ReadOnly property is
  // true, so the key goes no further.
  if (control != nullptr && control->ClassType().FindProperty("ReadOnly") != nullptr &&
      pellor::GetPropValue(*control, "ReadOnly").AsBoolean())
    key = 0;
}
void TfrmBase::LookupF3(uint16_t& key, pellor::TWinControl* control) {
  TfrmRadical::LookupF3(key, control);
  if (control != nullptr && control->ClassType().FindProperty("ReadOnly") != nullptr &&
      pellor::GetPropValue(*control, "ReadOnly").AsBoolean())
    key = 0;
}
void TfrmBase::LookupF4(uint16_t& key, pellor::TWinControl* control) {
  TfrmRadical::LookupF4(key, control);
  if (control != nullptr && control->ClassType().FindProperty("ReadOnly") != nullptr &&
      pellor::GetPropValue(*control, "ReadOnly").AsBoolean())
    key = 0;
}

void TfrmBase::AfterShow() {
  TfrmRadical::AfterShow();
  // The grid layout is loaded after the base show steps have run.
  LoadGridView();
}

void TfrmBase::SaveGridView() {
  if (DataModule() == nullptr) return;
  // Each client dataset's view is stored under the user ID and the program code with "C" appended;
  // LoadGridView reads the same key.
  for (pellor::TClientDataSet* dataSet : DataModule()->ClientDataSets())
    DataModule()->SaveGridView(Brokers()->UserID(), ProgramCode() + "C", *dataSet, -1);
}

void TfrmBase::LoadGridView() {
  if (DataModule() == nullptr) return;
  for (pellor::TClientDataSet* dataSet : DataModule()->ClientDataSets())
    DataModule()->LoadGridView(Brokers()->UserID(), ProgramCode() + "C", *dataSet, -1);
}

void TfrmBase::LookupF11(uint16_t& key, pellor::TWinControl* control) {
  TfrmRadical::LookupF11(key, control);
  SpecialCharacterLookup(control);
  // F11 always ends here, because the key is cleared whether or not a character was picked.
  key = 0;
}

// Spaces and tabs are removed first. A line matches when the text before its first ':' or '='
// equals the dataset name without regard to case. The field must then appear between commas, with
// case. Example: for "cdsMain: A, B", dataset cdsmain and field B, the search looks for ",B," in
// ",A,B," and gives true; field b gives false.
bool LinkFieldListed(const std::string& linkFields, const std::string& dataSetName, const std::string& fieldName) {
  if (fieldName.empty()) return false;
  std::string compact;
  for (char c : linkFields)
    if (c != ' ' && c != '\t') compact += c;
  for (const std::string& line : Split(compact, ';')) {
    const size_t separator = line.find_first_of(":=");
    if (separator == std::string::npos || Lower(line.substr(0, separator)) != Lower(dataSetName)) continue;
    // The first line of the dataset decides, as a name=value list does.
    return ("," + line.substr(separator + 1) + ",").find("," + fieldName + ",") != std::string::npos;
  }
  return false;
}

// The character window answers an array of picked characters; the first
// goes into the field under the control, and only while a record is edited.
void TfrmBase::SpecialCharacterLookup(pellor::TWinControl* control) {
  // In start mode 10, or on a form without link fields, this lookup is never offered.
  if (StartMode() == 10 || control == nullptr || LinkFields.empty()) return;
  pellor::TDataSet* dataSet = nullptr;
  pellor::TField* field = nullptr;
  if (auto* editor = dynamic_cast<pellor::TDBEdit*>(control)) {
    dataSet = editor->DataLink().DataSet();
    field = editor->DataLink().Field();
  } else if (auto* combo = dynamic_cast<pellor::TDBComboBox*>(control)) {
    dataSet = combo->DataLink().DataSet();
    field = combo->DataLink().Field();
  } else if (auto* grid = dynamic_cast<pellor::TCustomDBGrid*>(control)) {
    dataSet = grid->DataSource() != nullptr ? grid->DataSource()->DataSet() : nullptr;
    field = grid->SelectedField();
  }
  // A grid uses its selected field. A closed dataset, a read-only field or an unsupported control
  // ends the lookup before the window opens.
  if (dataSet == nullptr || field == nullptr || !dataSet->Active() || field->ReadOnly()) return;
  if (!LinkFieldListed(LinkFields, dataSet->Name(), field->FieldName())) return;
  pellor::Variant group(static_cast<int64_t>(2));
  const pellor::Variant answer =
      Brokers()->ShowCharacters(group, pellor::Variant(false), "", "", pellor::Variant(static_cast<int64_t>(0)));
  if (!answer.IsArray() || answer.Count() == 0 || !Editing()) return;
  // The dataset is put into edit only when it is not already editing or inserting.
  if (dataSet->State() != pellor::dsEdit && dataSet->State() != pellor::dsInsert) dataSet->Edit();
  TdmRadical::SetFieldText(*dataSet, field->FieldName(), pellor::VarToStr(answer[0]));
}

// A command's button sums up what allows it: the state, the rights, the
// host's mask and the per-control permissions, in that order.
bool TfrmBase::CommandEnabled(const char* buttonName) const {
  // Reads the Enabled state that UpdateCommands last set; an unknown name counts as disabled.
  auto* button = dynamic_cast<pellor::TControl*>(FindComponent(buttonName));
  return button != nullptr && button->Enabled();
}

pellor::TClientDataSet* TfrmBase::Main() const { return DataModule() != nullptr ? DataModule()->cdsMain() : nullptr; }

bool TfrmBase::Editing() const {
  pellor::TClientDataSet* main = Main();
  return main != nullptr && (main->State() == pellor::dsEdit || main->State() == pellor::dsInsert);
}

bool TfrmBase::HasRows() const {
  pellor::TClientDataSet* main = Main();
  // Bof and Eof both true means the dataset is open but has no rows.
  return main != nullptr && main->Active() && !(main->Bof() && main->Eof());
}

void TfrmBase::SetRecordState(TRecordState state) {
  recordState_ = state;
  // Browse, edit and insert map to ShowState's 1, 2 and 3.
  ShowState(state == TRecordState::kBrowse ? 1 : state == TRecordState::kEdit ? 2 : 3);
}

void TfrmBase::ShowState(int state) {
  static const char* const kStateTexts[] = {"浏览", "更改", "新增"};
  static const char* const kEnglishTexts[] = {"Browse", "Edit", "Insert"};
  // Code pages 936 and 950 show the Chinese texts through Text, and any other code page the
  // English ones. A state outside 1 to 3 leaves panel 0 as it was.
  const bool chinese = UICodePage() == "936" || UICodePage() == "950";
  if (state >= 1 && state <= 3)
    status_->Panels().Items(0)->SetText(chinese ? Text(kStateTexts[state - 1]) : kEnglishTexts[state - 1]);
  pellor::TClientDataSet* main = Main();
  if (main != nullptr && main->Active()) {
    const std::string total = std::to_string(DataModule()->RecordTotal());
    // A RecNo of zero or less shows only the total, such as "25"; otherwise the text reads like
    // "3/25".
    status_->Panels().Items(3)->SetText(main->RecNo() > 0 ? std::to_string(main->RecNo()) + "/" + total : total);
  }
  UpdateCommands();
}

// A data command is enabled only when all its conditions hold: no edit in progress, the form's
// right flag, the host mask bit, and, for commands that act on a record, rows in the main dataset.
// Navigation and Exit ignore rights and mask. Extra permissions run last, so they override every
// earlier setting for the names they list.
void TfrmBase::UpdateCommands() {
  const bool editing = Editing();
  const bool rows = HasRows();
  const uint16_t mask = HostCommandMask();
  auto enable = [this](const char* button, const char* item, bool on) {
    if (auto* control = dynamic_cast<pellor::TControl*>(FindComponent(button))) control->SetEnabled(on);
    if (auto* menuItem = dynamic_cast<pellor::TMenuItem*>(FindComponent(item))) menuItem->SetEnabled(on);
  };
  enable("btnAdd", "miAdd", !editing && CanAdd && (mask & kCommandAdd));
  enable("btnQuery", "miQuery", !editing && CanQuery && (mask & kCommandQuery));
  enable("btnEdit", "miEdit", rows && !editing && CanEdit && (mask & kCommandEdit));
  enable("btnDelete", "miDelete", rows && !editing && CanDelete && (mask & kCommandDelete));
  enable("btnPrint", "", rows && !editing && CanPrint && (mask & kCommandPrint));
  enable("btnFirst", "miFirst", rows && !editing);
  enable("btnPrior", "miPrior", rows && !editing);
  enable("btnNext", "miNext", rows && !editing);
  enable("btnLast", "miLast", rows && !editing);
  enable("", "miExit", !editing);
  LastSaveFailed = false;
  ForEachExtraPermission(ExtraPermissions(), [this](const std::string& name, bool yes) {
    if (auto* control = dynamic_cast<pellor::TControl*>(FindComponent(name))) control->SetEnabled(yes);
    if (auto* item = dynamic_cast<pellor::TMenuItem*>(FindComponent(name))) item->SetEnabled(yes);
  });
}

// With record-level rights, CanEdit and CanDelete are left as RecordChangedOf last set them.
void TfrmBase::ApplyPermissions() {
  CanQuery = Has(perm::kQuery);
  CanAdd = Has(perm::kAdd);
  CanPrint = Has(perm::kPrint);
  if (!Has(perm::kRecordLevel)) {
    CanEdit = Has(perm::kEdit);
    CanDelete = Has(perm::kDelete);
  }
  UpdateCommands();
}

void TfrmBase::RecordChanged() {
  if (Main() != nullptr) RecordChangedOf(*Main());
}

void TfrmBase::RecordChangedOf(pellor::TDataSet& dataSet) {
  // The dataset must have CREATOR and USR_GROUP fields. A closed or empty dataset keeps the
  // previous flags.
  if (Has(perm::kRecordLevel) && dataSet.Active() && !dataSet.IsEmpty()) {
    const TRecordRights rights =
        RecordRightsOf(PermissionSet(), dataSet.FieldByName("CREATOR")->AsString(), Brokers()->UserID(),
                       dataSet.FieldByName("USR_GROUP")->AsString(), GroupList());
    CanEdit = rights.canEdit;
    CanDelete = rights.canDelete;
  }
  ApplyPermissions();
  // ShowState is run again so that the panels and commands reflect the new record.
  ShowState(recordState_ == TRecordState::kBrowse ? 1 : recordState_ == TRecordState::kEdit ? 2 : 3);
}

void TfrmBase::MergeRequiredFields(const std::string& requiredList) {
  // When RequiredFields is empty, the leading ";" yields a blank entry that normalising drops.
  RequiredFields = NormaliseRequiredFields(RequiredFields + ";" + requiredList);
}

// Without a main dataset nothing is required.
bool TfrmBase::CheckRequiredFields() { return Main() == nullptr || CheckRequired(*Main()); }

bool TfrmBase::CheckRequired(pellor::TDataSet& dataSet) {
  for (const std::string& entry : Split(RequiredFields, ';')) {
    const size_t colon = entry.find(':');
    // Only entries for this dataset's name, compared without case, are checked. The first empty
    // required field stops the check: message 000003 names its label and the focus moves to its
    // editor.
    if (colon == std::string::npos || Lower(entry.substr(0, colon)) != Lower(dataSet.Name())) continue;
    pellor::TField* empty = nullptr;
    if (TdmBase::FindEmptyRequired(dataSet, entry, empty) && empty != nullptr) {
      Brokers()->ShowMsg("E", "000003", {pellor::Variant(empty->DisplayLabel())});
      FocusFieldControl(empty);
      return false;
    }
  }
  return true;
}

// The first edit bound to the field gets the focus, its pages made active
// on the way (up to a page control whose tab is hidden).
void TfrmBase::FocusFieldControl(pellor::TField* field) {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* editor = dynamic_cast<pellor::TDBEdit*>(Components(i));
    if (editor == nullptr || editor->DataLink().Field() != field) continue;
    for (pellor::TWinControl* parent = editor->Parent(); parent != nullptr; parent = parent->Parent()) {
      auto* sheet = dynamic_cast<pellor::TTabSheet*>(parent);
      if (sheet == nullptr) continue;
      // The walk also stops at a disabled page control, leaving the outer pages as they were.
      if (!sheet->TabVisible() || sheet->PageControl() == nullptr || !sheet->PageControl()->Enabled()) break;
      sheet->PageControl()->SetActivePage(sheet);
    }
    // Only the first bound editor is tried; if it cannot take the focus, no other editor is tried.
    if (editor->CanFocus()) SetActiveControl(editor);
    return;
  }
}

bool TfrmBase::AddRecord(bool) {
  // Works only from browse state and while the Add button is enabled; the argument is not used.
  if (DataModule() == nullptr || recordState_ != TRecordState::kBrowse || !CommandEnabled("btnAdd")) return false;
  DataModule()->ReadToday();
  // The condition "1=2" matches no row, so the main dataset reopens empty before the new record is
  // appended, ordered by the main key.
  OpenWith(*Main(), "1=2", DataModule()->MainKey());
  // The state is set before Append, so handlers that Append triggers already see insert, and set
  // again afterwards, so the status shows the appended record.
  SetRecordState(TRecordState::kInsert);
  Main()->Append();
  SetRecordState(TRecordState::kInsert);
  return true;
}

bool TfrmBase::EditRecord() {
  pellor::TClientDataSet* main = Main();
  if (main == nullptr || recordState_ != TRecordState::kBrowse || !CommandEnabled("btnEdit") || !main->Active() ||
      main->IsEmpty() || main->State() != pellor::dsBrowse || !DataModule()->MayEdit())
    return false;
  DataModule()->ReadToday();
  // The data module stamps the record as it enters edit, and stamps only a
  // record the form is editing.
  recordState_ = TRecordState::kEdit;
  try {
    main->Edit();
  } catch (...) {
    // If Edit fails, the state returns to browse before the error passes on.
    recordState_ = TRecordState::kBrowse;
    throw;
  }
  SetRecordState(TRecordState::kEdit);
  return true;
}

bool TfrmBase::DeleteRecord(bool ask) {
  pellor::TClientDataSet* main = Main();
  if (main == nullptr || recordState_ != TRecordState::kBrowse || !CommandEnabled("btnDelete") || !main->Active() ||
      main->IsEmpty() || main->State() != pellor::dsBrowse || !DataModule()->MayEdit())
    return false;
  // Declining the confirmation leaves the record and the state untouched.
  if (ask && Brokers()->ShowMsg("C", "000001") != pellor::kModalOk) return false;
  bool deleted = false;
  try {
    {
      using D = pellor::TDataSet;
      // The delete and scroll events are switched off while quiet lives, so only the row removal
      // itself happens before the changes are applied.
      TDataSetEventsOff quiet(*main, {&D::BeforeDelete, &D::AfterDelete, &D::BeforeScroll, &D::AfterScroll});
      main->Delete();
    }
    // ApplyChanges tells whether the server accepted the delete.
    deleted = DataModule()->ApplyChanges(*main);
    if (!deleted) {
      // The server kept the row: it stays on screen, and its delete must not
      // leave with the next save.
      main->CancelUpdates();
      Brokers()->ShowMsg("E", "000007");
    }
  } catch (const pellor::EAbort&) {
    // An abort drops the pending delete silently; any other error is logged, its pending changes
    // are dropped and message 000007 is shown.
    if (main->ChangeCount() > 0) main->CancelUpdates();
  } catch (const std::exception& error) {
    WriteAlertLog("BaseCF-484", error.what(), 'D');
    if (main->Active() && main->ChangeCount() > 0) main->CancelUpdates();
    Brokers()->ShowMsg("E", "000007");
  }
  // Every path ends in browse state, including the paths that kept the row.
  SetRecordState(TRecordState::kBrowse);
  return deleted;
}

bool TfrmBase::CancelChanges(bool ask) {
  pellor::TClientDataSet* main = Main();
  if (main == nullptr) return true;
  // Pending covers both logged changes and an edit not yet posted. An insert asks with message
  // 000004, anything else with 000002.
  const bool pending = main->Active() && (main->ChangeCount() != 0 || main->Modified());
  if (pending && ask) {
    const char* code = recordState_ == TRecordState::kInsert ? "000004" : "000002";
    // Declining keeps what the user typed, also after a failed save.
    if (Brokers()->ShowMsg("C", code) != pellor::kModalOk) return false;
  }
  if (main->Active()) {
    // Cancel drops the edit that was not posted, and CancelUpdates drops the logged changes.
    main->Cancel();
    main->CancelUpdates();
  }
  SetRecordState(TRecordState::kBrowse);
  // With CloseAfterSave, the return value is cleared and the main dataset is closed.
  if (CloseAfterSave) {
    returnValue_ = pellor::Variant();
    main->Close();
  }
  return true;
}

bool TfrmBase::CloseWindow() {
  // Close goes through the close protocol, which asks FormCloseQuery, so the form may stay open.
  Close();
  return true;
}

bool TfrmBase::FormCloseQuery() {
  // Without a data module, with closeOnPaint_ set, or while browsing with no edit in progress, the
  // form may close without asking.
  if (DataModule() == nullptr || closeOnPaint_) return true;
  if (recordState_ == TRecordState::kBrowse && !Editing()) return true;
  const char* code = recordState_ == TRecordState::kInsert ? "000001" : "000002";
  // Yes closes only when SaveRecord succeeds, and an abort during the save keeps the form open. No
  // discards the changes without a second question. Any other answer keeps the form open.
  const int answer = Brokers()->ShowMsg("D", code, {}, false, mbYes);
  if (answer == pellor::kModalYes) {
    try {
      return SaveRecord();
    } catch (const pellor::EAbort&) {
      return false;
    }
  }
  if (answer == pellor::kModalNo) return CancelChanges(false);
  return false;
}

void TfrmBase::FormKeyDown(uint16_t& key, pellor::TShiftState shift) {
  // Escape is consumed here: in browse state it closes the form, otherwise it cancels after
  // confirmation, with an EAbort dropped by RunCommand.
  if (key == pellor::VK_ESCAPE) {
    key = 0;
    if (recordState_ == TRecordState::kBrowse) {
      CloseWindow();
    } else {
      RunCommand([this] { CancelChanges(true); });
    }
    return;
  }
  TfrmRadical::FormKeyDown(key, shift);
}

void TfrmBase::Navigate(int step) {
  pellor::TClientDataSet* main = Main();
  if (main == nullptr || !main->Active() || Editing()) return;
  // -2 goes to the first row and -1 to the prior row unless at the start. 1 moves next, and moves
  // next again when the first step reached the end. 2, or any other value, goes to the last row,
  // or fetches more rows when already at the end.
  switch (step) {
    case -2: main->First(); break;
    case -1:
      if (!main->Bof()) main->Prior();
      break;
    case 1:
      main->Next();
      if (main->Eof()) main->Next();
      break;
    default:
      if (main->Eof()) {
        TdmBase::FetchMore(*main, DataModule()->dsMain());
      } else {
        main->Last();
      }
      break;
  }
  // Rights, status and commands are refreshed for the new current record.
  RecordChanged();
}

void TfrmBase::OpenWith(pellor::TClientDataSet& dataSet, const std::string& condition, const std::string& order) {
  // Only the main dataset's condition and order are remembered.
  if (&dataSet == Main()) {
    CurrentCondition = condition;
    CurrentOrder = order;
  }
  dataSet.Close();
  DataModule()->Requery(dataSet, condition, order);
}

PELLOR_DEFINE_CLASS(TfrmBase, TfrmRadical);

}  // namespace pevf
