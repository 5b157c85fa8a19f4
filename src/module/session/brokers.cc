/*
 * Connects a program form to the work-center services and routes its messages, master-table
 * checks, look-up windows and launches of other programs through them. ConnectServices fetches,
 * from workCenter_, the validator, look-up and counter services that serviceMask_ selects, then
 * reads the program's record. Every later call checks that its service is a dispatch object and
 * returns an empty or failure value when it is not. Messages come from the catalogue, are
 * converted for the form's display mode, are filled with arguments and are shown as a platform
 * dialog. Form() puts a TNoForm in place of a missing form, so every method can ask for caption,
 * code pages and window.
 */
#include "module/session/brokers.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "module/config/pellor_ini.h"
#include "module/config/text_utils.h"
#include "module/language/code_converter.h"
#include "module/language/gb_big5.h"
#include "module/session/outside_calls.h"
#include "platform/db/dataset.h"
#include "platform/db/fields.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/platform.h"

namespace pevf {

using pellor::DialogKind;
using pellor::VarArgs;
using pellor::Variant;

PELLOR_DEFINE_CLASS(TBrokers, pellor::TComponent);

namespace {

// The dialog of each message type. "T" is an error that asks whether to go
// on; a type the table lacks gets a plain OK box.
struct MessageStyle {
  const char* type;
  DialogKind kind;
  // Button names in dialog order; ShowMsg gives each a caption and matches the default button
  // against them.
  std::vector<const char*> buttons;
};

// Types are compared exactly, so callers uppercase first: "e" would find no entry and get the
// plain OK box.
const MessageStyle& StyleOf(std::string_view type) {
  static const std::vector<MessageStyle> kStyles = {
      {"T", DialogKind::kError, {"Yes", "No", "Cancel", "YesToAll"}},
      {"C", DialogKind::kWarning, {"OK", "Cancel"}},
      {"D", DialogKind::kWarning, {"Yes", "No", "Cancel"}},
      {"E", DialogKind::kError, {"OK"}},
      {"I", DialogKind::kInformation, {"OK"}},
      {"Q", DialogKind::kConfirmation, {"OK", "Cancel"}},
      {"W", DialogKind::kWarning, {"OK", "Cancel"}},
  };
  static const MessageStyle kPlain = {"", DialogKind::kPlain, {"OK"}};
  for (const MessageStyle& style : kStyles) {
    if (type == style.type) return style;
  }
  return kPlain;
}

// An argument as "%s" shows it; one that no placeholder takes (an array, an
// object) by its type, so that the user still sees that something was there.
std::string ArgumentText(const Variant& argument) {
  try {
    return pellor::Format("%s", {argument});
  } catch (const pellor::Exception&) {
    return std::string("<") + pellor::VarTypeName(argument.Type()) + ">";
  }
}

bool Formats(std::string_view pattern, const std::vector<Variant>& args) {
  try {
    pellor::Format(pattern, args);
    return true;
  } catch (const pellor::Exception&) {
    return false;
  }
}

// Fills the placeholders of a catalogue text. A text and arguments that do
// not fit each other (too few arguments, one of the wrong kind, or one that
// no placeholder takes) are shown as they are, the arguments after the text:
// a catalogue out of step with the module must not hide the message, nor
// drop what the module wanted to say.
std::string FillPlaceholders(const std::string& text, const std::vector<Variant>& args) {
  // A successful Format is not enough. When the text still formats with the last argument dropped,
  // that argument filled no placeholder and would be lost. With "%s %s" and {a, b}, the shorter
  // call fails and the filled text is returned. With "%s" and {a, b}, the shorter call succeeds
  // and the fallback runs.
  try {
    std::string filled = pellor::Format(text, args);
    if (args.empty() || !Formats(text, std::vector<Variant>(args.begin(), args.end() - 1))) return filled;
  } catch (const pellor::Exception&) {
  }
  // The fallback keeps the placeholders unfilled and appends every argument, with one blank
  // between them. ShowMsg's trailing blank separates the first argument from the text.
  std::string shown = text;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) shown += ' ';
    shown += ArgumentText(args[i]);
  }
  return shown;
}

// ExecWork's failure texts by answer (-1 .. -7), with "%s" for the program.
std::string ExecWorkFailureText(int answer) {
  static const char* const kTexts[] = {
      "[%s]作业程序文档不存在!",           "[%s]作业程序文档装入失败!",   "[%s]作业程序启动时无法录入公用元件!",
      "[%s]作业程序启动时取作业权限错误!", "[%s]作业程序无运行作业权限!", "[%s]作业程序起始化错误!",
      "[%s]作业程序发生不可预知的错误!",
  };
  // The table covers -1 to -7 in order: -1 picks the first text and -7 the seventh. Any other
  // answer gives an empty text.
  if (answer > -1 || answer < -7) return std::string();
  return pellor::Cp936(kTexts[-answer - 1]);
}

}  // namespace

// Stands in for a missing form: no caption, no conversion, the machine's code
// page, no window, no rights, never answering another program's look-up.
class TBrokers::TNoForm : public IBrokerForm {
 public:
  std::string Caption() const override { return std::string(); }
  int DisplayConversionMode() const override { return 0; }
  std::string UICodePage() const override { return MachineCodePageText(); }
  std::string SystemCodePage() const override { return MachineCodePageText(); }
  pellor::WindowHandle WindowHandle() override { return 0; }
  bool HasPermission(int) const override { return false; }
  TLookupPhase LookupPhase() const override { return TLookupPhase::kNone; }
  void SetLookupOpenParam(const Variant&) override {}
  Variant LookupResult() const override { return Variant(); }
};

TBrokers::TBrokers(pellor::TComponent* owner, IBrokerForm* form) : TComponent(owner), form_(form) {}

IBrokerForm& TBrokers::Form() const {
  static TNoForm noForm;
  return form_ != nullptr ? *form_ : noForm;
}

std::string TBrokers::ForDisplay(std::string text) const {
  // Modes 1 and 2 convert; 0, 3, 4 and any other value show the text unchanged.
  switch (Form().DisplayConversionMode()) {
    case 1: return Big5ToGBText(text);
    case 2: return GBToBig5Text(text);
    default: return text;
  }
}

// Stored uppercased, so "pevf07" and "PEVF07" key the same program record.
void TBrokers::SetProgramID(std::string_view programID) { programID_ = pellor::UpperCase(programID); }

void TBrokers::SetSysParam(std::string_view name, std::string_view value) {
  // An empty name is ignored, and GetSysParam answers empty for it.
  if (!name.empty()) sysParams_.SetValue(name, value);
}

std::string TBrokers::GetSysParam(std::string_view name) const {
  return name.empty() ? std::string() : sysParams_.Values(name);
}

// ---- Services ------------------------------------------------------------------

bool TBrokers::ConnectServices() {
  if (!workCenter_.IsDispatch()) return false;
  struct Service {
    uint8_t bit;
    const char* method;
    Variant* object;
  };
  const Service services[] = {
      {kServiceValidator, workcenter::kComValidator, &validatorService_},
      {kServiceF2Window, workcenter::kComF2Window, &f2WindowService_},
      {kServiceCounter, workcenter::kComCounter, &counterService_},
  };
  try {
    for (const Service& service : services) {
      // Only selected services that are not yet dispatch objects are fetched. Calling again after
      // a failure keeps those already fetched and tries the rest.
      if ((serviceMask_ & service.bit) != 0 && !service.object->IsDispatch()) {
        *service.object = GetServiceObject(workCenter_, service.method);
      }
    }
    // Runs after the services because it reads through the validator; without a validator the
    // program name just stays empty.
    LoadProgramRecord();
    return true;
  } catch (const std::exception&) {
    // Failure is signalled with three beeps rather than a message, and the call answers false.
    for (int i = 0; i < 3; ++i) pellor::CurrentPlatform().Beep();
    return false;
  }
}

void TBrokers::LoadProgramRecord() {
  // Cleared first, so a failed or empty lookup leaves no stale name.
  programName_.clear();
  Variant values;
  if (!CheckValue(Variant("ADMMB"), Variant("06"), Variant::ArrayOf({programID_, databaseName_}), values)) return;
  if (!values.IsArray() || values.Dims() != 1 || values.Count() == 0) return;
  // An index past the end reads as an empty string, so a short record still loads. Its missing
  // fields come out empty and the audit flag false.
  auto value = [&values](int i) { return i < values.Count() ? pellor::VarToStr(values[i]) : std::string(); };
  programName_ = value(0);
  programAlias_ = value(1);
  for (int i = 0; i < 5; ++i) programValues_[i] = value(2 + i);
  programAuditFlag_ = value(7) == "Y";
  const std::string kind = value(8);
  // Kind letters map W to 1, E to 2, Z to 3, and anything else to 0.
  programKind_ = kind == "W" ? 1 : kind == "E" ? 2 : kind == "Z" ? 3 : 0;
  // The English name, for an English interface.
  if (values.Count() > 9 && Form().UICodePage() == "437") programName_ = value(9);
}

bool TBrokers::LoadSysParams() {
  if (!counterService_.IsDispatch()) return false;
  const Variant table = GetSysInfo(counterService_, companyID_);
  // The table is indexed column first, row second: column 0 holds names, column 1 values. A
  // HighBound(2) below 0 means there are no rows, and the call answers false.
  if (!table.IsArray() || table.Dims() != 2 || table.HighBound(2) < 0) return false;
  for (int row = 0; row <= table.HighBound(2); ++row) {
    SetSysParam(pellor::VarToStr(table.At(0, row)), pellor::VarToStr(table.At(1, row)));
  }
  return true;
}

// ---- Messages ----------------------------------------------------------------------

std::string TBrokers::GetMsgText(std::string_view type, std::string_view code) {
  if (!workCenter_.IsDispatch()) return std::string();
  return GetMessageText(workCenter_, std::string(type), std::string(code));
}

int TBrokers::ShowMsg(std::string_view typeLetter, std::string_view code, const std::vector<Variant>& args,
                      bool abortUnlessOk, int defaultButton) {
  const std::string type = pellor::UpperCase(typeLetter);
  // A "T" message reuses the catalogue's "E" text; only its dialog and the added question differ.
  std::string text = GetMsgText(type == "T" ? "E" : type, code);
  // A code the catalogue lacks still tells support which message it was.
  if (text.empty()) text = type + " " + std::string(code);
  // Converted before the arguments are filled in, so arguments are shown as the caller passed
  // them.
  text = ForDisplay(std::move(text));

  IBrokerForm& form = Form();
  const int mode = form.DisplayConversionMode();
  const std::string uiCodePage = form.UICodePage();
  const std::string systemCodePage = form.SystemCodePage();
  // The blanks keep the last characters clear of the dialog's edge, where a
  // Big5 font drawn in another code page's metrics would cut them.
  if (uiCodePage == "950" || systemCodePage == "950") text += "    ";
  // This blank stays between the text and any arguments that the fallback of FillPlaceholders
  // appends.
  text += ' ';
  text = FillPlaceholders(text, args);

  const MessageStyle& style = StyleOf(type);
  // Built once in code page 936 and converted on each showing, because the form's mode may differ
  // between calls.
  static const std::string kGoOnQuestion = pellor::Cp936("是否继续?");
  if (type == "T") text += "\r\n" + ForDisplay(kGoOnQuestion);
  if (mode != 0 || systemCodePage != "936") text += "      ";

  pellor::MessageDialogRequest request;
  request.kind = style.kind;
  request.text = std::move(text);
  request.caption = form.Caption();
  // An index outside the button table gives no name, so no default is set.
  const std::string defaultName =
      defaultButton >= 0 && defaultButton < pellor::kDialogButtonCount ? pellor::kDialogButtonNames[defaultButton] : "";
  for (const char* name : style.buttons) {
    std::string caption;
    // Mode 2 shows Big5, so the GB caption is converted too. An English interface (437) takes the
    // standard captions instead.
    if (uiCodePage != "437") {
      caption = ButtonCaption(name);
      if (mode == 2) caption = GBToBig5Text(caption);
    } else {
      caption = StandardButtonCaption(name);
    }
    request.buttons.push_back(pellor::DialogButton{name, std::move(caption)});
    // A default is set only when this type offers that button. Asking for Cancel on an "E"
    // message, which has only OK, leaves no default.
    if (defaultName == name) request.defaultButton = name;
  }
  request.fontName = "SimSun";
  // Modes 2 and 3 draw in the Big5 charset; every other mode draws in GB2312.
  request.fontCharset = mode == 2 || mode == 3 ? pellor::kCharsetBig5 : pellor::kCharsetGB2312;

  const int answer = pellor::CurrentPlatform().MessageDialog(request);
  // Only a "W" message can abort: with abortUnlessOk set, any answer but OK throws EAbort instead
  // of returning.
  if (type == "W" && abortUnlessOk && answer != pellor::kModalOk) throw pellor::EAbort();
  return answer;
}

// ---- Master tables ------------------------------------------------------------------

void TBrokers::SetBaseLimited() {
  try {
    // Sent before every validator call, so the service uses the current BaseLimited setting. A
    // failure to set it is ignored.
    pellor::DispatchSet(validatorService_, validator::kBaseLimited, Variant(serverSettings_.Values("BaseLimited")));
  } catch (const std::exception&) {
  }
}

bool TBrokers::ValidatorCall(const char* method, const Variant& table, const Variant& kind, const Variant& keys,
                             Variant& values) {
  if (!validatorService_.IsDispatch()) return false;
  try {
    SetBaseLimited();
    // Any exception answers false, the same answer as a missing validator.
    return ValidatorLookup(validatorService_, method, table, kind, databaseName_, keys, values);
  } catch (const std::exception&) {
    return false;
  }
}

bool TBrokers::CheckValue(const Variant& table, const Variant& kind, const Variant& keys, Variant& values) {
  return ValidatorCall(validator::kCheckValue, table, kind, keys, values);
}

bool TBrokers::QueryData(const Variant& table, const Variant& kind, const Variant& keys, Variant& values) {
  return ValidatorCall(validator::kQueryData, table, kind, keys, values);
}

std::string TBrokers::QueryMaxSeq(const pellor::TDataSet& dataset, std::string_view table, std::string_view keyFields,
                                  std::string_view dateText) {
  if (!validatorService_.IsDispatch()) return kUnknownSeq;
  try {
    // Every name of the list is followed by a comma; a name after the last
    // comma is no key field.
    std::vector<Variant> keyValues;
    // Only names followed by a comma count: "MF001,MF004," gives two key values, "MF001,MF004"
    // only one. One empty value is always added after them.
    std::string rest(keyFields);
    const auto names = std::count(keyFields.begin(), keyFields.end(), ',');
    for (int i = 0; i < names; ++i) {
      const std::string name = pellor::Trim(SplitFirst(rest, ","));
      keyValues.emplace_back(dataset.FieldByName(name)->AsString());
    }
    keyValues.emplace_back(std::string());
    SetBaseLimited();
    std::string next;
    if (pevf::QueryMaxSeq(validatorService_, std::string(table), std::string(keyFields),
                          Variant::ArrayOf(std::move(keyValues)), std::string(dateText), programID_, databaseName_,
                          next)) {
      return next;
    }
  } catch (const std::exception&) {
  }
  // Reached when the service gives no sequence, or when an exception is raised while reading the
  // key fields or calling the service.
  return kUnknownSeq;
}

Variant TBrokers::CallServer(const std::string& operation, const Variant& args) {
  if (!counterService_.IsDispatch()) return Variant();
  return GetCounter(counterService_, operation, args, companyID_, databaseName_);
}

// ---- Windows of the look-up service -----------------------------------------------

Variant TBrokers::F2GetData(const Variant& table, const Variant& kind, const Variant& keys, const TF2Options& options) {
  IBrokerForm& form = Form();
  const std::string baseLimited = serverSettings_.Values("BaseLimited");
  // While another program's look-up window collects its parameters, the request is stored in the
  // form and nothing is sent. When that window hands back a record, the form's stored result is
  // returned. Only kNone goes on to the service.
  switch (form.LookupPhase()) {
    case TLookupPhase::kCollectParams:
      form.SetLookupOpenParam(Variant::ArrayOf({table, kind, keys, Variant(1), Variant(options.condition),
                                                Variant(databaseName_), Variant(0), Variant(options.columns),
                                                Variant(options.keyColumns), Variant(options.targetField),
                                                Variant(baseLimited), Variant(""), Variant(""), Variant("9")}));
      return Variant();
    case TLookupPhase::kReturnValue: return form.LookupResult();
    case TLookupPhase::kNone: break;
  }
  if (!f2WindowService_.IsDispatch()) return Variant();
  // A window of 0 in the options means the form's own window.
  const pellor::WindowHandle window = options.window != 0 ? options.window : form.WindowHandle();
  const Variant request =
      Variant::ArrayOf({table, kind, keys, Variant(options.multiSelect), Variant(options.condition),
                        Variant(companyID_), Variant(databaseName_), Variant(static_cast<int64_t>(window)), Variant(1),
                        Variant(options.answerIfUnique), Variant(), Variant(options.columns),
                        Variant(options.keyColumns), Variant(options.targetField), Variant(baseLimited),
                        Variant(form.HasPermission(33) || form.HasPermission(35)),  // second protected field group
                        Variant(form.HasPermission(32) || form.HasPermission(34)),  // first protected field group
                        workCenter_, Variant(userID_)});
  return pellor::DispatchCall(f2WindowService_, lookup::kF2GetData, {request});
}

std::string TBrokers::GetPhrase(const std::string& text) {
  if (!f2WindowService_.IsDispatch()) return std::string();
  VarArgs args{Variant(userID_), Variant(companyID_), Variant(static_cast<int64_t>(Form().WindowHandle())),
               Variant(text)};
  // The service writes the phrase back into the fourth argument; a negative answer gives an empty
  // string instead.
  if (pellor::DispatchInvoke(f2WindowService_, lookup::kGetPhrase2, args).AsInteger() < 0) return std::string();
  return pellor::VarToStr(args[3]);
}

Variant TBrokers::ShowCharacters(Variant& group, const Variant& collect, const std::string& user,
                                 const std::string& company, const Variant& window) {
  if (!f2WindowService_.IsDispatch()) return Variant();
  std::string windowText = pellor::VarToStr(window);
  // An empty or "0" window falls back to the form's window, passed as text.
  if (windowText.empty() || windowText == "0") windowText = pellor::IntToStr(Form().WindowHandle());
  VarArgs args{Variant(user.empty() ? userID_ : user), Variant(company.empty() ? companyID_ : company), group, collect,
               Variant(windowText)};
  Variant answer = pellor::DispatchInvoke(f2WindowService_, lookup::kShowCharaters, args);
  // The group argument is copied back, so whatever the service leaves in it reaches the caller.
  group = args[2];
  return answer;
}

std::string TBrokers::GetCalcValue(std::string& expression) {
  if (!f2WindowService_.IsDispatch()) return std::string();
  try {
    VarArgs args{Variant(expression), Variant(static_cast<int64_t>(Form().WindowHandle()))};
    const Variant value = pellor::DispatchInvoke(f2WindowService_, lookup::kGetCalcValue, args);
    // The expression is passed by reference too, and takes the service's version of it.
    expression = pellor::VarToStr(args[0]);
    return pellor::VarToStr(value);
  } catch (const pellor::EAbort&) {
    throw;
  } catch (const std::exception&) {
    static const std::string kUpdateCalculator = pellor::Cp936("请更新R2EradovA.dll");
    ShowMsg("E", "000032", {Variant(ForDisplay(kUpdateCalculator))});
    return std::string();
  }
}

// ---- Other programs ----------------------------------------------------------------

int TBrokers::ExecWork(const std::string& programID, const Variant& parameter, bool showErrors, Variant& result,
                       const Variant& options) {
  // Without a work center the answer is -1 at once, and no message is shown even when showErrors
  // is set.
  if (!workCenter_.IsDispatch()) return -1;
  const Variant caller = Variant::ArrayOf({Variant(userID_), Variant(companyID_), Variant(programID),
                                           Variant(static_cast<int64_t>(Form().WindowHandle()))});
  // Blank options take the default triple {0, 4, empty}.
  const Variant runOptions = options.IsBlank() ? Variant::ArrayOf({Variant(0), Variant(4), Variant()}) : options;
  const int answer = pevf::ExecWork(workCenter_, caller, parameter, runOptions, result);
  if (answer < 0 && showErrors) {
    const std::string pattern = ForDisplay(ExecWorkFailureText(answer));
    const std::string name = ForDisplay(LookupProgramName(programID));
    // The failure text's "%s" becomes the program's name, both converted for display. An answer
    // below -7 has no text and passes an empty argument.
    ShowMsg("E", "000032", {Variant(pattern.empty() ? pattern : pellor::StringReplaceAll(pattern, "%s", name))});
  }
  return answer;
}

std::string TBrokers::LookupProgramName(const std::string& programID) {
  try {
    const Variant rows =
        CallServer(counter::kSimpleSQL,
                   Variant::ArrayOf(
                       {Variant("SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001=" + QuotedSqlText(programID)),
                        Variant("MB002,MB011,MB012,MB013"), Variant(databaseName_), Variant(counter::kSimpleSqlFlag)}));
    // Column 1 (MB011) is used for an English interface (437), otherwise column 0 (MB002).
    const int column = Form().UICodePage() == "437" ? 1 : 0;
    if (rows.IsArray() && rows.Count() > 0 && rows[0].IsArray() && rows[0].Count() > column) {
      return pellor::VarToStr(rows[0][column]);
    }
  } catch (const std::exception&) {
  }
  // No rows, a malformed answer or an exception all fall back to the program ID itself.
  return programID;
}

}  // namespace pevf
