/*
 * Builds a one-table data module on top of TdmBase. It numbers the last key field, carries chosen
 * field values from one saved insert into the next new record, and fills a new record from start
 * data and defaults. On save it remembers those values and brings the colour dataset back in step
 * with cdsMain. It reports rows the server refused, adds a "MultiSelected" column that mirrors the
 * grid's selection, and sorts by a clicked column. KeptValues, autoNumberField_ and sortField_ are
 * shared state that several methods read and rewrite.
 */
#include "module/data/dm_single.h"

#include "module/config/alert_log.h"
#include "module/config/date_utils.h"
#include "module/config/text_utils.h"
#include "module/data/dataset_events.h"
#include "module/data/udf_fields.h"
#include "module/language/code_converter.h"
#include "module/session/brokers.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"

namespace pevf {

using pellor::TClientDataSet;
using pellor::TDataSet;
using pellor::TField;
using pellor::Variant;

PELLOR_DEFINE_CLASS(TdmSingle, TdmBase);

void TdmSingle::DefineProperties(pellor::PropertyBuilder<TdmSingle>& p) {
  // Registers the handler by name so the property system can bind it to the cdsMain reconcile
  // event.
  p.Handler("cdsMainReconcileError", &TdmSingle::cdsMainReconcileError);
}

TdmSingle::TdmSingle(pellor::TComponent* owner, IDataForm* form) : TdmBase(owner, form) {
  // Binds the reconcile error of cdsMain directly, so a refused row always reaches
  // cdsMainReconcileError.
  cdsMain()->OnReconcileError = [this](TClientDataSet* d, pellor::EReconcileError& e, pellor::TUpdateKind k,
                                       pellor::TReconcileAction& a) { cdsMainReconcileError(d, e, k, a); };
}

void TdmSingle::NotRequired(const std::string& fieldName) {
  // A name with no field in cdsMain is ignored.
  if (TField* field = cdsMain()->FindField(fieldName)) field->SetRequired(false);
}

namespace {

// Returns the trimmed last comma-separated name: "CO, DOC_NO" gives "DOC_NO", and an empty list
// gives empty text.
std::string LastName(const std::string& list) {
  std::vector<std::string> names = pellor::SplitString(list, ",");
  return names.empty() ? std::string() : pellor::Trim(names.back());
}

}  // namespace

// ---- numbering and keys ------------------------------------------------------------------

void TdmSingle::SetAutoNumber(bool on) {
  // An unchanged state returns early, so the chosen field survives. Switching off clears it.
  // Switching on while MainKey is empty leaves it empty until SetMainKey fills it.
  if (on == autoNumber_) return;
  autoNumber_ = on;
  autoNumberField_.clear();
  if (on && !MainKey().empty()) {
    autoNumberField_ = LastName(MainKey());
    NotRequired(autoNumberField_);
  }
}

void TdmSingle::SetMainKey(const std::string& key) {
  TdmBase::SetMainKey(key);
  // Counts the comma-separated key names, so "CO,DOC_NO" gives 2.
  keyFieldCount_ = static_cast<int>(pellor::SplitString(MainKey(), ",").size());
  // Covers SetAutoNumber(true) being called before the key was known.
  if (autoNumber_ && autoNumberField_.empty()) {
    autoNumberField_ = LastName(MainKey());
    NotRequired(autoNumberField_);
  }
}

std::string TdmSingle::NextNumber() {
  try {
    std::string dateText;
    // A text field is read as an eight-digit date and shown in the user's date order. A date-time
    // field becomes eight-digit text. Any other field type leaves the date empty.
    if (!NumberingDateField.empty()) {
      TField* field = cdsMain()->FieldByName(NumberingDateField);
      if (pellor::IsStringFieldType(field->DataType())) {
        dateText = DateToDisplay(DateKind(), "", Str8ToDate(field->AsString()));
      } else if (pellor::IsDateTimeFieldType(field->DataType())) {
        dateText = pellor::DateToStr8(field->AsDateTime());
      }
    } else {
      dateText = DateToDisplay(DateKind(), "", Str8ToDate(Today()));
    }
    // Any exception here, or an empty answer, falls through to message "000033" and an empty
    // number.
    std::string number = Broker().QueryMaxSeq(*cdsMain(), MainTable(), MainKey(), dateText);
    // The broker answers "unKnow" when it could not count: that is no key.
    if (number != kUnknownSeq && !number.empty()) return number;
  } catch (const std::exception&) {
  }
  Broker().ShowMsg("E", "000033");
  return std::string();
}

// ---- a new record --------------------------------------------------------------------------

void TdmSingle::RememberKeptValues(TDataSet& dataSet) {
  // Rewrites each line as "name=value " with a trailing blank. Names whose field is missing keep
  // their old line, and a value that cannot be read is stored as empty.
  for (int i = KeptValues.Count() - 1; i >= 0; --i) {
    const std::string name = KeptValues.Names(i);
    TField* field = dataSet.FindField(name);
    if (field == nullptr) continue;
    std::string value;
    try {
      // The blank keeps the line of an empty value, which the list would
      // otherwise drop together with the name to keep.
      value = field->IsNull() ? std::string() : field->AsString();
    } catch (const std::exception&) {
    }
    KeptValues.Set(i, name + "=" + value + " ");
  }
}

void TdmSingle::RestoreKeptValues(TDataSet& dataSet) {
  for (int i = 0; i < KeptValues.Count(); ++i) {
    const std::string name = KeptValues.Names(i);
    if (dataSet.FindField(name) == nullptr) continue;
    try {
      // Trim removes the blank added when remembering. A failure is swallowed per field, so one
      // bad value does not stop the others.
      SetFieldText(dataSet, name, pellor::Trim(KeptValues.ValueFromIndex(i)));
    } catch (const std::exception&) {
    }
  }
}

void TdmSingle::ClearKeptValues() {
  // Keeps every name but sets its value to a blank, which RestoreKeptValues trims, so those fields
  // are restored as empty text.
  for (int i = 0; i < KeptValues.Count(); ++i) KeptValues.Set(i, KeptValues.Names(i) + "= ");
}

void TdmSingle::ApplyStartValues() {
  const Variant start = Form().StartData();
  // Expects a two-dimensional array whose row 0 holds field names and row 1 their texts, one
  // column per field. For example, At(0,0)="CO" and At(1,0)="01" put "01" into CO. Fewer than two
  // rows sets nothing.
  if (!start.IsArray() || start.Dims() != 2 || start.HighBound(1) < 1) return;
  for (int j = 0; j <= start.HighBound(2); ++j) {
    const std::string name = pellor::VarToStr(start.At(0, j));
    if (name.empty() || cdsMain()->FindField(name) == nullptr) continue;
    try {
      SetFieldText(*cdsMain(), name, pellor::VarToStr(start.At(1, j)));
    } catch (const std::exception&) {
    }
  }
}

void TdmSingle::InitNewRecord() {
  // Clears the flag directly rather than through SetAutoNumber, so autoNumberField_ keeps its
  // name. The order that follows decides who wins: kept values, then start values, then settings
  // defaults, then user-field defaults, each overwriting the earlier ones on the same field.
  autoNumber_ = false;
  RestoreKeptValues(*cdsMain());
  ApplyStartValues();
  for (const auto& [fieldName, text] : Form().SettingsDefaultTexts()) {
    try {
      SetFieldText(*cdsMain(), fieldName, text);
    } catch (const std::exception&) {
    }
  }
  if (const TUDFFields* definitions = Form().UdfDefaultDefinitions()) {
    ApplyUdfDefaults(*cdsMain(), *definitions, Broker(), Form());
  }
}

// ---- reading ---------------------------------------------------------------------------------

void TdmSingle::FetchAllRows(TClientDataSet& dataSet) {
  // Fetches packets until one brings no rows.
  while (dataSet.GetNextPacket() > 0) {
  }
  dataSet.First();
}

int TdmSingle::DecimalsByMap(const std::string& fieldName, int fallback) const {
  // Looks for lines named "0" to "10" and returns the first whose value contains the name. For
  // example, "2=PRICE,AMT" gives DecimalsByMap("AMT", 4) = 2, and a field in no line gives 4.
  for (int decimals = 0; decimals <= 10; ++decimals) {
    const int line = DecimalsMap.IndexOfName(pellor::IntToStr(decimals));
    if (line >= 0 && DecimalsMap.ValueFromIndex(line).find(fieldName) != std::string::npos) return decimals;
  }
  return fallback;
}

void TdmSingle::ComboDisplayText(std::string& text, const std::string& value, const std::string& fieldName) const {
  text = value;
  std::vector<std::string> items;
  // An empty value, or no combo items, leaves the text as the value.
  if (value.empty() || !Form().GridComboItems(fieldName, items)) return;
  for (const std::string& item : items) {
    if (item.find(value) == std::string::npos) continue;
    // An item without a tab is shown whole.
    text = item.substr(0, item.find('\t'));
    return;
  }
}

void TdmSingle::ApplyLocalCurrencyDecimals() {
  // Each of the four digit types has its own field list in CurrencyMap under "SYS003||" plus the
  // type's name. Every non-blank list is formatted with that type's decimals for the local
  // currency SYS003.
  const std::string local = Broker().GetSysParam("SYS003");
  for (int t = 0; t < 4; ++t) {
    const std::string list = CurrencyMap.Values(std::string("SYS003||") + kCurrencyDigitTypeNames[t]);
    if (!pellor::Trim(list).empty()) FormatNumberFields(list, CurrencyDecimals(local, t), true);
  }
}

// ---- editing and saving -------------------------------------------------------------------------

bool TdmSingle::MayEdit() {
  // Without an H11_KEY setting there is no base-data limit. Otherwise only detail datasets other
  // than cdsBody1 are checked, and the first refusal stops editing.
  if (ServerSettings().Values("H11_KEY").empty()) return true;
  for (TClientDataSet* dataSet : ClientDataSets()) {
    if (pellor::SameText(dataSet->Name(), "cdsBody1") || !IsDetailOfMain(*dataSet)) continue;
    std::string refused;
    if (CheckBaseDataPermission(dataSet, "H11", refused)) continue;
    if (refused == "ALL") {
      Broker().ShowMsg("E", "200570");
    } else {
      // The refused items, separated by ";", are shown one per line under two blank lines.
      Broker().ShowMsg("E", "200571", {Variant("\r\n\r\n" + pellor::StringReplaceAll(refused, ";", "\r\n"))});
    }
    return false;
  }
  return true;
}

bool TdmSingle::ApplyChanges(TClientDataSet& dataSet) {
  // Read before the save, and used to remember kept values only after a successful insert.
  const bool inserting = Form().RecordState() == TRecordState::kInsert;
  const bool applied = TdmBase::ApplyChanges(dataSet);
  if (inserting && applied) RememberKeptValues(*cdsMain());
  // An inserted row rereads its own colour, while an update requeries all colours. Their errors
  // are ignored before the grid colours are resynchronised.
  if (Form().ColorManagementOn() && cdsMainColor()->Active()) {
    try {
      if (inserting) {
        Form().RereadRecordColor();
      } else {
        Form().RequeryColors();
      }
    } catch (const std::exception&) {
    }
    SyncColor();
  }
  return applied;
}

void TdmSingle::SyncColor() {
  if (!Form().ColorManagementOn()) return;
  try {
    TClientDataSet& color = *cdsMainColor();
    // Fetches more colour rows when the colour dataset holds fewer rows than cdsMain, so the
    // current key can be found.
    if (color.RecordCount() < cdsMain()->RecordCount()) FetchMore(color, dsMainColor());
    Form().RefreshColorComponents();
    // Locate takes key names separated by ";", so "CO,DOC_NO" becomes "CO;DOC_NO".
    const std::string keys = pellor::StringReplaceAll(MainKey(), ",", ";");
    if (keys.empty() || !cdsMain()->Active() || cdsMain()->IsEmpty()) return;
    if (color.Locate(keys, cdsMain()->FieldValues(keys))) Form().ApplyRecordColors(color);
  } catch (const std::exception&) {
  }
}

void TdmSingle::cdsMainAfterScroll(TDataSet* dataSet) {
  TdmBase::cdsMainAfterScroll(dataSet);
  // Colour sync waits while the form still has start text pending.
  if (!Form().StartTextPending()) SyncColor();
}

void TdmSingle::cdsMainReconcileError(TClientDataSet*, pellor::EReconcileError& error, pellor::TUpdateKind,
                                      pellor::TReconcileAction&) {
  // The refused change stays in the log (the action is left at skip), so the
  // user can correct and save again.
  Form().ShowMessageDialog(ToDisplay(error.Message()), pellor::DialogKind::kError, {mbOK});
  // Logging failures are swallowed so the dialog remains the only effect. Context and
  // PreviousError go out as two 'D' lines.
  try {
    const std::string failed = LangText("TdmSingle", "sFailedSave", pellor::Cp936("保存失败"));
    const std::string program = Broker().ProgramID();
    WriteAlertLog(program, "Single" + failed + "Context :" + error.Context(), 'D');
    WriteAlertLog(program, "Single" + failed + "PreviousError :" + pellor::IntToStr(error.PreviousError()), 'D');
  } catch (...) {
  }
}

// ---- the grid --------------------------------------------------------------------------------------

void TdmSingle::cdsMainBeforeOpen(TDataSet* dataSet) {
  TdmBase::cdsMainBeforeOpen(dataSet);
  TClientDataSet& main = *cdsMain();
  TField* field = main.FindField("MultiSelected");
  if (field == nullptr && main.FieldCount() > 0) {
    // Only beside the template's fields: a dataset without persistent
    // fields makes its own from the provider, and one added field would
    // take their place.
    field = pellor::CreateFieldOfType(pellor::ftString, *this);
    field->SetName("cdsMainMultiSelected");
    field->SetFieldName("MultiSelected");
    field->SetSize(1);
    field->SetFieldKind(pellor::fkInternalCalc);
    field->SetDataSet(&main);
    // Index 0 makes it the first column.
    field->SetIndex(0);
    field->SetReadOnly(true);
    const TCodeConverter* converter = Form().Converter();
    const std::string page = converter != nullptr ? converter->UICodePage() : "936";
    // The label is Chinese for UI code pages 950 and 936 and English otherwise, then passes
    // through the UI converter when there is one.
    field->SetDisplayLabel(page == "950" || page == "936" ? pellor::Cp936("选定") : "Selected");
    if (converter != nullptr)
      field->SetDisplayLabel(pellor::VarToStr(converter->UIConvert(Variant(field->DisplayLabel()))));
    // The field stores nothing; its text is 'Y' or 'N' from the grid's selection state at display
    // time.
    field->OnGetText = [this](TField*, std::string& text, bool) {
      text = std::string(1, Form().GridRowSelected() ? 'Y' : 'N');
    };
  }
  // When no field could be made, the reference is set to null and visibility is skipped. The
  // grid's selection is cleared on every open.
  if (field != nullptr) field->SetVisible(showMultiSelect_);
  multiSelectedField_.Set(field);
  Form().GridUnselectAll();
}

void TdmSingle::SetMultiSelectVisible(bool show) {
  showMultiSelect_ = show;
  if (TField* field = MultiSelectedField()) field->SetVisible(show);
}

namespace {

// Blob, nested, variant and byte fields, and calculated ones, cannot be sorted.
bool Sortable(const TField& field) {
  switch (field.DataType()) {
    case pellor::ftDataSet:
    case pellor::ftADT:
    case pellor::ftBlob:
    case pellor::ftMemo:
    case pellor::ftAggregate:
    case pellor::ftVariant:
    case pellor::ftBytes:
    case pellor::ftVarBytes: return false;
    default: return !field.Calculated();
  }
}

}  // namespace

// An empty name drops the sort and restores DefaultOrder. A named field sorts only in browse
// state. The first click sorts ascending by IndexFieldNames. A second click on the same field
// switches to a descending index named after the field, created once, and a third click goes back
// to ascending.
void TdmSingle::SortByField(const std::string& fieldName) {
  TClientDataSet& main = *cdsMain();
  if (!Form().TitleSortAllowed() || !main.Active()) return;
  const int rowsBefore = main.RecordCount();
  if (fieldName.empty()) {
    if (SortField() == nullptr) return;
    sortField_.Set(nullptr);
    main.SetIndexName("");
    main.SetIndexFieldNames(DefaultOrder);
  } else {
    TField* field = main.FindField(fieldName);
    if (field == nullptr || !Sortable(*field) || Form().RecordState() != TRecordState::kBrowse) return;
    if (field != SortField()) {
      sortField_.Set(field);
      main.SetIndexFieldNames(field->FieldName());
    } else {
      const pellor::TIndexDef* named = main.IndexName().empty() ? nullptr : main.FindIndexDef(main.IndexName());
      const bool ascending =
          !main.IndexFieldNames().empty() || (named != nullptr && !named->options.Contains(pellor::ixDescending));
      if (ascending) {
        const std::string indexName = field->FieldName();
        if (main.FindIndexDef(indexName) == nullptr)
          main.AddIndex(indexName, field->FieldName(), {pellor::ixDescending});
        main.SetIndexName(indexName);
      } else {
        main.SetIndexFieldNames(field->FieldName());
      }
    }
  }
  // The cursor is resettled only when the row count changed.
  if (main.RecordCount() == rowsBefore) return;
  // Settle the cursor on its row again without the form reacting.
  TDataSetEventsOff quiet(main, TDataSetEventsOff::EditingEvents());
  pellor::TDataSource& source = *dsMain();
  pellor::TDataChangeEvent dataChange = std::move(source.OnDataChange);
  pellor::TNotifyEvent stateChange = std::move(source.OnStateChange);
  source.OnDataChange = nullptr;
  source.OnStateChange = nullptr;
  try {
    main.Next();
    main.Prior();
  } catch (const std::exception& error) {
    LogException(&error, "Single-763:", "D");
  }
  source.OnDataChange = std::move(dataChange);
  source.OnStateChange = std::move(stateChange);
}

}  // namespace pevf
