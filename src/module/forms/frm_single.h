// TfrmSingle: the window of a program that maintains one master table.
//
// The first pages of pgHead hold the editors of the current record, the last
// one (tbsBrowse) the browse grid gdHead. While a record is being edited only
// the detail pages can be used; in browse only the grid. The host's start
// condition opens the grid when the window is shown, and the start mode runs
// then — each only when its command is allowed.
#ifndef PEVF_FORMS_FRM_SINGLE_H_
#define PEVF_FORMS_FRM_SINGLE_H_

#include <string>
#include <vector>

#include "module/controls/fdb_grid.h"
#include "module/forms/frm_base.h"
#include "platform/ui/comctrls_pages.h"

namespace pevf {

// The colour of a browse-grid title: teal for a key field (a whole item of
// the comma-separated key list), light yellow for a field the main
// dataset's required entry ("cdsMain:A,B;...") names, else none (-1).
pellor::TColor GridTitleColourOf(const std::string& fieldName, const std::string& mainKey,
                                 const std::string& requiredFields);

// What RequireEditableCombos needs to know of one data-bound combo box.
struct TComboOnForm {
  std::string name;
  bool enabled = true;
  bool visible = true;
  bool readOnly = false;
  bool onMainDataSet = false;
  bool fieldExists = false;
  bool fieldReadOnly = false;
  std::string fieldName;
};

// The required entry ("cdsMain:A,B") for the combos a user can change on the
// main dataset, or "" when none qualifies or the site runs on code page 936
// both ways: there the combos' lists are complete and an empty choice is
// deliberate. User-field combos ("cboUDF" in the name) and fields already in
// `requiredFields` are left out.
std::string EditableComboRequirement(const std::vector<TComboOnForm>& combos, const std::string& requiredFields,
                                     const std::string& systemCodePage, const std::string& uiCodePage);

class TfrmSingle : public TfrmBase {
  PELLOR_CLASS(TfrmSingle);

 public:
  explicit TfrmSingle(pellor::TComponent* owner);
  ~TfrmSingle() override;

  pellor::TPageControl* pgHead() const { return pgHead_; }
  pellor::TTabSheet* tbsHead1() const { return tbsHead1_; }
  pellor::TTabSheet* tbsUDF() const { return tbsUDF_; }
  pellor::TTabSheet* tbsBrowse() const { return tbsBrowse_; }
  TFDBGrid* gdHead() const { return gdHead_; }

  pellor::TWinControl* AddFocusControl = nullptr;
  pellor::TWinControl* EditFocusControl = nullptr;
  bool OpenedWithStartText = false;
  bool CloseAfterShow = false;

  bool AddRecord(bool reset) override;
  bool EditRecord() override;
  bool SaveRecord() override;
  bool CancelChanges(bool ask) override;
  bool CheckRequired(pellor::TDataSet& dataSet) override;
  void ShowState(int state) override;
  void UpdateCommands() override;
  void SetupControls() override;
  void AfterShow() override;
  void OpenWith(pellor::TClientDataSet& dataSet, const std::string& condition, const std::string& order) override;
  virtual void ChangePage();
  // Makes the editable combos on the main dataset required fields.
  virtual void RequireEditableCombos();
  // Colours the titles of the key and required fields in the browse grid.
  virtual void MarkGridTitles();
  virtual void BeforeStartModes() {}
  // Adds the records of an XML text (start mode 11); false when the text is
  // no import document.
  virtual bool ImportData(const std::string& text);

 protected:
  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  void FormKeyDown(uint16_t& key, pellor::TShiftState shift) override;
  void FormKeyPress(char& key) override;
  // Binds the grid to the data module's main data source; program forms
  // call it once their data module exists.
  void BindBrowseGrid();
  void FindPageLastControls();
  void ShowGridCombosAsText();

  std::vector<std::string> PageLastControls;
  pellor::TWinControl* LastDetailControl = nullptr;

 private:
  void RunStartModes(const std::string& startText);
  int DetailPageCount() const;

  pellor::TPageControl* pgHead_;
  pellor::TTabSheet* tbsHead1_;
  pellor::TTabSheet* tbsUDF_;
  pellor::TTabSheet* tbsBrowse_;
  TFDBGrid* gdHead_;
  pellor::TTabSheet* previousPage_ = nullptr;
};

}  // namespace pevf

#endif  // PEVF_FORMS_FRM_SINGLE_H_
