/*
 * The main data module of a program: it builds the main and colour client datasets, opens them as
 * the server settings say, answers the main dataset's events, and formats and reads back number
 * fields. The main dataset's handlers run in the usual order: open (currency formats, record
 * total), new record or edit (stamps), post (required fields) and scroll (fetching, telling the
 * form). Number display depends on state loaded beforehand: the four flags from
 * LoadNumberSettings, the decimals and currency maps, and numberRanges_ from LoadNumberRanges.
 * currencyCache_ holds one server lookup per currency code for the life of the module.
 */
#include "module/data/dm_base.h"

#include <algorithm>

#include "module/config/alert_log.h"
#include "module/config/date_utils.h"
#include "module/config/pellor_ini.h"
#include "module/config/text_utils.h"
#include "module/config/variant_codepage.h"
#include "module/data/base_rules.h"
#include "module/data/dataset_events.h"
#include "module/data/grid_view.h"
#include "module/session/brokers.h"
#include "module/session/outside_calls.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/format.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysutils.h"
#include "platform/ui/forms.h"
#include "platform/xml/xml.h"

namespace pevf {

using pellor::TClientDataSet;
using pellor::TDataSet;
using pellor::TField;
using pellor::Variant;

PELLOR_DEFINE_CLASS(TdmBase, TdmRadical);

void TdmBase::DefineProperties(pellor::PropertyBuilder<TdmBase>& p) {
  using T = TdmBase;
  // Binds each handler name to the member of the same name.
  p.Handler("cdsMainBeforeOpen", &T::cdsMainBeforeOpen)
      .Handler("cdsMainAfterOpen", &T::cdsMainAfterOpen)
      .Handler("cdsMainNewRecord", &T::cdsMainNewRecord)
      .Handler("cdsMainAfterEdit", &T::cdsMainAfterEdit)
      .Handler("cdsMainBeforePost", &T::cdsMainBeforePost)
      .Handler("cdsMainBeforeScroll", &T::cdsMainBeforeScroll)
      .Handler("cdsMainAfterScroll", &T::cdsMainAfterScroll)
      .Handler("MoneyFieldGetText", &T::MoneyFieldGetText)
      .Handler("QuantityFieldGetText", &T::QuantityFieldGetText)
      .Handler("NumberFieldSetText", &T::NumberFieldSetText);
}

namespace {

// Shared by the main and colour datasets: owned by the module, not fetching on demand, with a
// packet of 20 rows until OpenData sets the MAX_RECORD size, and served through the module's own
// MIDAS connection.
TClientDataSet* NewMainDataSet(TdmBase* owner, const char* name) {
  auto* dataSet = pellor::TComponent::Create<TClientDataSet>(owner);
  dataSet->SetName(name);
  dataSet->SetFetchOnDemand(false);
  dataSet->SetPacketRecords(20);
  dataSet->SetRemoteServer(owner->MIDAS());
  return dataSet;
}

}  // namespace

TdmBase::TdmBase(pellor::TComponent* owner, IDataForm* form) : TdmRadical(owner, form) {
  main_ = NewMainDataSet(this, "cdsMain");
  mainSource_ = Create<pellor::TDataSource>(this);
  mainSource_->SetName("dsMain");
  mainSource_->SetDataSet(main_);
  color_ = NewMainDataSet(this, "cdsMainColor");
  colorSource_ = Create<pellor::TDataSource>(this);
  colorSource_->SetName("dsMainColor");
  colorSource_->SetDataSet(color_);

  // The handlers run through the virtual operations, so a program's
  // override is the one the events reach.
  main_->BeforeOpen = [this](TDataSet* d) { cdsMainBeforeOpen(d); };
  main_->AfterOpen = [this](TDataSet* d) { cdsMainAfterOpen(d); };
  main_->OnNewRecord = [this](TDataSet* d) { cdsMainNewRecord(d); };
  main_->AfterEdit = [this](TDataSet* d) { cdsMainAfterEdit(d); };
  main_->BeforePost = [this](TDataSet* d) { cdsMainBeforePost(d); };
  main_->BeforeScroll = [this](TDataSet* d) { cdsMainBeforeScroll(d); };
  main_->AfterScroll = [this](TDataSet* d) { cdsMainAfterScroll(d); };
}

// Each close failure is swallowed so one broken dataset neither stops the others closing nor lets
// an exception leave the destructor; the connection is closed only after all its datasets are.
TdmBase::~TdmBase() {
  for (TClientDataSet* dataSet : ClientDataSets()) {
    try {
      dataSet->Close();
    } catch (...) {
    }
  }
  if (MIDAS()->Connected()) MIDAS()->Close();
}

const pellor::TStringList& TdmBase::ServerSettings() const { return Broker().ServerSettings(); }

TDataSet* TdmBase::DataSetNamed(std::string_view name) const { return dynamic_cast<TDataSet*>(FindComponent(name)); }

bool TdmBase::IsLocalServer() const { return IsLocalHost(MIDAS()->Address()); }

// ---- configuration and opening -----------------------------------------------------

void TdmBase::SetMainKey(const std::string& key) {
  // The comparison ignores letter case, so a key that differs only in case keeps the spelling
  // already stored.
  if (!pellor::SameText(key, mainKey_)) mainKey_ = key;
}

void TdmBase::SetMasterSelect(const std::string& statement) { masterSelectList_ = pevf::MasterSelectList(statement); }

// The detail joins are kept in the statement's own letter case, while the select list is taken as
// ParseDetailSelect returns it.
void TdmBase::SetDetailSelect(const std::string& statement) {
  TDetailSelect detail = ParseDetailSelect(statement);
  detailSelectList_ = std::move(detail.selectList);
  detailJoins_ = std::move(detail.joins);
}

// Reads the packet size, table and key first, because Open sends the request and the packet size
// must be set before it; the select lists are taken only when the system parameter SYS150 starts
// with "Y". A failure of the main Open propagates, while a failure of the colour dataset does not.
bool TdmBase::OpenData() {
  const pellor::TStringList& settings = ServerSettings();
  const int packet = PacketRecordsOf(settings.Values("MAX_RECORD"));
  main_->SetPacketRecords(packet);
  mainTable_ = settings.Values("M11_TABLE");
  SetMainKey(settings.Values("M11_KEY"));
  if (pellor::StartsText("Y", Broker().GetSysParam("SYS150"))) {
    SetMasterSelect(settings.Values("M11_SELECT"));
    SetDetailSelect(settings.Values("D11_SELECT"));
  }
  main_->Open();
  // Runs after Open because the fields exist only once the dataset is open.
  LabelStampFields(*main_);
  // Read before the colour dataset opens, so the result depends only on the main data.
  const bool opened = main_->Active();
  try {
    color_->SetPacketRecords(packet);
    color_->SetRemoteServer(MIDAS());
    color_->SetProviderName(appserver::kProviderColor);
    color_->Open();
  } catch (const std::exception&) {
    // Colours are a help, not the data: the program runs without them.
  }
  return opened;
}

// ---- handlers -----------------------------------------------------------------------

void TdmBase::cdsMainAfterOpen(TDataSet*) {
  ApplyCurrencyFormats();
  // The record total is asked for only when the application server is a dispatch object; otherwise
  // recordTotal_ keeps its earlier value.
  if (AppServer().IsDispatch()) {
    recordTotal_ = pellor::DispatchCall(AppServer(), appserver::kGetRecCount).AsInt64();
  }
}

void TdmBase::cdsMainNewRecord(TDataSet* dataSet) {
  StampRecord(*dataSet);
  InitNewRecord();
  // Runs last, so it sees the values the stamp and the program's own initialisation have already
  // set.
  NullNumbersToZero(*dataSet);
}

void TdmBase::cdsMainAfterEdit(TDataSet* dataSet) {
  // The form's state, not the dataset's, decides: a new record put back into edit after a failed
  // post is still "insert" for the form, so it keeps the stamp cdsMainNewRecord gave it.
  if (Form().RecordState() == TRecordState::kEdit) StampRecord(*dataSet);
}

void TdmBase::cdsMainBeforePost(TDataSet*) {
  // The form has shown what is missing.
  if (!Form().CheckRequiredFields()) throw pellor::EAbort();
}

void TdmBase::cdsMainBeforeScroll(TDataSet*) {
  // Only the last fetched row has nothing behind it to scroll to.
  if (fetchOnScroll_ && main_->RecNo() >= main_->RecordCount()) FetchMore(*main_, mainSource_);
}

void TdmBase::cdsMainAfterScroll(TDataSet*) {
  try {
    // Errors of the form are swallowed so that a failing form update never blocks moving through
    // the records.
    Form().RecordChanged();
  } catch (...) {
  }
}

// ---- dataset helpers -------------------------------------------------------------------

void TdmBase::FetchMore(TClientDataSet& dataSet, pellor::TDataSource* source) {
  // Fetches only in browse state and only while rows remain. The data source's change handlers are
  // detached so that linked controls do not react to each arriving row, and they are restored on
  // both the failing and the normal path.
  if (dataSet.AllFetched() || dataSet.State() != pellor::dsBrowse) return;
  pellor::TDataChangeEvent dataChange;
  pellor::TNotifyEvent stateChange;
  if (source != nullptr) {
    dataChange = std::move(source->OnDataChange);
    stateChange = std::move(source->OnStateChange);
    source->OnDataChange = nullptr;
    source->OnStateChange = nullptr;
  }
  try {
    dataSet.GetNextPacket();
  } catch (...) {
    if (source != nullptr) {
      source->OnDataChange = std::move(dataChange);
      source->OnStateChange = std::move(stateChange);
    }
    throw;
  }
  if (source != nullptr) {
    source->OnDataChange = std::move(dataChange);
    source->OnStateChange = std::move(stateChange);
  }
}

// When rows remain on the server this asks for one further packet; when everything is fetched it
// moves to the last row.
void TdmBase::FetchAll(TClientDataSet& dataSet) {
  if (!dataSet.AllFetched()) {
    dataSet.GetNextPacket();
  } else {
    dataSet.Last();
  }
}

void TdmBase::Requery(TClientDataSet& dataSet, const std::string& condition, const std::string& order) {
  try {
    dataSet.Close();
    // "All" in any letter case means no condition, so the whole table is asked for.
    const std::string where = pellor::SameText(condition, "All") ? std::string() : condition;
    pellor::TCursorScope busy;
    // The condition is converted through the GB code page before it goes to the server; the order
    // text goes as it is. The busy cursor lasts until Open returns or raises.
    dataSet.DataRequest(Variant::ArrayOf({Variant(AnsiToWideCP(where, pellor::kCodePageGB)), Variant(order)}));
    dataSet.Open();
  } catch (const std::exception& error) {
    // A condition the server refuses is no empty result: the user must learn
    // that his query did not run.
    LogException(&error, "knlBase-103", "D");
    throw;
  }
}

// fieldLists has the form "cdsMain:A,B;cdsBody1:C". Only the parts naming this dataset, in any
// letter case, are read. Unknown, read-only, hidden and non-data fields are skipped, and the first
// remaining field whose trimmed text is empty is returned. On false, field is null.
bool TdmBase::FindEmptyRequired(const TDataSet& dataSet, const std::string& fieldLists, TField*& field) {
  field = nullptr;
  for (const std::string& part : pellor::SplitString(fieldLists, ";")) {
    std::string fields = part;
    // SplitFirst takes the dataset name off the front and leaves fields holding the comma list.
    const std::string name = pellor::Trim(SplitFirst(fields, ":"));
    if (!pellor::SameText(name, dataSet.Name())) continue;
    for (const std::string& fieldName : pellor::SplitString(fields, ",")) {
      TField* candidate = dataSet.FindField(pellor::Trim(fieldName));
      if (candidate == nullptr || !candidate->CanModify() || !candidate->Visible() ||
          candidate->FieldKind() != pellor::fkData) {
        continue;
      }
      if (pellor::Trim(candidate->AsString()).empty()) {
        field = candidate;
        return true;
      }
    }
  }
  return false;
}

// The second parameter is not read, and the result is always true; a failing Delete raises
// instead.
bool TdmBase::DeleteCascade(TDataSet& dataSet, bool, bool quiet) {
  // The platform's nested datasets are values of their row, so deleting the
  // row deletes them with it.
  std::vector<TDataSetEventsOff::Slot> slots;
  // When not quiet, the slot list stays empty and the guard below switches nothing off.
  if (quiet) {
    using D = TDataSet;
    slots = {&D::AfterDelete, &D::AfterScroll, &D::BeforeDelete, &D::BeforeScroll};
  }
  TDataSetEventsOff off(dataSet, std::move(slots));
  dataSet.Delete();
  return true;
}

// Worked out anew on every call: the GridViewDataPath entry of the "Client Components" section
// when the profile file exists and has one, otherwise c_Data under the client path, normalised and
// ending in a delimiter.
std::string TdmBase::GridViewFolder() {
  TPellorIniC profile;
  std::string folder;
  if (!profile.IniFileName.empty() && pellor::FileExists(profile.IniFileName)) {
    folder = pellor::TIniFile(profile.IniFileName).ReadString("Client Components", "GridViewDataPath", "");
  }
  if (folder.empty()) folder = profile.ClientPath + "c_Data/";
  return pellor::IncludeTrailingPathDelimiter(pellor::NormalizePath(folder));
}

void TdmBase::LoadGridView(const std::string& userID, const std::string& baseName, TDataSet& dataSet, int bodyNumber) {
  pevf::LoadGridView(GridViewFolder(), userID, baseName, dataSet, bodyNumber);
}

void TdmBase::SaveGridView(const std::string& userID, const std::string& baseName, const TDataSet& dataSet,
                           int bodyNumber) {
  pevf::SaveGridView(GridViewFolder(), userID, baseName, dataSet, bodyNumber);
}

// ---- base-data permission ---------------------------------------------------------------

bool TdmBase::CheckBaseDataPermission(TDataSet* dataSet, std::string prefix, std::string& refused) {
  refused.clear();
  if (dataSet == nullptr || !dataSet->Active() || dataSet->IsEmpty()) return true;
  // "F01" becomes "F01_", so the settings read are "F01_KEY" and "F01_TABLE"; "F01_" stays as it
  // is.
  if (prefix.empty() || prefix.back() != '_') prefix += "_";
  const pellor::TStringList& settings = ServerSettings();
  const std::string keys = settings.Values(prefix + "KEY");
  std::string condition;
  // Prefixes starting with F check the first body dataset against the detail key and table; all
  // others check the main dataset against the main key and the table of the prefix.
  if (!prefix.empty() && (prefix[0] == 'F' || prefix[0] == 'f')) {
    if (TDataSet* body = DataSetNamed("cdsBody1")) {
      BuildKeyCondition(*body, settings.Values("D11_KEY"), condition, pellor::Trim(settings.Values("D11_TABLE")), keys);
    }
  } else {
    BuildKeyCondition(*main_, mainKey_, condition, pellor::Trim(settings.Values(prefix + "TABLE")), keys);
  }

  int64_t count = 0;
  Variant permitted;
  try {
    pellor::VarArgs args{Variant(prefix), Variant(condition), Variant(0)};
    permitted = pellor::DispatchInvoke(AppServer(), appserver::kGetBaseLimitedRecs, args);
    // The server writes the count of permitted rows back into the third argument.
    count = args[2].AsInt64();
  } catch (const std::exception& error) {
    WriteAlertLog(Broker().ProgramID(), pellor::Cp936("BaseCD-876(对单身或子单身加基础数据权限时出错):") + error.what(),
                  'D');
    // A check that could not be made permits nothing: the user may ask
    // again, but must never work on rows his limit excludes.
    refused = "ALL";
    return false;
  }
  if (count == 0) {
    refused = "ALL";
    return false;
  }
  // A negative count, or one equal to the number of rows, means nothing is excluded.
  if (count < 0 || count == dataSet->RecordCount()) return true;

  try {
    std::vector<std::string> allowed;
    if (permitted.IsArray()) {
      for (const Variant& key : permitted.Elements()) allowed.push_back(pellor::VarToStr(key));
    }
    std::vector<TField*> keyFields;
    for (std::string name : pellor::SplitString(keys, ",")) {
      name = pellor::Trim(name);
      // A qualified name such as "T.KEY" is looked up as "KEY".
      if (size_t dot = name.find('.'); dot != std::string::npos) name = name.substr(dot + 1);
      keyFields.push_back(dataSet->FieldByName(name));
    }
    int found = 0;
    pellor::TBookmark first;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      std::string key;
      for (TField* field : keyFields) {
        if (!key.empty()) key += "-";
        // Each key part is padded to its field's size and the parts are joined by "-", so that a
        // row's key can be compared with the keys the server returns.
        key += PadRight(field->AsString(), field->Size());
      }
      if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
      if (found == 0) first = dataSet->GetBookmark();
      // found counts refused rows. The first four keys are listed, and a fifth adds ";..." and
      // ends the scan, giving "K1;K2;K3;K4;...".
      if (++found > 4) {
        refused += ";...";
        break;
      }
      if (!refused.empty()) refused += ";";
      refused += key;
    }
    // Leaves the cursor on the first refused row so the user sees it; when none was found, the
    // cursor stays where the scan ended.
    if (first.Valid()) dataSet->GotoBookmark(first);
  } catch (const std::exception& error) {
    WriteAlertLog(Broker().ProgramID(),
                  pellor::Cp936("BaseCD-876(解读对单身或子单身加基础数据权限的结果时出错):") + error.what(), 'D');
  }
  // Reached whenever the count differs from the row count, even if every row's key was found among
  // the permitted ones.
  return false;
}

// ---- numbers ---------------------------------------------------------------------------

void TdmBase::LoadNumberSettings() {
  // Reads the user's "NumberFieldsSetting" document from the server. Each flag changes only when
  // its element occurs exactly once under the root, becoming true for "True" in any letter case
  // and false otherwise. Empty text or any error leaves every flag as it was.
  try {
    TBrokers& broker = Broker();
    const Variant answer = broker.CallServer(
        counter::kGetUserDefine, Variant::ArrayOf({Variant(broker.CompanyID()), Variant(broker.UserID()),
                                                   Variant(broker.ProgramID()), Variant("NumberFieldsSetting")}));
    const std::string text = pellor::VarToStr(answer);
    if (pellor::Trim(text).empty()) return;
    pellor::XmlDocument document;
    document.LoadText(text);
    const pellor::XmlNode root = document.DocumentElement();
    struct Setting {
      const char* element;
      bool* flag;
    };
    const Setting settings[] = {{"QuantityFieldAutoZero", &QuantityAutoZero},
                                {"QuantityFieldThousand", &QuantityThousand},
                                {"MoneyFieldAutoZero", &MoneyAutoZero},
                                {"MoneyFieldThousand", &MoneyThousand}};
    for (const Setting& setting : settings) {
      pellor::XmlNodeList found = root.SelectNodes(setting.element);
      if (found.size() == 1) *setting.flag = pellor::SameText(pellor::Trim(found[0].Text()), "True");
    }
  } catch (const std::exception&) {
  }
}

std::optional<int> TdmBase::SettingDecimals(const std::string& fieldName) {
  if (ContainsWholeWord(QuantityDecimalFields, fieldName)) {
    // Cached only once it is non-empty, so an empty parameter is asked for again on each call;
    // text that is not a number gives 3.
    if (quantityDecimals_.empty()) quantityDecimals_ = Broker().GetSysParam("sys068");
    return pellor::StrToIntDef(pellor::Trim(quantityDecimals_), 3);
  }
  // Each DecimalsMap entry maps a count of decimals to a field list: with "2=PRICE,COST", COST
  // gets 2. A name that is not a number gives -1. nullopt means no setting covers the field.
  for (int i = 0; i < DecimalsMap.Count(); ++i) {
    if (ContainsWholeWord(DecimalsMap.ValueFromIndex(i), fieldName)) {
      return pellor::StrToIntDef(pellor::Trim(DecimalsMap.Names(i)), -1);
    }
  }
  return std::nullopt;
}

// The settings win. Otherwise a CurrencyMap entry named "source||type" decides, where source is
// SYS003 or a field component giving the currency code and type is one of the four digit-type
// names. -1 means the text is shown as it stands.
int TdmBase::FieldDecimals(const std::string& fieldName) {
  if (std::optional<int> decimals = SettingDecimals(fieldName)) return *decimals;
  for (int i = 0; i < CurrencyMap.Count(); ++i) {
    if (!ContainsWholeWord(CurrencyMap.ValueFromIndex(i), fieldName)) continue;
    const std::string name = CurrencyMap.Names(i);
    const size_t bar = name.find("||");
    if (bar == std::string::npos) return -1;
    const std::string source = name.substr(0, bar);
    const std::string typeName = name.substr(bar + 2);
    int digitType = -1;
    for (int t = 0; t < 4; ++t) {
      if (pellor::SameText(typeName, kCurrencyDigitTypeNames[t])) digitType = t;
    }
    if (digitType < 0) return -1;
    std::string code;
    if (pellor::SameText(source, "SYS003")) {
      code = Broker().GetSysParam("SYS003");
    } else if (auto* field = dynamic_cast<TField*>(FindComponent(source))) {
      // A field whose dataset is closed gives no code, and so -1 from CurrencyDecimals.
      code = field->DataSet() != nullptr && field->DataSet()->Active() ? field->AsString() : std::string();
    }
    return CurrencyDecimals(code, digitType);
  }
  return -1;
}

// Asks the server once per currency code. A failed or empty lookup is cached as well, so the same
// code is never asked for again.
int TdmBase::CurrencyDecimals(const std::string& code, int digitType) {
  if (code.empty() || digitType < 0 || digitType > 3) return -1;
  auto cached = currencyCache_.find(code);
  if (cached == currencyCache_.end()) {
    TCurrencySetting setting;
    setting.code = code;
    try {
      TBrokers& broker = Broker();
      const Variant rows = broker.CallServer(
          counter::kSimpleSql,
          Variant::ArrayOf({Variant("select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001=" +
                                    QuotedSqlText(code)),
                            Variant("MF001,MF003,MF004,MF005,MF006"), Variant(broker.DatabaseName()),
                            Variant(counter::kSimpleSqlFlag)}));
      if (rows.IsArray() && rows.Count() > 0 && rows[0].IsArray() && rows[0].Count() >= 5) {
        // Column 0 is the code; columns 1 to 4 (MF003 to MF006) give digit types 0 to 3.
        for (int t = 0; t < 4; ++t) setting.decimals[t] = rows[0][t + 1].AsInteger();
      }
    } catch (const std::exception&) {
      // An unknown or unreadable currency is cached empty: its fields show
      // their plain text instead of asking again on every cell.
    }
    cached = currencyCache_.emplace(code, setting).first;
  }
  return cached->second.decimals[digitType];
}

void TdmBase::FormatNumberFields(const std::string& fieldLists, int decimals, bool money) {
  // Decimals of 2 give "##0.##"; a negative count gives seven optional places; counts above 21 are
  // cut to 21.
  const std::string editFormat = decimals < 0 ? "##0.#######" : "##0." + std::string(std::min(decimals, 21), '#');
  for (const std::string& part : pellor::SplitString(fieldLists, ";")) {
    std::string fields = part;
    TDataSet* dataSet = DataSetNamed(pellor::Trim(SplitFirst(fields, ":")));
    if (dataSet == nullptr) continue;
    // The editing handlers stay off while fields are changed, so these format changes do not reach
    // the program's edit reactions.
    TDataSetEventsOff quiet(*dataSet, TDataSetEventsOff::EditingEvents());
    for (const std::string& fieldName : pellor::SplitString(fields, ",")) {
      auto* field = dynamic_cast<pellor::TNumericField*>(dataSet->FindField(pellor::Trim(fieldName)));
      if (field == nullptr) continue;
      // A handler already in place is kept, so a field hooked first as quantity stays quantity.
      // The decimals passed here shape only the edit format; the display handler works them out
      // again for each value.
      if (!field->OnGetText) {
        field->OnGetText = [this, money](TField* sender, std::string& text, bool displayText) {
          money ? MoneyFieldGetText(sender, text, displayText) : QuantityFieldGetText(sender, text, displayText);
        };
      }
      field->SetEditFormat(editFormat);
      if (!field->OnSetText) {
        field->OnSetText = [this](TField* sender, const std::string& text) { NumberFieldSetText(sender, text); };
      }
    }
  }
}

namespace {

// Builds the CurrencyMap name, for example "source||" followed by the name of digit type 1.
std::string DigitTypeKey(const std::string& source, int digitType) {
  return source + "||" + kCurrencyDigitTypeNames[digitType];
}

}  // namespace

// With a currency field given, only that field is used, and only if it belongs to dataSet when one
// is given. Otherwise every source field that CurrencyMap names is used once, except SYS003, and
// only those in dataSet when one is given. The code is currencyText, or the field's own text when
// that is empty.
void TdmBase::ApplyCurrencyDecimals(TDataSet* dataSet, TField* currencyField, const std::string& currencyText) {
  std::vector<TField*> fields;
  if (currencyField != nullptr) {
    if (dataSet == nullptr || currencyField->DataSet() == dataSet) fields.push_back(currencyField);
  } else {
    for (int i = 0; i < CurrencyMap.Count(); ++i) {
      const std::string name = CurrencyMap.Names(i);
      const std::string source = name.substr(0, name.find("||"));
      if (pellor::SameText(source, "SYS003")) continue;
      auto* field = dynamic_cast<TField*>(FindComponent(source));
      if (field == nullptr || (dataSet != nullptr && field->DataSet() != dataSet)) continue;
      if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
    }
  }
  for (TField* field : fields) {
    for (int t = 0; t < 4; ++t) {
      const std::string list = CurrencyMap.Values(DigitTypeKey(field->Name(), t));
      if (pellor::Trim(list).empty()) continue;
      const std::string code = currencyText.empty() ? field->AsString() : currencyText;
      FormatNumberFields(list, CurrencyDecimals(code, t), true);
    }
  }
}

// Each source is handled once, and only when its field is in an open dataset, using the code the
// field holds now.
void TdmBase::ApplyCurrencyFormats() {
  std::vector<std::string> done;
  for (int i = 0; i < CurrencyMap.Count(); ++i) {
    const std::string name = CurrencyMap.Names(i);
    const std::string source = name.substr(0, name.find("||"));
    if (std::find(done.begin(), done.end(), source) != done.end()) continue;
    done.push_back(source);
    auto* field = dynamic_cast<TField*>(FindComponent(source));
    if (field == nullptr || field->DataSet() == nullptr || !field->DataSet()->Active()) continue;
    ApplyCurrencyDecimals(field->DataSet(), field, field->AsString());
  }
}

void TdmBase::HookCurrencyField(TField& field) {
  // An OnChange handler already in place is kept; otherwise each edit of the currency field
  // re-formats the number fields that depend on it.
  if (field.OnChange) return;
  field.OnChange = [this](TField* sender) { ApplyCurrencyDecimals(sender->DataSet(), sender, sender->AsString()); };
}

// Money takes its decimals from the settings and then the currency; quantity takes them from the
// settings only. For 2 decimals, thousands on and auto-zero on give "#,##0.00"; with both off they
// give "###0.##".
void TdmBase::NumberGetText(TField& field, std::string& text, bool money) {
  if (field.IsNull() || field.AsString().empty()) {
    text.clear();
    return;
  }
  int decimals = -1;
  if (money) {
    decimals = FieldDecimals(field.FieldName());
  } else if (std::optional<int> d = SettingDecimals(field.FieldName())) {
    decimals = *d;
  }
  if (decimals < 0) {
    text = field.AsString();
    return;
  }
  const bool thousand = money ? MoneyThousand : QuantityThousand;
  const bool autoZero = money ? MoneyAutoZero : QuantityAutoZero;
  const std::string format =
      pellor::Format("#%s##0.%s", {Variant(thousand ? "," : ""), Variant(std::string(decimals, autoZero ? '0' : '#'))});
  // Only money values are rounded before formatting.
  const double value = money ? RoundFloat(decimals, field.AsFloat()) : field.AsFloat();
  text = pellor::FormatFloat(format, value);
}

void TdmBase::MoneyFieldGetText(TField* sender, std::string& text, bool) { NumberGetText(*sender, text, true); }

void TdmBase::QuantityFieldGetText(TField* sender, std::string& text, bool) { NumberGetText(*sender, text, false); }

void TdmBase::NumberFieldSetText(TField* sender, const std::string& text) {
  if (!pellor::IsNumericFieldType(sender->DataType())) return;
  double value = 0;
  if (!pellor::Trim(text).empty()) {
    // Commas are removed before parsing, so "1,234.5" reads as 1234.5; text that cannot be parsed,
    // like blank text, becomes 0.
    std::optional<double> typed = pellor::TryStrToFloat(pellor::Trim(pellor::StringReplaceAll(text, ",", "")));
    value = typed ? *typed : 0;
  }
  const int decimals = FieldDecimals(sender->FieldName());
  if (decimals >= 0) value = RoundFloat(decimals, value);

  // Entries read "NAME=total.places". With "10.2" and 4 field decimals the limit is "99999999.99",
  // so 123456789 is refused with message 100280 and becomes 0, and -123456789 gets 100288.
  const std::string range = numberRanges_.Values(sender->FieldName());
  if (!range.empty()) {
    const int total = pellor::StrToIntDef(GetToken(range, ".", 1), 0);
    const int places = pellor::StrToIntDef(GetToken(range, ".", 2), 0);
    if (std::optional<std::string> limit = NumberRangeLimit(total, places, decimals)) {
      const double max = pellor::StrToFloat(*limit);
      if (value > max) {
        Broker().ShowMsg("E", "100280", {Variant(sender->DisplayLabel()), Variant(*limit)});
        value = 0;
      } else if (value < -max) {
        Broker().ShowMsg("E", "100288", {Variant(sender->DisplayLabel()), Variant("-" + *limit)});
        value = 0;
      }
    }
  }
  sender->SetAsFloat(value);
}

void TdmBase::LoadNumberRanges(const std::string& fieldList) {
  Variant rows;
  // A failed query adds nothing and shows nothing.
  if (!Broker().QueryData(Variant("NUMFD"), Variant("01"), Variant::ArrayOf({Variant(fieldList)}), rows)) return;
  if (!rows.IsArray()) return;
  for (const Variant& row : rows.Elements()) {
    if (!row.IsArray() || row.Count() < 3) continue;
    const std::string name = pellor::Trim(pellor::VarToStr(row[0]));
    // Rows without a name, and names already known, are skipped, so the first range loaded for a
    // field stays in place.
    if (name.empty() || numberRanges_.IndexOfName(name) >= 0) continue;
    numberRanges_.Add(name + "=" + pellor::IntToStr(row[1].AsInteger()) + "." + pellor::IntToStr(row[2].AsInteger()));
  }
}

}  // namespace pevf
