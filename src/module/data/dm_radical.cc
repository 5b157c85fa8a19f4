/*
 * Gives a data module its two server connections, the stamping of rows, and the text handlers of
 * its date, number and code fields. The constructor creates the application-server connection
 * MIDAS, the look-up connection and the saved-conditions dataset. ConnectAppServer then reads the
 * address from the client profile, connects and sends the connect request. It stores the server
 * settings, connects the look-up server to the same endpoint, and opens the data. StampRecord
 * marks a row as stamped in the current edit by making FLAG negative, and ApplyChanges turns each
 * pending FLAG positive before sending. The field handlers share form_'s converter and language
 * texts, Broker() and today_, dateKind_ and dateSeparator_.
 */
#include "module/data/dm_radical.h"

#include <cstdlib>

#include "module/config/alert_log.h"
#include "module/config/date_utils.h"
#include "module/config/pellor_ini.h"
#include "module/config/text_utils.h"
#include "module/data/dataset_events.h"
#include "module/data/field_kinds.h"
#include "module/language/code_converter.h"
#include "module/session/brokers.h"
#include "module/session/outside_calls.h"
#include "platform/dispatch/class_factory.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"

namespace pevf {

using pellor::TDataSet;
using pellor::TField;
using pellor::Variant;

PELLOR_DEFINE_CLASS(TdmRadical, pellor::TDataModule);

// Each name bound here is a name a field's event can refer to. A new kind's handler needs an entry
// here too. The edit-mask methods, CodeFieldSetText and BarCodeSetText are not bound.
void TdmRadical::DefineProperties(pellor::PropertyBuilder<TdmRadical>& p) {
  using T = TdmRadical;
  p.Handler("DateFieldGetText", &T::DateFieldGetText)
      .Handler("DateFieldSetText", &T::DateFieldSetText)
      .Handler("DateFieldValidate", &T::DateFieldValidate)
      .Handler("DateTimeFieldGetText", &T::DateTimeFieldGetText)
      .Handler("TimeFieldGetText", &T::TimeFieldGetText)
      .Handler("TimeFieldSetText", &T::TimeFieldSetText)
      .Handler("TimeFieldValidate", &T::TimeFieldValidate)
      .Handler("DayFieldSetText", &T::DayFieldSetText)
      .Handler("DayFieldValidate", &T::DayFieldValidate)
      .Handler("MonthFieldSetText", &T::MonthFieldSetText)
      .Handler("MonthFieldValidate", &T::MonthFieldValidate)
      .Handler("MDFieldGetText", &T::MDFieldGetText)
      .Handler("MDFieldSetText", &T::MDFieldSetText)
      .Handler("MDFieldValidate", &T::MDFieldValidate)
      .Handler("YMFieldGetText", &T::YMFieldGetText)
      .Handler("YMFieldSetText", &T::YMFieldSetText)
      .Handler("YMFieldValidate", &T::YMFieldValidate)
      .Handler("YearFieldGetText", &T::YearFieldGetText)
      .Handler("YearFieldSetText", &T::YearFieldSetText)
      .Handler("SecondFldGetText", &T::SecondFldGetText)
      .Handler("SecondFldSetText", &T::SecondFldSetText)
      .Handler("PercentFieldGetText", &T::PercentFieldGetText)
      .Handler("PercentFieldSetText", &T::PercentFieldSetText)
      .Handler("BarCodeFieldSetText", &T::BarCodeFieldSetText)
      .Handler("CostFieldSetText", &T::CostFieldSetText)
      .Handler("CustomerFieldSetText", &T::CustomerFieldSetText)
      .Handler("ProviderFieldSetText", &T::ProviderFieldSetText)
      .Handler("DOGetText", &T::DOGetText)
      .Handler("DOSetText", &T::DOSetText);
}

// Both connections start on the local address. ConnectAppServer later sets the real address and
// port, and the look-up connection copies them from MIDAS. cdsSaveCondition reaches its provider
// through MIDAS, so it can only open once MIDAS is connected.
TdmRadical::TdmRadical(pellor::TComponent* owner, IDataForm* form) : TDataModule(owner), form_(form) {
  midas_ = Create<pellor::TSocketConnection>(this);
  midas_->SetName("MIDAS");
  midas_->SetServerName(kAppServerClass);
  midas_->SetServerGUID(kAppServerId);
  midas_->SetAddress(kLocalServerAddress);

  saveCondition_ = Create<pellor::TClientDataSet>(this);
  saveCondition_->SetName("cdsSaveCondition");
  saveCondition_->SetProviderName(appserver::kProviderConSave);
  saveCondition_->SetRemoteServer(midas_);
  // Saved conditions are indexed by name, then creator, then program.
  saveCondition_->AddIndex("Index1", "NCONDITION;CREATOR;PROGRAMME");

  lookUpData_ = Create<pellor::TSocketConnection>(this);
  lookUpData_->SetName("scLookUpData");
  lookUpData_->SetServerName(kLookupServerClass);
  lookUpData_->SetServerGUID(kLookupServerId);
  lookUpData_->SetAddress(kLocalServerAddress);
}

TdmRadical::~TdmRadical() = default;

// With no broker set, this throws an EComponentError naming the module. Stamping, refusals and
// look-ups therefore stop with that error and never touch a null broker.
TBrokers& TdmRadical::Broker() const {
  if (brokers_ == nullptr) throw pellor::EComponentError(Name() + ": the data module has no broker");
  return *brokers_;
}

std::string TdmRadical::LangText(std::string_view className, std::string_view key, std::string_view defaultText) const {
  return form_->LanguageText(className, key, defaultText);
}

// The message is shown first, and the silent EAbort then unwinds the caller. Code after a Refuse
// call never runs, and a validate or set-text handler that refuses leaves the field unchanged.
void TdmRadical::Refuse(const std::string& code, const std::vector<Variant>& args) const {
  Broker().ShowMsg("E", code, args);
  throw pellor::EAbort();
}

// With no converter on the form the text passes through unchanged. Otherwise it is converted from
// the interface form to the database form.
std::string TdmRadical::ToDatabase(const std::string& text) const {
  const TCodeConverter* converter = form_->Converter();
  return converter == nullptr ? text : pellor::VarToStr(converter->UIToDB(Variant(text)));
}

std::string TdmRadical::ToDisplay(const std::string& text) const {
  const TCodeConverter* converter = form_->Converter();
  return converter == nullptr ? text : pellor::VarToStr(converter->DBToUI(Variant(text)));
}

// Only owned components that are client datasets are collected, in component order. Other datasets
// are skipped.
std::vector<pellor::TClientDataSet*> TdmRadical::ClientDataSets() const {
  std::vector<pellor::TClientDataSet*> dataSets;
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* dataSet = dynamic_cast<pellor::TClientDataSet*>(Components(i))) dataSets.push_back(dataSet);
  }
  return dataSets;
}

// ---- connections ----------------------------------------------------------------

bool TdmRadical::ConnectAppServer() {
  std::string address;
  // The profile may give no usable address array. The address then stays empty and the port stays
  // 211.
  int port = 211;
  {
    TPellorIniC profile;
    if (!profile.ErrorCode.empty()) {
      // The profile says why it is unusable ("E;000015"); the address stays
      // empty, so the opening below names the failure to the form's start.
      Broker().ShowMsg(GetToken(profile.ErrorCode, ";", 1), GetToken(profile.ErrorCode, ";", 2));
    } else if (profile.ServerAddresses.IsArray() && profile.ServerAddresses.Dims() == 2) {
      address = pellor::VarToStr(profile.ServerAddresses.At(0, 0));
      port = profile.ServerAddresses.At(1, 0).AsInteger();
    }
  }
  // The connection is closed before the new address and port are set. A connection left open from
  // an earlier call is then not reused.
  midas_->Close();
  midas_->SetAddress(address);
  midas_->SetPort(port);
  if (!midas_->Connected()) {
    // On the local host the server object is created in this process through CreateObject instead
    // of being opened over the socket.
    if (IsLocalHost(address)) {
      midas_->SetAppServer(Variant(pellor::CreateObject(kAppServerClass)));
    } else {
      midas_->Open();
    }
  }
  appServer_ = midas_->AppServer();
  // A connection that yields no dispatch interface returns false without throwing, and nothing
  // below runs.
  if (!appServer_.IsDispatch()) return false;

  TBrokers& broker = Broker();
  // The order of the request array counts: program, user, company, database, connectFlag_ as
  // "True"/"False", and the audit flag as "Y"/"N".
  const Variant request =
      Variant::ArrayOf({Variant(broker.ProgramID()), Variant(broker.UserID()), Variant(broker.CompanyID()),
                        Variant(broker.DatabaseName()), Variant(connectFlag_ ? "True" : "False"),
                        Variant(broker.ProgramAuditFlag() ? "Y" : "N")});
  const int answer = pellor::DispatchCall(appServer_, appserver::kConnect, {request}).AsInteger();
  if (answer != 0) {
    // The server ends the session on a refusal; going on would open a
    // program without rights, so the start stops here.
    throw pellor::EConnectionError("The application server refused the connection (Connect answered " +
                                   pellor::IntToStr(answer) + ")");
  }
  // The settings must be stored before OpenData, which reads them to open the main data.
  // OpenProviderDatasets comes last and opens only what OpenData left closed.
  broker.ServerSettings().SetText(pellor::VarToStr(pellor::DispatchCall(appServer_, appserver::kSvrData)));
  ConnectLookupServer();
  OpenData();
  OpenProviderDatasets();
  return true;
}

// This reuses MIDAS's address and port, so it is meaningful only after ConnectAppServer has set
// them. It answers true in every case; a failing Open throws instead.
bool TdmRadical::ConnectLookupServer() {
  lookUpData_->Close();
  lookUpData_->SetAddress(midas_->Address());
  lookUpData_->SetPort(midas_->Port());
  if (!lookUpData_->Connected()) {
    if (IsLocalHost(lookUpData_->Address())) {
      lookUpData_->SetAppServer(Variant(pellor::CreateObject(kLookupServerClass)));
    } else {
      lookUpData_->Open();
    }
  }
  return true;
}

void TdmRadical::OpenProviderDatasets() {
  for (pellor::TClientDataSet* dataSet : ClientDataSets()) {
    // Datasets without a provider name are local and stay as they are. Active ones are not
    // reopened.
    if (!dataSet->ProviderName().empty() && !dataSet->Active()) dataSet->Open();
  }
}

// ---- stamps and sending ---------------------------------------------------------

bool TdmRadical::IsStampField(std::string_view name) {
  // The match against kStampFieldNames ignores case, so "creator" counts as a stamp field.
  for (const char* stamp : kStampFieldNames) {
    if (pellor::SameText(name, stamp)) return true;
  }
  return false;
}

// Visibility and read-only follow the same flag. Shown stamp fields are read-only, and hidden ones
// are left writable.
void TdmRadical::ShowStampFields(TDataSet& dataSet, bool show) {
  for (TField* field : dataSet.FieldList()) {
    if (!IsStampField(field->FieldName())) continue;
    field->SetVisible(show);
    field->SetReadOnly(show);
  }
}

// Stamp fields the dataset lacks are skipped. Each label comes from the language texts of class
// TdmRadical, with the code-page 936 text as its default.
void TdmRadical::LabelStampFields(TDataSet& dataSet) {
  struct Label {
    const char* field;
    const char* key;
    const char* text;
  };
  static const Label kLabels[] = {{"COMPANY", "sCompany", "公司编号"},
                                  {"CREATOR", "sCreator", "录入者"},
                                  {"USR_GROUP", "sGroup", "组编号"},
                                  {"CREATE_DATE", "sCreateDate", "录入日期"},
                                  {"MODIFIER", "sModifier", "更改者"},
                                  {"MODI_DATE", "sModiDate", "更改日期"},
                                  {"FLAG", "sFlag", "标识"}};
  for (const Label& label : kLabels) {
    TField* field = dataSet.FindField(label.field);
    if (field == nullptr) continue;
    field->SetDisplayLabel(LangText("TdmRadical", label.key, pellor::Cp936(label.text)));
    if (pellor::SameText(label.field, "CREATE_DATE") || pellor::SameText(label.field, "MODI_DATE")) {
      // This replaces any OnGetText the two date fields had, so they show as date and time.
      field->OnGetText = [this](TField* sender, std::string& text, bool displayText) {
        DateTimeFieldGetText(sender, text, displayText);
      };
    }
  }
}

namespace {

// FLAG as an integer; a value that is no number counts as 0.
int FlagValue(const TField& flag) {
  // A null FLAG is 0. The trimmed text is parsed as a float and truncated toward zero, so " -3 "
  // gives -3, "2.7" gives 2 and "abc" gives 0.
  if (flag.IsNull()) return 0;
  std::optional<double> value = pellor::TryStrToFloat(pellor::Trim(flag.AsString()));
  return value ? static_cast<int>(*value) : 0;
}

bool Editing(const TDataSet& dataSet) {
  return dataSet.State() == pellor::dsEdit || dataSet.State() == pellor::dsInsert;
}

}  // namespace

// In insert state a row gets company, creator, create date, user group and FLAG -1. In edit state
// it gets modifier and modify date, and FLAG becomes the next version negated: FLAG 5 becomes -6.
// The dates are whatever today_ holds, as ReadToday filled it. A dataset without FLAG counts as 0,
// and setting FLAG then does nothing because SetFieldText finds no field. Other states change
// nothing.
void TdmRadical::StampRecord(TDataSet& dataSet) {
  TField* flagField = dataSet.FindField("FLAG");
  const int flag = flagField != nullptr ? FlagValue(*flagField) : 0;
  // A negative FLAG was stamped in this edit already.
  if (flag < 0) return;
  TBrokers& broker = Broker();
  if (dataSet.State() == pellor::dsInsert) {
    SetFieldText(dataSet, "COMPANY", broker.CompanyID());
    SetFieldText(dataSet, "CREATOR", broker.UserID());
    SetFieldText(dataSet, "CREATE_DATE", today_);
    SetFieldText(dataSet, "USR_GROUP", broker.UserGroup());
    SetFieldText(dataSet, "FLAG", "-1");
  } else if (dataSet.State() == pellor::dsEdit) {
    SetFieldText(dataSet, "MODIFIER", broker.UserID());
    SetFieldText(dataSet, "MODI_DATE", today_);
    // The version after 999 is 0; the remainder keeps the sign of the
    // dividend, so 999 is sent as 0, not -1000.
    SetFieldText(dataSet, "FLAG", pellor::IntToStr(-(flag + 1) % 1000));
  }
}

// A negative FLAG turns into its absolute value, so -6 is sent as 6. A row that is not being
// edited is put in edit and posted around the change. A missing FLAG, or a FLAG of zero or more,
// leaves the row alone.
void TdmRadical::MakeFlagPositive(TDataSet& dataSet) {
  TField* flag = dataSet.FindField("FLAG");
  if (flag == nullptr || FlagValue(*flag) >= 0) return;
  const bool wasEditing = Editing(dataSet);
  if (!wasEditing) dataSet.Edit();
  SetFieldText(dataSet, "FLAG", pellor::IntToStr(std::abs(FlagValue(*flag))));
  if (!wasEditing) dataSet.Post();
}

bool TdmRadical::ApplyChanges(pellor::TClientDataSet& dataSet) {
  try {
    {
      // Every pending row leaves with a positive FLAG, not only the one the
      // cursor is on: a row edited and left before saving is sent too.
      TDataSetEventsOff quiet(dataSet, TDataSetEventsOff::EditingEvents());
      if (Editing(dataSet)) MakeFlagPositive(dataSet);
    }
    if (Editing(dataSet)) dataSet.Post();
    if (dataSet.ChangeCount() > 0) {
      TDataSetEventsOff quiet(dataSet, TDataSetEventsOff::EditingEvents());
      // Controls are disabled and the position is bookmarked while the walk visits every row.
      // EnableControls runs on both the normal and the failing path. If the bookmark is no longer
      // valid, the cursor stays at the end.
      dataSet.DisableControls();
      const pellor::TBookmark here = dataSet.GetBookmark();
      try {
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
          if (dataSet.UpdateStatus() != pellor::usUnmodified) MakeFlagPositive(dataSet);
        }
        if (dataSet.BookmarkValid(here)) dataSet.GotoBookmark(here);
      } catch (...) {
        dataSet.EnableControls();
        throw;
      }
      dataSet.EnableControls();
    }
    // ApplyUpdates(0) tolerates no errors, so true means the server reported none.
    return dataSet.ApplyUpdates(0) == 0;
  } catch (const pellor::EAbort&) {
    // A post the form stopped (required fields) has shown its message.
    throw;
  } catch (const std::exception& error) {
    // Exceptions other than EAbort are logged under "Class knlRadical-311" with type "D" and
    // raised again.
    LogException(&error, "Class knlRadical-311", "D");
    throw;
  }
}

// ---- fields ----------------------------------------------------------------------

bool TdmRadical::SetFieldText(TDataSet& dataSet, std::string_view fieldName, const std::string& text,
                              bool useTextConversion) {
  // A missing field answers false and nothing is written. The read-only flag is lifted for the
  // write and restored on success and on failure, so shown stamp fields, which ShowStampFields
  // makes read-only, can still be stamped.
  TField* field = dataSet.FindField(fieldName);
  if (field == nullptr) return false;
  const bool readOnly = field->ReadOnly();
  field->SetReadOnly(false);
  try {
    const pellor::TFieldType type = field->DataType();
    const bool number = type == pellor::ftSmallint || type == pellor::ftInteger || type == pellor::ftFloat ||
                        type == pellor::ftCurrency || type == pellor::ftBCD || type == pellor::ftWord ||
                        type == pellor::ftLargeint;
    // Number fields with conversion go through SetText, and so through the field's own parsing and
    // OnSetText handler. Every other case stores the raw string.
    if (number && useTextConversion) {
      field->SetText(text);
    } else {
      // The field cuts a text longer than its size at a character boundary,
      // one byte short when the cut would split a double-byte character.
      field->SetAsString(text);
    }
  } catch (...) {
    field->SetReadOnly(readOnly);
    throw;
  }
  field->SetReadOnly(readOnly);
  return true;
}

bool TdmRadical::ValidateInMaster(TField& field, const std::string& table, const std::string& kind,
                                  const std::string& keyFields, const std::string& typeLetter) {
  TDataSet* dataSet = field.DataSet();
  // The value passes without a check when the field has no dataset, the dataset is not being
  // edited, or the value is empty.
  if (dataSet == nullptr || !Editing(*dataSet) || field.AsString().empty()) return true;
  // keyFields, when given, is a comma list of field names whose values form the key. Otherwise the
  // field's own value is the key. Every name must exist, since FieldByName is used.
  const std::string names = keyFields.empty() ? field.FieldName() : keyFields;
  std::vector<Variant> keys;
  for (const std::string& name : pellor::SplitString(names, ",")) {
    keys.emplace_back(dataSet->FieldByName(pellor::Trim(name))->AsString());
  }
  // The key array always ends with one empty element after the named fields.
  keys.emplace_back(std::string());
  Variant found;
  // When Broker().CheckValue answers true the value passes. Otherwise type "E" refuses with an
  // abort, "W" warns and answers false, and any other letter answers false silently.
  if (!Broker().CheckValue(Variant(table), Variant(kind), Variant::ArrayOf(std::move(keys)), found)) return true;
  if (typeLetter == "E") Refuse("000002", {Variant(field.DisplayLabel())});
  if (typeLetter == "W") Broker().ShowMsg("W", "000005", {Variant(field.DisplayLabel())}, true);
  return false;
}

// A table prefix on a source name is dropped. A source that is empty or not in the dataset is
// skipped, but it still uses its target position. A target's own alias overrides defaultAlias.
// With fields "A.ITEM,QTY", targets "B.ITM", alias "T" and QTY holding 5, the condition is
// "B.ITM=" plus ITEM's quoted text, then " and T.QTY=5". A null number or date writes NULL.
void TdmRadical::BuildKeyCondition(const TDataSet& dataSet, std::string_view fields, std::string& condition,
                                   std::string_view defaultAlias, std::string_view targets) {
  condition.clear();
  const std::vector<std::string> sources = pellor::SplitString(fields, ",");
  const std::vector<std::string> targetNames = pellor::SplitString(targets, ",");
  for (size_t i = 0; i < sources.size(); ++i) {
    std::string source = pellor::Trim(sources[i]);
    if (size_t dot = source.rfind('.'); dot != std::string::npos) source = source.substr(dot + 1);
    const TField* field = dataSet.FindField(source);
    if (source.empty() || field == nullptr) continue;
    std::string target = i < targetNames.size() ? pellor::Trim(targetNames[i]) : std::string();
    if (target.empty()) target = source;
    std::string alias(defaultAlias);
    if (size_t dot = target.find('.'); dot != std::string::npos) {
      alias = target.substr(0, dot);
      target = target.substr(dot + 1);
    }
    const pellor::TFieldType type = field->DataType();
    std::string value;
    if (pellor::IsNumericFieldType(type) || pellor::IsDateTimeFieldType(type)) {
      value = field->IsNull() ? "NULL" : field->AsString();
    } else {
      // Quotes inside the value are doubled: "A'B" is looked for as it is.
      value = QuotedSqlText(field->AsString());
    }
    if (!condition.empty()) condition += " and ";
    condition += alias + "." + target + "=" + value;
  }
}

// The server's answer wins when it is non-empty. Without a dispatch interface, on an empty answer,
// or on any error, which is swallowed, today_ becomes the local date as an 8-character text.
void TdmRadical::ReadToday() {
  try {
    if (appServer_.IsDispatch()) {
      std::string today =
          pellor::VarToStr(pellor::DispatchCall(appServer_, appserver::kWhatIs, {Variant(appserver::kWhatIsToday)}));
      if (!today.empty()) {
        today_ = today;
        return;
      }
    }
  } catch (const std::exception&) {
  }
  today_ = pellor::DateToStr8(pellor::Today());
}

// Only null data fields change: numbers become "0" and text fields become empty. Dates, memos and
// other types stay null. OnValidate is detached meanwhile and restored on every path. Passing
// false for the conversion makes numbers take SetAsString, bypassing their display handlers.
void TdmRadical::NullNumbersToZero(TDataSet& dataSet) {
  for (TField* field : dataSet.FieldList()) {
    if (field->FieldKind() != pellor::fkData || !field->IsNull()) continue;
    const pellor::TFieldType type = field->DataType();
    const bool number = pellor::IsNumericFieldType(type);
    const bool text = type == pellor::ftString || type == pellor::ftFixedChar || type == pellor::ftWideString;
    if (!number && !text) continue;
    pellor::TFieldNotifyEvent validate = std::move(field->OnValidate);
    field->OnValidate = nullptr;
    try {
      SetFieldText(dataSet, field->FieldName(), number ? "0" : "", false);
    } catch (...) {
      field->OnValidate = std::move(validate);
      throw;
    }
    field->OnValidate = std::move(validate);
  }
}

// Every dataset component is covered, not only client datasets. Labels are converted only when a
// converter exists. Text and memo fields get the DO handlers only where no handler is set, so kind
// handlers assigned earlier stay.
void TdmRadical::ConvertDisplayTexts() {
  const TCodeConverter* converter = form_->Converter();
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* dataSet = dynamic_cast<TDataSet*>(Components(i));
    if (dataSet == nullptr) continue;
    for (TField* field : dataSet->FieldList()) {
      if (converter != nullptr)
        field->SetDisplayLabel(pellor::VarToStr(converter->UIConvert(Variant(field->DisplayLabel()))));
      const pellor::TFieldType type = field->DataType();
      if (type != pellor::ftString && type != pellor::ftFixedChar && type != pellor::ftMemo) continue;
      if (!field->OnGetText) {
        field->OnGetText = [this](TField* sender, std::string& text, bool displayText) {
          DOGetText(sender, text, displayText);
        };
      }
      if (!field->OnSetText)
        field->OnSetText = [this](TField* sender, const std::string& text) { DOSetText(sender, text); };
    }
  }
}

// ---- field kinds ---------------------------------------------------------------------

namespace {

bool IsTextField(const TField& field) { return pellor::IsStringFieldType(field.DataType()); }

}  // namespace

void TdmRadical::DateFieldGetText(TField* sender, std::string& text, bool) {
  if (sender->IsNull()) {
    text.clear();
    return;
  }
  // A text field holds an 8-character date parsed with Str8ToDate. A date field is read directly.
  // Both are shown per dateKind_ and dateSeparator_.
  const pellor::TDateTime date = IsTextField(*sender) ? Str8ToDate(sender->AsString()) : sender->AsDateTime();
  text = DateToDisplay(dateKind_, dateSeparator_, date);
}

void TdmRadical::DateFieldSetText(TField* sender, const std::string& text) {
  if (IsTextField(*sender)) {
    // A text field stores the typed date normalised to its stored text form, with no date
    // conversion.
    sender->SetAsString(fieldkind::DateInputToText(text, dateKind_, dateSeparator_));
    return;
  }
  const pellor::TDateTime date = DisplayToDate(text, dateKind_, dateSeparator_);
  // A typed date that yields 0 or less clears the field instead of storing a value.
  if (date > 0) {
    sender->SetAsDateTime(date);
  } else {
    sender->Clear();
  }
}

void TdmRadical::DateFieldValidate(TField* sender) {
  // Only text date fields being edited are checked. A value that is not a valid 8-character date
  // refuses with "000005".
  if (sender->DataSet() == nullptr || !Editing(*sender->DataSet()) || !IsTextField(*sender)) return;
  if (!IsValidDate8(sender->AsString())) Refuse("000005");
}

std::string TdmRadical::DateFieldEditMask() const { return fieldkind::DateEditMask(dateKind_, dateSeparator_); }

void TdmRadical::DateTimeFieldGetText(TField* sender, std::string& text, bool) {
  if (sender->IsNull()) {
    text.clear();
    return;
  }
  const pellor::TDateTime value = IsTextField(*sender) ? Str17ToDateTime(sender->AsString()) : sender->AsDateTime();
  // A zero date-time shows as empty, like a null one.
  text = value == 0 ? std::string() : DateTimeToDisplay(dateKind_, dateSeparator_, value);
}

void TdmRadical::TimeFieldGetText(TField* sender, std::string& text, bool) {
  text = sender->IsNull() ? std::string() : fieldkind::TimeToDisplay(sender->AsString());
}

void TdmRadical::TimeFieldSetText(TField* sender, const std::string& text) {
  sender->SetAsString(fieldkind::TimeFromInput(text));
}

namespace {

// Runs a kind's check on a field being edited; `check` answers the message
// code of a value it refuses.
template <class Check>
std::optional<std::string> CheckWhileEditing(const TField& field, Check check) {
  // With no dataset or no edit in progress the check is skipped and nothing is refused. Otherwise
  // the check sees the stored text.
  if (field.DataSet() == nullptr || !Editing(*field.DataSet())) return std::nullopt;
  return check(field.AsString());
}

}  // namespace

void TdmRadical::TimeFieldValidate(TField* sender) {
  if (auto code = CheckWhileEditing(*sender, fieldkind::TimeError)) Refuse(*code);
}

std::string TdmRadical::TimeFieldEditMask() const { return fieldkind::TimeEditMask(); }

void TdmRadical::DayFieldSetText(TField* sender, const std::string& text) {
  sender->SetAsString(fieldkind::TwoDigitsFromInput(text));
}

void TdmRadical::DayFieldValidate(TField* sender) {
  if (auto code = CheckWhileEditing(*sender, fieldkind::DayError)) Refuse(*code);
}

std::string TdmRadical::DayFieldEditMask() const { return fieldkind::DayEditMask(); }

void TdmRadical::MonthFieldSetText(TField* sender, const std::string& text) {
  sender->SetAsString(fieldkind::TwoDigitsFromInput(text));
}

void TdmRadical::MonthFieldValidate(TField* sender) {
  if (auto code = CheckWhileEditing(*sender, fieldkind::MonthError)) Refuse(*code);
}

std::string TdmRadical::MonthFieldEditMask() const { return fieldkind::MonthEditMask(); }

void TdmRadical::MDFieldGetText(TField* sender, std::string& text, bool) {
  text = sender->IsNull() ? std::string() : fieldkind::MonthDayToDisplay(sender->AsString(), dateKind_, dateSeparator_);
}

void TdmRadical::MDFieldSetText(TField* sender, const std::string& text) {
  sender->SetAsString(fieldkind::MonthDayFromInput(text, dateKind_, dateSeparator_));
}

std::string TdmRadical::CurrentYear() const {
  // The year comes from the server's date in today_ when that has 8 characters, else from the
  // local clock.
  if (today_.size() == 8) return today_.substr(0, 4);
  return pellor::DateToStr8(pellor::Today()).substr(0, 4);
}

void TdmRadical::MDFieldValidate(TField* sender) {
  // The month and day are checked against the current year, not a year taken from the field.
  const std::string year = CurrentYear();
  auto check = [&year](std::string_view stored) { return fieldkind::MonthDayError(stored, year); };
  if (auto code = CheckWhileEditing(*sender, check)) Refuse(*code);
}

std::string TdmRadical::MDFieldEditMask() const { return fieldkind::MonthDayEditMask(dateSeparator_); }

void TdmRadical::YMFieldGetText(TField* sender, std::string& text, bool) {
  text =
      sender->IsNull() ? std::string() : fieldkind::YearMonthToDisplay(sender->AsString(), dateKind_, dateSeparator_);
}

void TdmRadical::YMFieldSetText(TField* sender, const std::string& text) {
  sender->SetAsString(fieldkind::YearMonthFromInput(text, dateKind_, dateSeparator_));
}

void TdmRadical::YMFieldValidate(TField* sender) {
  if (auto code = CheckWhileEditing(*sender, fieldkind::YearMonthError)) Refuse(*code);
}

std::string TdmRadical::YMFieldEditMask() const { return fieldkind::YearMonthEditMask(dateKind_, dateSeparator_); }

void TdmRadical::YearFieldGetText(TField* sender, std::string& text, bool) {
  // A stored year that is not a number is shown as year 0.
  text = sender->IsNull()
             ? std::string()
             : fieldkind::YearToDisplay(pellor::StrToIntDef(pellor::Trim(sender->AsString()), 0), dateKind_);
}

void TdmRadical::YearFieldSetText(TField* sender, const std::string& text) {
  sender->SetAsString(fieldkind::YearFromInput(text, dateKind_));
}

std::string TdmRadical::YearFieldEditMask() const { return fieldkind::YearEditMask(dateKind_); }

void TdmRadical::SecondFldGetText(TField* sender, std::string& text, bool) {
  text = sender->IsNull() ? std::string() : SecondsToDuration(sender->AsLargeInt());
}

void TdmRadical::SecondFldSetText(TField* sender, const std::string& text) {
  std::optional<int64_t> seconds = fieldkind::DurationFromInput(text);
  // A duration that cannot be read refuses with "100187". Refuse throws, so *seconds is read only
  // when a value came back.
  if (!seconds) Refuse("100187");
  sender->SetAsLargeInt(*seconds);
}

std::string TdmRadical::SecondFieldEditMask() const { return fieldkind::DurationEditMask(); }

void TdmRadical::PercentFieldGetText(TField* sender, std::string& text, bool) {
  text = sender->IsNull() ? std::string() : fieldkind::PercentToDisplay(sender->AsFloat());
}

void TdmRadical::PercentFieldSetText(TField* sender, const std::string& text) {
  sender->SetAsFloat(fieldkind::PercentFromInput(text));
}

std::string TdmRadical::PercentFieldEditMask() const { return fieldkind::PercentEditMask(); }
std::string TdmRadical::NumberFieldDisplayFormat(int decimals) const {
  return fieldkind::NumberDisplayFormat(decimals);
}
std::string TdmRadical::NumberFieldEditFormat() const { return fieldkind::NumberEditFormat(); }

// Both DO handlers pass the text through the form's converter, unchanged when it has none.
void TdmRadical::DOGetText(TField* sender, std::string& text, bool) { text = ToDisplay(sender->AsString()); }

void TdmRadical::DOSetText(TField* sender, const std::string& text) { sender->SetAsString(ToDatabase(text)); }

// ---- code fields checked through look-ups ------------------------------------------------

namespace {

// The look-up kind one further: the kinds of a parameter "2" follow their
// base kind.
std::string NextKind(const std::string& kind) {
  // A numeric kind is incremented with its width kept, assuming IntToZeroStr pads to that width:
  // "61" gives "62" and "09" gives "10". A non-numeric kind comes back unchanged.
  std::optional<int> n = pellor::TryStrToInt(kind);
  return n ? IntToZeroStr(static_cast<int>(kind.size()), *n + 1) : kind;
}

// Value 0 of row 0 of a look-up answer, or empty when it is no array.
std::optional<Variant> FirstValue(const Variant& answer) {
  // A two-dimensional answer gives element (0,0). Otherwise the first element is used, or that
  // element's first item when it is itself an array. An empty array gives nothing.
  if (!answer.IsArray() || answer.Count() == 0) return std::nullopt;
  if (answer.Dims() == 2) return answer.At(0, 0);
  const Variant& row = answer[0];
  if (row.IsArray()) return row.Count() > 0 ? std::optional<Variant>(row[0]) : std::nullopt;
  return row;
}

}  // namespace

void TdmRadical::StoreLookedUp(TField& field, const Variant& answer, const std::string& typed) {
  std::optional<Variant> found = FirstValue(answer);
  // When the look-up finds nothing, the typed text is kept as the value.
  field.SetAsString(found ? pellor::VarToStr(*found) : typed);
  field.FocusControl();
}

void TdmRadical::CodeFieldSetText(TField& field, const std::string& text, const std::string& sysParam,
                                  const std::string& table, const std::string& kind) {
  // Empty input, or system parameter mode "1", stores the converted text with no look-up. Mode "2"
  // queries the next kind, and any other mode queries the given kind.
  const std::string typed = ToDatabase(text);
  const std::string mode = Broker().GetSysParam(sysParam);
  if (typed.empty() || mode == "1") {
    field.SetAsString(typed);
    return;
  }
  const std::string queryKind = mode == "2" ? NextKind(kind) : kind;
  StoreLookedUp(field, Broker().F2GetData(Variant(table), Variant(queryKind), Variant::ArrayOf({Variant(typed)})),
                typed);
}

void TdmRadical::CustomerFieldSetText(TField* sender, const std::string& text) {
  // With SYS054 at "2" a customer code is looked up in COPMA with kind "62"; otherwise "61" is
  // used.
  CodeFieldSetText(*sender, text, "SYS054", "COPMA", "61");
}

void TdmRadical::ProviderFieldSetText(TField* sender, const std::string& text) {
  // The supplier kind is the member supplierQueryKind_, not a fixed number.
  CodeFieldSetText(*sender, text, "SYS055", "PURMA", supplierQueryKind_);
}

void TdmRadical::CostFieldSetText(TField* sender, const std::string& text) {
  CodeFieldSetText(*sender, text, "SYS056", "ACTMA", "66");
}

void TdmRadical::BarCodeFieldSetText(TField* sender, const std::string& text) { BarCodeSetText(*sender, text); }

void TdmRadical::BarCodeSetText(TField& field, const std::string& text, const std::string& table,
                                const std::string& kind) {
  // Empty input, or SYS053 at "1", stores the text directly. A mode other than "2" or "3" returns
  // without storing, so the field keeps its old value.
  const std::string typed = ToDatabase(text);
  const std::string mode = Broker().GetSysParam("SYS053");
  if (typed.empty() || mode == "1") {
    field.SetAsString(typed);
    return;
  }
  if (mode != "2" && mode != "3") return;
  const Variant keys = Variant::ArrayOf({Variant(typed)});
  TField* kindField = BarCodeKindField();
  // When the kind field holds "2", INVMH kind "01" is tried first. An answer without a value falls
  // through to the table look-up below.
  if (kindField != nullptr && kindField->AsString() == "2") {
    // A bar code of the inventory history names its item directly.
    const Variant answer = Broker().F2GetData(Variant("INVMH"), Variant("01"), keys);
    if (FirstValue(answer)) {
      StoreLookedUp(field, answer, typed);
      return;
    }
  }
  const std::string queryKind = mode == "2" ? NextKind(kind) : kind;
  StoreLookedUp(field, Broker().F2GetData(Variant(table), Variant(queryKind), keys), typed);
}

}  // namespace pevf
