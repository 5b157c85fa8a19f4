// TfrmBase: the record-maintenance window of every program.
//
// Menu, tool bar and status bar, and the record state machine they drive:
// browse → insert (Add) or edit (Edit), back to browse by Save or Cancel,
// Delete from browse. A command acts only from the states the machine allows
// and with the right for it, whatever enabled its button. Rights come from
// the permission set, per record when record-level rights are in force.
#ifndef PEVF_FORMS_FRM_BASE_H_
#define PEVF_FORMS_FRM_BASE_H_

#include <string>

#include "module/forms/frm_radical.h"
#include "platform/ui/menus.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/toolbar.h"

namespace pevf {

// RequiredFields normalised: entries "dataset:field,field" joined by ";",
// datasets merged without regard to case in the order they first appear,
// names trimmed, empty entries and repeated fields dropped.
std::string NormaliseRequiredFields(const std::string& requiredList);

// The command rights a record grants under record-level rights: its creator
// (empty: nobody's), the user, the record's group and the user's group list.
struct TRecordRights {
  bool canEdit = false;
  bool canDelete = false;
};
TRecordRights RecordRightsOf(const TPermissionSet& set, const std::string& creator, const std::string& userID,
                             const std::string& group, const std::string& groupList);

// Which of the two setting-hidden groups SYS024 hides: "1" both, "2" the
// second, "3" the first, anything else neither.
struct THiddenGroups {
  bool first = false;
  bool second = false;
};
THiddenGroups SettingHiddenGroups(const std::string& sys024);

// A per-user option of an options document (GetUserDefine's answer): the
// first child element of the root named `name` is true when its text is
// "True"; a missing element or a text that does not parse gives `fallback`.
bool UserOptionOf(const std::string& document, const std::string& name, bool fallback);

// Whether `linkFields` ("dataset:field,field;..." — blanks ignored, the
// dataset named without regard to case) lists `fieldName` of `dataSetName`
// as a whole item.
bool LinkFieldListed(const std::string& linkFields, const std::string& dataSetName, const std::string& fieldName);

class TfrmBase : public TfrmRadical {
  PELLOR_CLASS(TfrmBase);

 public:
  explicit TfrmBase(pellor::TComponent* owner);
  ~TfrmBase() override;

  bool CanAdd = false, CanQuery = false, CanEdit = false, CanDelete = false, CanPrint = false;
  bool CloseAfterSave = false;
  bool KeepOnAdd = true;
  bool FocusPageOne = true;
  bool LastSaveFailed = false;
  std::string RequiredFields;
  // Field groups ("dataset:field,field;...") the rights make read only or
  // hide, and the groups system setting SYS024 hides; program forms fill
  // them before SetupControls runs.
  std::string GuardedFields1, GuardedFields2;
  std::string SettingHiddenFields1, SettingHiddenFields2;
  std::string CurrentCondition, CurrentOrder;
  // Fields that offer the special-character look-up (F11) and the document
  // link, in the form of RequiredFields; program forms fill it.
  std::string LinkFields;
  bool DocumentFromItems = false;

  pellor::TStatusBar* Status() const { return status_; }
  pellor::TToolBar* ToolBar1() const { return toolBar_; }
  pellor::TClientDataSet* Main() const;

  // ---- the operations descendants extend, in their order ----
  virtual bool AddRecord(bool reset);
  virtual bool EditRecord();
  virtual bool DeleteRecord(bool ask);
  virtual bool QueryRecords() { return true; }
  virtual bool PrintRecord() { return true; }
  virtual bool SaveRecord() = 0;
  virtual bool CancelChanges(bool ask);
  virtual bool CloseWindow();
  virtual void ApplyPermissions();
  virtual bool KeepFailedChanges() { return false; }
  virtual bool CheckRequired(pellor::TDataSet& dataSet);
  virtual void ShowState(int state);
  virtual void RecordChangedOf(pellor::TDataSet& dataSet);
  // The layout of every dataset of the data module, kept per user under
  // the program code + "C".
  virtual void SaveGridView();
  virtual void LoadGridView();
  virtual std::string AdjustCondition(const std::string& condition) { return condition; }
  void UpdateCommands() override;
  void LoadPermissions() override;
  void SetupControls() override;
  void AfterShow() override;
  // While no record is being edited, the help is the page's: topic + "0000".
  std::string HelpTopic(const std::string& topic) override;
  // A look-up key on a read-only control is swallowed: key becomes 0.
  void LookupF2(uint16_t& key, pellor::TWinControl* control) override;
  void LookupF3(uint16_t& key, pellor::TWinControl* control) override;
  void LookupF4(uint16_t& key, pellor::TWinControl* control) override;
  // F11: the special-character look-up on a linked field; the key is used up.
  void LookupF11(uint16_t& key, pellor::TWinControl* control) override;
  // Whether the command of a tool button may run now.
  bool CommandEnabled(const char* buttonName) const;

  void SetRecordState(TRecordState state);
  // The user's option `name` of the options kept under `key` on the server.
  bool ReadUserOption(const std::string& key, const std::string& name, bool fallback);
  void MergeRequiredFields(const std::string& requiredList);
  // Opens the main dataset on a condition ("All": every row) and an order;
  // a refusal passes on.
  virtual void OpenWith(pellor::TClientDataSet& dataSet, const std::string& condition, const std::string& order);

  // ---- IDataForm ----
  bool CheckRequiredFields() override;
  void RecordChanged() override;

 protected:
  void FormCreate() override;
  bool FormCloseQuery() override;
  void FormKeyDown(uint16_t& key, pellor::TShiftState shift) override;
  bool Editing() const;
  bool HasRows() const;
  pellor::TToolButton* AddButton(const char* name, const char* caption, std::function<void()> action);
  pellor::TMenuItem* AddItem(pellor::TMenuItem* parent, const char* name, const char* caption, pellor::TShortCut key,
                             std::function<void()> action);
  // Runs a command as the user's click does: a silent abort ends it quietly.
  void RunCommand(const std::function<void()>& action);

  pellor::TMainMenu* menu_ = nullptr;
  pellor::TMenuItem* dataMenu_ = nullptr;
  pellor::TMenuItem* functionMenu_ = nullptr;
  pellor::TToolBar* toolBar_ = nullptr;
  pellor::TStatusBar* status_ = nullptr;

 private:
  void Navigate(int step);
  // Makes the fields of `groups` read only, or hides them, with every
  // control bound to them.
  void ProtectFields(const std::string& groups, bool hide);
  void FocusFieldControl(pellor::TField* field);
  void SpecialCharacterLookup(pellor::TWinControl* control);
};

}  // namespace pevf

#endif  // PEVF_FORMS_FRM_BASE_H_
