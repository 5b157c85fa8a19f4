/*
 * Builds the window for maintaining one table. The constructor creates the page control with a
 * detail page, a user-field page and a browse page holding a read-only grid, and wires the save
 * and cancel buttons and menu items to SaveRecord and CancelChanges. SetupControls then marks the
 * editable combos as required, colours the grid titles, shows combo values as text and finds the
 * last control on each detail page. The record commands move between the detail pages and the
 * browse page, while ShowState and UpdateCommands enable whichever side the record state allows.
 * After the window is shown, AfterShow opens the grid with the start text and runs the start mode,
 * which may add, edit, print or import XML records.
 */
#include "module/forms/frm_single.h"

#include "module/config/alert_log.h"
#include "module/data/dm_single.h"
#include "platform/db/client_dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/dbctrls.h"
#include "platform/xml/xml.h"

namespace pevf {

pellor::TColor GridTitleColourOf(const std::string& fieldName, const std::string& mainKey,
                                 const std::string& requiredFields) {
  // An empty name would match the empty item that the comma padding makes of an empty key list
  // (",,"), so it gets no colour.
  if (fieldName.empty()) return -1;
  // Padding both sides with commas matches whole items only: with keys "ID,CODE", "CODE" finds
  // ",CODE," but "COD" finds nothing. A key colour wins over a required colour.
  if (("," + mainKey + ",").find("," + fieldName + ",") != std::string::npos) return pellor::RGB(0, 200, 200);
  for (const std::string& entry : pellor::SplitString(requiredFields, ";")) {
    const size_t colon = entry.find(':');
    // Only entries whose part before the colon is cdsMain count, after trimming and ignoring case;
    // "cdsBody1:X" and entries without a colon are skipped.
    if (colon == std::string::npos || !pellor::SameText(pellor::Trim(entry.substr(0, colon)), "cdsMain")) continue;
    // Names are trimmed but compared case-sensitively, so "cdsMain: A , B" marks A and B.
    for (const std::string& name : pellor::SplitString(entry.substr(colon + 1), ","))
      if (pellor::Trim(name) == fieldName) return pellor::RGB(255, 255, 175);
  }
  return -1;
}

std::string EditableComboRequirement(const std::vector<TComboOnForm>& combos, const std::string& requiredFields,
                                     const std::string& systemCodePage, const std::string& uiCodePage) {
  // Both code-page texts must equal "936"; one of them alone is not enough.
  if (systemCodePage == "936" && uiCodePage == "936") return "";
  std::string fields;
  for (const TComboOnForm& combo : combos) {
    // Skips combos the user cannot change, and combos not bound to an existing, writable field of
    // the main dataset.
    if (!combo.enabled || !combo.visible || combo.readOnly || !combo.onMainDataSet || !combo.fieldExists ||
        combo.fieldReadOnly || combo.fieldName.empty())
      continue;
    if (combo.name.find("cboUDF") != std::string::npos) continue;
    // Already required on the main dataset: its title would be marked so.
    if (GridTitleColourOf(combo.fieldName, "", requiredFields) >= 0) continue;
    // The check above passes an empty key list, so only the required entry is consulted. The test
    // here keeps a field bound to two combos to one item: combos on A, B, A give "A,B".
    if (("," + fields + ",").find("," + combo.fieldName + ",") != std::string::npos) continue;
    fields += (fields.empty() ? "" : ",") + combo.fieldName;
  }
  // Fields "A,B" give "cdsMain:A,B".
  return fields.empty() ? "" : "cdsMain:" + fields;
}

TfrmSingle::TfrmSingle(pellor::TComponent* owner) : TfrmBase(owner) {
  // The button and the F12 menu item both call SaveRecord; both cancel commands call CancelChanges
  // and ask first.
  AddButton("btnOK", "保存", [this] { SaveRecord(); });
  AddButton("btnCancel", "取消", [this] { CancelChanges(true); });
  AddItem(functionMenu_, "miOK", "确定", pellor::VK_F12, [this] { SaveRecord(); });
  AddItem(functionMenu_, "miCancel", "取消", pellor::scNone, [this] { CancelChanges(true); });
  // miPrior and miNext come from the base form; the static_cast does not check the lookup.
  static_cast<pellor::TMenuItem*>(FindComponent("miPrior"))->SetShortCut(pellor::scCtrl | 'P');
  static_cast<pellor::TMenuItem*>(FindComponent("miNext"))->SetShortCut(pellor::scCtrl | 'N');

  pgHead_ = pellor::TComponent::Create<pellor::TPageControl>(this);
  pgHead_->SetName("pgHead");
  pgHead_->SetParent(this);
  pgHead_->SetAlign(pellor::alClient);
  pgHead_->SetTabHeight(20);
  pgHead_->SetTabWidth(80);
  pgHead_->SetTabStop(false);
  // Sheets join pgHead_ in call order, and DetailPageCount relies on tbsUDF_ and tbsBrowse_
  // staying the last two pages.
  auto page = [this](const char* name, const char* caption) {
    auto* sheet = pellor::TComponent::Create<pellor::TTabSheet>(this);
    sheet->SetName(name);
    sheet->SetCaption(pellor::Cp936(caption));
    sheet->SetPageControl(pgHead_);
    return sheet;
  };
  tbsHead1_ = page("tbsHead1", "详细字段");
  tbsUDF_ = page("tbsUDF", "自定义信息");
  tbsBrowse_ = page("tbsBrowse", "信息浏览");
  // OnChanging fires before the switch, so previousPage_ holds the page ChangePage returns to when
  // it refuses the new one.
  pgHead_->OnChanging = [this](pellor::TObject*, bool&) { previousPage_ = pgHead_->ActivePage(); };
  pgHead_->OnChange = [this](pellor::TObject*) { ChangePage(); };

  gdHead_ = pellor::TComponent::Create<TFDBGrid>(this);
  gdHead_->SetName("gdHead");
  gdHead_->SetParent(tbsBrowse_);
  gdHead_->SetAlign(pellor::alClient);
  gdHead_->SetReadOnly(true);
  gdHead_->SetTitleButtons(true);
  gdHead_->SetDBOptions(gdHead_->DBOptions() + pellor::TDBGridOptions{pellor::dgMultiSelect});
  gdHead_->SetColor(pellor::TColor(15532027));
}

TfrmSingle::~TfrmSingle() = default;

void TfrmSingle::BindBrowseGrid() {
  if (DataModule() != nullptr) gdHead_->SetDataSource(DataModule()->dsMain());
}

int TfrmSingle::DetailPageCount() const {
  int count = pgHead_->PageCount();
  // Drops tbsBrowse_ and then tbsUDF_ only when they sit at the end in that order. Pages Head1,
  // Head2, UDF, Browse give 2; a page added after Browse leaves the count at 5.
  if (count > 0 && pgHead_->Pages(count - 1) == tbsBrowse_) --count;
  if (count > 0 && pgHead_->Pages(count - 1) == tbsUDF_) --count;
  return count;
}

void TfrmSingle::FindPageLastControls() {
  // Recomputed from scratch. A page with no visible, enabled child adds no name, so
  // PageLastControls can be shorter than the page count.
  PageLastControls.clear();
  LastDetailControl = nullptr;
  for (int i = 0; i < DetailPageCount(); ++i) {
    pellor::TTabSheet* sheet = pgHead_->Pages(i);
    pellor::TWinControl* last = nullptr;
    // Only controls the form owns whose direct parent is the sheet are considered; controls inside
    // panels on the sheet are not.
    for (int c = 0; c < ComponentCount(); ++c) {
      auto* control = dynamic_cast<pellor::TWinControl*>(Components(c));
      if (control == nullptr || control->Parent() != sheet || !control->Visible() || !control->Enabled()) continue;
      // The highest TabOrder wins; on a tie the first one found is kept.
      if (last == nullptr || control->TabOrder() > last->TabOrder()) last = control;
    }
    if (last == nullptr) continue;
    PageLastControls.push_back(last->Name());
    // Ends as the last control of the last detail page that has one; pressing Enter there saves,
    // through FormKeyPress.
    LastDetailControl = last;
  }
}

// A grid column whose control-type entry names a combo box of the form
// ("MF004;CustomEdit;cboMF004g") shows the combo box's item text of the value.
void TfrmSingle::ShowGridCombosAsText() {
  auto* single = dynamic_cast<TdmSingle*>(DataModule());
  // Without a TdmSingle data module there is no ComboDisplayText, and the grid shows raw values.
  if (single == nullptr) return;
  const pellor::TStringList& entries = gdHead_->ControlType();
  for (int i = 0; i < entries.Count(); ++i) {
    const std::string entry = entries[i];
    const size_t first = entry.find(';');
    // The text after the first semicolon must begin with "CustomEdit;"; a shorter entry compares
    // unequal and is skipped.
    if (first == std::string::npos || entry.compare(first + 1, 11, "CustomEdit;") != 0) continue;
    const std::string fieldName = entry.substr(0, first);
    pellor::TField* field = Main()->FindField(fieldName);
    if (field == nullptr) continue;
    // The existing handler is captured and chained, so a handler set earlier still produces the
    // starting text.
    pellor::TFieldGetTextEvent inner = field->OnGetText;
    field->OnGetText = [single, fieldName, inner](pellor::TField* sender, std::string& text, bool displayText) {
      if (inner) {
        inner(sender, text, displayText);
      } else {
        text = sender->AsString();
      }
      // Only display text is mapped, while editing text keeps the raw value. The current text is
      // passed both as the target and as a separate copy.
      if (displayText) single->ComboDisplayText(text, std::string(text), fieldName);
    };
  }
}

void TfrmSingle::MarkGridTitles() {
  gdHead_->OnCalcTitleAttributes = [this](pellor::TObject*, pellor::TField* field, pellor::TFont&,
                                          pellor::TBrush& brush, pellor::TAlignment&) {
    // Columns without a field, or titles drawn before a data module exists, keep their default
    // brush.
    if (field == nullptr || DataModule() == nullptr) return;
    // RequiredFields is read on every draw, so fields merged into it later still get coloured.
    const pellor::TColor colour = GridTitleColourOf(field->FieldName(), DataModule()->MainKey(), RequiredFields);
    if (colour >= 0) brush.SetColor(colour);
  };
}

void TfrmSingle::SetupControls() {
  TfrmBase::SetupControls();
  // Combo fields merged into RequiredFields here count as required for the title colours and
  // required checks that follow.
  RequireEditableCombos();
  MarkGridTitles();
  ShowGridCombosAsText();
  // The user-field tab starts hidden and the first detail page active. The last controls are found
  // after that, from what is visible and enabled at this point.
  tbsUDF_->SetTabVisible(false);
  pgHead_->SetActivePage(tbsHead1_);
  FindPageLastControls();
}

void TfrmSingle::RequireEditableCombos() {
  std::vector<TComboOnForm> combos;
  // Takes a snapshot of every data-bound combo the form owns, so that EditableComboRequirement can
  // apply its rules without touching controls.
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* combo = dynamic_cast<pellor::TDBComboBox*>(Components(i));
    if (combo == nullptr) continue;
    TComboOnForm seen;
    seen.name = combo->Name();
    seen.enabled = combo->Enabled();
    seen.visible = combo->Visible();
    seen.readOnly = combo->DataLink().ControlReadOnly();
    seen.onMainDataSet = Main() != nullptr && combo->DataLink().DataSet() == Main();
    seen.fieldName = combo->DataLink().DataField();
    // The field is looked up only for combos on Main(); a combo on another dataset reports
    // fieldExists false and is left out.
    pellor::TField* field = seen.onMainDataSet ? Main()->FindField(seen.fieldName) : nullptr;
    seen.fieldExists = field != nullptr;
    seen.fieldReadOnly = field != nullptr && field->ReadOnly();
    combos.push_back(seen);
  }
  const std::string entry = EditableComboRequirement(combos, RequiredFields, SystemCodePageText(), UICodePageText());
  // Nothing is merged when no combo qualifies.
  if (!entry.empty()) MergeRequiredFields(entry);
}

void TfrmSingle::ShowState(int state) {
  // Only state 1 counts as browsing. Every other state enables the detail pages that Has allows
  // and disables the browse page.
  const bool editing = state != 1;
  // Visits at most pages 0 to 14, and the browse sheet is always skipped.
  for (int i = 0; i < pgHead_->PageCount() && i <= 14; ++i) {
    pellor::TTabSheet* sheet = pgHead_->Pages(i);
    if (sheet == tbsBrowse_) continue;
    sheet->SetEnabled(Has(i) && editing);
  }
  tbsBrowse_->SetEnabled(!editing);
  // Keys are typed when a record is new, never changed afterwards.
  if (DataModule() != nullptr && Main() != nullptr) {
    const std::string keys = DataModule()->MainKey();
    for (int c = 0; c < ComponentCount(); ++c) {
      auto* editor = dynamic_cast<pellor::TDBEdit*>(Components(c));
      if (editor == nullptr) continue;
      const std::string field = editor->DataLink().DataField();
      // Key editors are matched as whole items of the key list. State 2 disables them, and any
      // other state enables them.
      if (!field.empty() && ("," + keys + ",").find("," + field + ",") != std::string::npos)
        editor->SetEnabled(state != 2);
    }
  }
  // The base runs after the pages and key editors are set.
  TfrmBase::ShowState(state);
}

void TfrmSingle::UpdateCommands() {
  TfrmBase::UpdateCommands();
  // Save and cancel work only outside browse, and the browse tab is hidden during an edit so it
  // cannot be clicked.
  const bool editing = recordState_ != TRecordState::kBrowse;
  // Lookups go by name, and the cast lets a missing control be skipped.
  for (const char* name : {"btnOK", "btnCancel"})
    if (auto* control = dynamic_cast<pellor::TControl*>(FindComponent(name))) control->SetEnabled(editing);
  for (const char* name : {"miOK", "miCancel"})
    if (auto* item = dynamic_cast<pellor::TMenuItem*>(FindComponent(name))) item->SetEnabled(editing);
  tbsBrowse_->SetTabVisible(!editing);
}

void TfrmSingle::ChangePage() {
  pellor::TTabSheet* active = pgHead_->ActivePage();
  const bool editing = recordState_ != TRecordState::kBrowse;
  const int index = active != nullptr ? active->PageIndex() : -1;
  // Goes back when the browse page opens during an edit with FocusPageOne set, or when Has(16 +
  // index) is true for a page with index 1 to 14. Page 2, for example, is checked with Has(18).
  const bool bounce =
      (editing && active == tbsBrowse_ && FocusPageOne) || (index >= 1 && index <= 14 && Has(16 + index));
  // Without a recorded previous page, the new page stays.
  if (bounce && previousPage_ != nullptr) pgHead_->SetActivePage(previousPage_);
}

bool TfrmSingle::AddRecord(bool reset) {
  // Refused without the add right, or while a record is already being added or edited.
  if (!CommandEnabled("btnAdd") || recordState_ != TRecordState::kBrowse) return false;
  auto* single = dynamic_cast<TdmSingle*>(DataModule());
  // With reset, kept values are cleared before the base adds. SaveRecord's keep-on-add path passes
  // false and leaves them in place.
  if (reset && single != nullptr) single->ClearKeptValues();
  // The first detail page is shown before the add, so the new record is entered there.
  pgHead_->SetActivePage(tbsHead1_);
  const bool added = TfrmBase::AddRecord(reset);
  // Focus moves only when the add succeeded and the chosen control can take focus.
  if (added && AddFocusControl != nullptr && AddFocusControl->CanFocus()) SetActiveControl(AddFocusControl);
  return added;
}

bool TfrmSingle::EditRecord() {
  if (!CommandEnabled("btnEdit") || recordState_ != TRecordState::kBrowse) return false;
  // A closed or empty main dataset has no record to edit.
  if (Main() == nullptr || !Main()->Active() || Main()->IsEmpty()) return false;
  // Leaves the browse page; with FocusPageOne set, the first page is always chosen.
  if (FocusPageOne || pgHead_->ActivePage() == tbsBrowse_) pgHead_->SetActivePage(tbsHead1_);
  const bool editing = TfrmBase::EditRecord();
  if (editing && EditFocusControl != nullptr && EditFocusControl->CanFocus()) SetActiveControl(EditFocusControl);
  return editing;
}

bool TfrmSingle::SaveRecord() {
  pellor::TClientDataSet* main = Main();
  if (main == nullptr || recordState_ == TRecordState::kBrowse) return false;
  // Captured before saving, because the state returns to browse afterwards and the KeepOnAdd
  // branch needs to know the record was new.
  const bool inserting = recordState_ == TRecordState::kInsert;
  bool saved = false;
  try {
    // A check inside the post (required field, field validation) shows its
    // own message and ends the save with the silent abort.
    if (main->State() == pellor::dsEdit || main->State() == pellor::dsInsert) main->Post();
    saved = DataModule()->ApplyChanges(*main);
    if (!saved) {
      Brokers()->ShowMsg("E", "000008");
      // When the changes are not applied, the remaining record goes back into edit so the user can
      // correct it and save again.
      if (main->State() != pellor::dsEdit && main->State() != pellor::dsInsert && !main->IsEmpty()) main->Edit();
    }
  } catch (const pellor::EAbort&) {
    // Marks the failure, then rethrows so callers such as ImportData can cancel the record.
    LastSaveFailed = true;
    throw;
  }
  if (saved) {
    // After a successful save the window closes when CloseAfterSave is set (start modes 7 and 8).
    // Otherwise a new record was just inserted and KeepOnAdd is set, it starts the next add; if
    // neither holds, it returns to browse.
    if (CloseAfterSave) {
      SetRecordState(TRecordState::kBrowse);
      Close();
    } else if (KeepOnAdd && inserting) {
      SetRecordState(TRecordState::kBrowse);
      AddRecord(false);
    } else {
      SetRecordState(TRecordState::kBrowse);
    }
  }
  LastSaveFailed = !saved;
  return saved;
}

bool TfrmSingle::CancelChanges(bool ask) {
  const bool cancelled = TfrmBase::CancelChanges(ask);
  // A cancel that goes through resets the condition to "1=1", which is true for every row.
  if (cancelled) CurrentCondition = "1=1";
  return cancelled;
}

bool TfrmSingle::CheckRequired(pellor::TDataSet& dataSet) {
  // For the main dataset in edit or insert, the keys are checked first on their own:
  // RequiredFields is swapped for "cdsMain:" plus the key list (for example "cdsMain:ID,CODE") and
  // restored before the full check.
  if (&dataSet == Main() && (dataSet.State() == pellor::dsEdit || dataSet.State() == pellor::dsInsert)) {
    const std::string saved = RequiredFields;
    RequiredFields = "cdsMain:" + DataModule()->MainKey();
    const bool keysFilled = TfrmBase::CheckRequired(dataSet);
    RequiredFields = saved;
    if (!keysFilled) return false;
  }
  // Every dataset then gets the normal check, including the main dataset once its keys are filled.
  return TfrmBase::CheckRequired(dataSet);
}

void TfrmSingle::OpenWith(pellor::TClientDataSet& dataSet, const std::string& condition, const std::string& order) {
  TfrmBase::OpenWith(dataSet, condition, order);
  // RecordChanged follows every open, including the start-text open in AfterShow.
  RecordChanged();
}

void TfrmSingle::FormShow() {
  // Reset on each show; AfterShow sets it again when it opens the grid with a start text.
  OpenedWithStartText = false;
  LayoutToolbar(*toolBar_);
  TfrmRadical::FormShow();
  // Closed once the window has been shown, as the user would close it.
  if (CloseAfterShow) pellor::PostMessage(Handle(), pellor::WM_CLOSE, 0, 0);
}

void TfrmSingle::AfterShow() {
  TfrmBase::AfterShow();
  const std::string startText = StartText();
  // Start mode 11 treats the start text as XML for ImportData, not as a condition, so the grid is
  // not opened with it.
  if (!startText.empty() && StartMode() != 11) {
    OpenedWithStartText = true;
    // An open failure is logged and rethrown, so the browse page and the start modes are skipped.
    try {
      OpenWith(*Main(), AdjustCondition(startText), "");
    } catch (const std::exception& error) {
      WriteAlertLog("Class BaseCF-476", error.what(), 'D');
      throw;
    }
    // Either way the browse page is shown before the modes run; an add or edit then moves to the
    // first detail page.
    pgHead_->SetActivePage(tbsBrowse_);
  } else {
    pgHead_->SetActivePage(tbsBrowse_);
  }
  BeforeStartModes();
  // The start text is cleared before the modes run, but the local copy still reaches ImportData.
  SetStartText("");
  RunStartModes(startText);
}

// Each mode runs only with the right for its command; without it the window
// stays in browse.
void TfrmSingle::RunStartModes(const std::string& startText) {
  switch (StartMode()) {
    // Modes 1 and 3 rely on AddRecord and EditRecord to check their own rights.
    case 1: AddRecord(true); break;
    case 3: EditRecord(); break;
    case 5:
      if (CommandEnabled("btnPrint")) PrintRecord();
      break;
    case 7:
      if (!CommandEnabled("btnAdd")) break;
      // CloseAfterSave is set only after the right check, so the window closes once its one record
      // is saved, and FormClose reports 1.
      CloseAfterSave = true;
      AddRecord(true);
      break;
    case 8:
      if (!CommandEnabled("btnEdit")) break;
      CloseAfterSave = true;
      EditRecord();
      break;
    case 11:
      if (CommandEnabled("btnAdd")) ImportData(startText);
      break;
    default: break;
  }
}

// <dataimport headfields="F|F" bodyfields="F|F"> holds one element per
// record: head/row carries the head fields as attributes, each child of body
// a row of cdsBody1 (for programs that have one). Each record is added and
// saved as a user would; the first that fails ends the import.
bool TfrmSingle::ImportData(const std::string& text) {
  if (text.empty()) return false;
  // Stops each save from opening another add, because the loop adds the next record itself.
  KeepOnAdd = false;
  // The guard sets CloseAfterShow on every way out, including failures and exceptions.
  struct CloseAfter {
    TfrmSingle* form;
    ~CloseAfter() { form->CloseAfterShow = true; }
  } closeAfter{this};
  // Falls back to 936 when the UI code page is not a number.
  const int codePage = pellor::StrToIntDef(KvConverter()->UICodePage(), 936);
  pellor::XmlDocument document;
  try {
    // A text without a declaration comes in the program's code page.
    const bool declared = text.find("encoding=") != std::string::npos;
    document.LoadText(declared ? text : pellor::XmlNode::FromCodePage(text, codePage));
  } catch (const pellor::EXmlError& error) {
    // A parse error ends the import before any record is added.
    Brokers()->ShowMsg("E", "000032", {pellor::Variant(std::string("XML: ") + error.what())});
    return false;
  }
  // The element is searched for anywhere in the document.
  const pellor::XmlNode import = document.SelectSingleNode("//dataimport");
  if (!import) {
    Brokers()->ShowMsg("E", "000032", {pellor::Variant(std::string("XML: no dataimport element"))});
    return false;
  }
  // Only fields named in headfields and bodyfields are copied; other attributes are ignored, and
  // empty names are skipped below.
  const std::vector<std::string> headFields = pellor::SplitString(import.Attribute("headfields"), "|");
  const std::vector<std::string> bodyFields = pellor::SplitString(import.Attribute("bodyfields"), "|");
  // Body rows are imported only when the data module has a dataset named cdsBody1.
  auto* body =
      DataModule() != nullptr ? dynamic_cast<pellor::TDataSet*>(DataModule()->FindComponent("cdsBody1")) : nullptr;
  for (const pellor::XmlNode& record : import.ChildElements()) {
    // If the add is refused, the import stops, and records saved earlier stay saved.
    if (!AddRecord(true)) return false;
    try {
      if (const pellor::XmlNode row = record.SelectSingleNode("head/row")) {
        for (const std::string& field : headFields) {
          if (!field.empty() && row.HasAttribute(field))
            TdmRadical::SetFieldText(*Main(), field, row.Attribute(field, codePage));
        }
      }
      if (const pellor::XmlNode rows = record.ChildElement("body"); rows && body != nullptr) {
        for (const pellor::XmlNode& line : rows.ChildElements()) {
          // Each body element appends and posts one row before the head record is saved.
          body->Append();
          for (const std::string& field : bodyFields) {
            if (!field.empty() && line.HasAttribute(field))
              TdmRadical::SetFieldText(*body, field, line.Attribute(field, codePage));
          }
          body->Post();
        }
      }
      // A save that fails without an abort stops the import and leaves that record in edit, as
      // SaveRecord left it.
      if (!SaveRecord()) return false;
    } catch (const pellor::EAbort&) {
      // An abort from a field check or from the save cancels the current record without asking,
      // then ends the import.
      CancelChanges(false);
      return false;
    }
  }
  // True when every record saved, and also when the element has no records.
  return true;
}

void TfrmSingle::FormClose(TCloseAction& action) {
  TfrmBase::FormClose(action);
  // The window frees itself when closed.
  action = TCloseAction::caFree;
  // Result 1 for the one-record modes 7 and 8, 2 for everything else.
  resultCode_ = (StartMode() == 7 || StartMode() == 8) ? 1 : 2;
}

void TfrmSingle::FormKeyDown(uint16_t& key, pellor::TShiftState shift) {
  const bool ctrl = shift.Contains(pellor::ssCtrl);
  const bool editing = recordState_ != TRecordState::kBrowse;
  // Ctrl+Tab and Ctrl+PgUp/PgDn move between pages; Shift or PgUp moves back.
  if ((ctrl && key == pellor::VK_TAB) || (ctrl && (key == pellor::VK_PRIOR || key == pellor::VK_NEXT))) {
    const bool back = shift.Contains(pellor::ssShift) || key == pellor::VK_PRIOR;
    int index = pgHead_->ActivePageIndex();
    const int browse = tbsBrowse_->PageIndex();
    if (back) {
      // While editing, going back from page 0 wraps to the page before browse, and hidden pages
      // are skipped down to 0. With pages Head1, UDF (hidden), Browse, back from 0 tries page 1,
      // finds it hidden and lands on 0.
      index = (editing && index == 0) ? browse - 1 : index - 1;
      while (index > 0 && !pgHead_->Pages(index)->TabVisible()) --index;
    } else {
      index = index + 1;
      // While editing, reaching the browse page wraps forward to 0. In browse, an index past the
      // end is ignored below, so the page stays.
      if (editing && index >= browse) index = 0;
    }
    if (index >= 0 && index < pgHead_->PageCount()) {
      // previousPage_ is set here as OnChanging would set it, so ChangePage can send the user
      // back.
      previousPage_ = pgHead_->ActivePage();
      pgHead_->SetActivePageIndex(index);
      ChangePage();
    }
    // The key is consumed even when no page changed.
    key = 0;
    return;
  }
  // Enter on the browse grid opens the first detail page.
  if (key == pellor::VK_RETURN && pgHead_->ActivePage() == tbsBrowse_ && ActiveControl() == gdHead_) {
    pgHead_->SetActivePage(tbsHead1_);
    ChangePage();
    key = 0;
    return;
  }
  TfrmBase::FormKeyDown(key, shift);
}

void TfrmSingle::FormKeyPress(char& key) {
  // Enter acts only while the main dataset is not in browse; memos keep Enter for new lines.
  if (key == '\r' && Main() != nullptr && Main()->State() != pellor::dsBrowse) {
    pellor::TWinControl* active = ActiveControl();
    if (active != nullptr && dynamic_cast<pellor::TMemo*>(active) == nullptr) {
      key = 0;
      // Enter on the last detail control saves through RunCommand; on any other control it moves
      // to the next tab stop.
      if (active == LastDetailControl) {
        RunCommand([this] { SaveRecord(); });
        return;
      }
      SelectNext(active, true, true);
      return;
    }
  }
  TfrmRadical::FormKeyPress(key);
}

PELLOR_DEFINE_CLASS(TfrmSingle, TfrmBase);

}  // namespace pevf
