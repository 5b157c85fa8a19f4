#include "suite/workcenter/work_center.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>
#include <utility>

#include "platform/dispatch/class_factory.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/strutils.h"
#include "platform/ui/platform.h"
#include "suite/lookup/f2window_service.h"
#include "suite/workcenter/counter_service.h"
#include "suite/workcenter/validator_service.h"

namespace suite {

using pellor::EDispatchError;
using pellor::VarArgs;
using pellor::Variant;

namespace {

// ExecWork's answer when the program cannot be found (no program record, no
// module, or no host to start it).
constexpr int kExecWorkNoProgram = -1;
// ExecWork's answer when the user has no right to run the program.
constexpr int kExecWorkNoRight = -5;
// ExecWork's answer when the host failed in a way it did not classify.
constexpr int kExecWorkUnexpected = -7;

void CheckArgument(bool ok, const std::string& method, const std::string& problem) {
  if (!ok) throw EDispatchError(std::string(kWorkCenterClassName) + "." + method + ": " + problem);
}

// A scalar argument the module sends as text; arrays and objects are refused.
std::string ScalarText(const CompanySession& session, const Variant& value, const std::string& method,
                       const std::string& what) {
  CheckArgument(!value.IsArray() && value.Type() != pellor::VarType::kDispatch, method,
                what + " must be a text, not " + pellor::VarTypeName(value.Type()));
  return session.ToUtf8(value);
}

// Help file and page names come from the client and the database and become
// parts of a path: only plain names may, so that nothing leads out of the
// help folder.
bool IsPlainName(const std::string& name, bool allowDot) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                    c == '-' || (allowDot && c == '.');
    if (!ok) return false;
  }
  return true;
}

bool IsFile(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

TWorkCenterManager::TWorkCenterManager(WorkCenterOptions options)
    : pellor::TDispatchObject(kWorkCenterClassName), options_(std::move(options)), starter_(options_.starter) {
  RegisterMembers();
}

TWorkCenterManager::TWorkCenterManager(std::shared_ptr<CompanySession> session, ProgramStarter starter)
    : pellor::TDispatchObject(kWorkCenterClassName), session_(std::move(session)), starter_(std::move(starter)) {
  if (!session_) throw EDispatchError(std::string(kWorkCenterClassName) + ": no company session");
  RegisterMembers();
}

void TWorkCenterManager::RegisterMembers() {
  AddMethod("DependencyVersion", 0, 0, [](VarArgs&) { return Variant(kWorkCenterDependencyVersion); });
  AddMethod("Connect", 0, 0, [this](VarArgs&) { return Connect(); });
  AddMethod("GetMessage", 2, 2, [this](VarArgs& args) { return GetMessage(args[0], args[1]); });
  AddMethod("ExecWork", 4, 5, [this](VarArgs& args) { return ExecWork(args); });
  AddMethod("CallHelp", 1, 1, [this](VarArgs& args) { return CallHelp(args[0]); });
  AddMethod("Com_Validator", 0, 0, [this](VarArgs&) { return Service(validator_, CreateValidatorService); });
  AddMethod("Com_F2Window", 0, 0, [this](VarArgs&) { return Service(f2Window_, CreateF2WindowService); });
  AddMethod("Com_Counter", 0, 0, [this](VarArgs&) { return Service(counter_, CreateCounterService); });
}

std::shared_ptr<CompanySession> TWorkCenterManager::Session() {
  if (!session_) {
    auto session = std::make_shared<CompanySession>(OpenServerDatabase(options_.server));
    session->userId = options_.userId;
    session->company = options_.company;
    session_ = std::move(session);
  }
  return session_;
}

std::vector<std::string> TWorkCenterManager::Column(const std::string& sql, const std::vector<Variant>& params) {
  CompanySession& session = *Session();
  std::lock_guard<std::mutex> lock(session.mutex);
  std::unique_ptr<db::Cursor> cursor = session.gateway->QueryComposed(sql, params, session.company);
  std::vector<std::string> texts;
  while (cursor->Next()) texts.push_back(pellor::VarToStr(cursor->Value(0)));
  return texts;
}

// The stand-alone start creates the manager itself and calls this first:
// the database is opened here, so that a site without one fails at once
// with the reason instead of at the first message.
Variant TWorkCenterManager::Connect() {
  Session();
  return Variant();
}

Variant TWorkCenterManager::GetMessage(const Variant& typeValue, const Variant& codeValue) {
  const CompanySession& session = *Session();
  const std::string type = pellor::Trim(ScalarText(session, typeValue, "GetMessage", "the type letter"));
  const std::string code = pellor::Trim(ScalarText(session, codeValue, "GetMessage", "the message code"));
  // ADMMG is shared by every company; the gateway reads it read-only.
  std::vector<std::string> texts =
      Column("SELECT MG003 FROM ADMMG WHERE MG001 = ? AND MG002 = ?", {Variant(type), Variant(code)});
  if (texts.empty()) return Variant(std::string());
  // Not the session's code page: the catalogue is simplified Chinese, and the
  // module's message box converts GB text for its interface itself (to Big5
  // for a traditional one). A 950 text would be converted a second time.
  return Variant(pellor::WideToAnsi(pellor::Utf8ToWide(texts.front()), pellor::kCodePageGB));
}

// A user may run a program when he or one of his groups has a rights row
// for it in the session's company, whatever the row grants: what he may do
// inside is the program's business (its POWER_DATA), but without any row
// the program would only open to say that it found no rights.
bool TWorkCenterManager::MayRun(const std::string& programId) {
  const CompanySession& session = *Session();
  const std::vector<std::string> owners =
      Column("SELECT MF001 FROM ADMMF WHERE COMPANY = ? AND MF003 = ? AND ((MF002 = 'U' AND MF001 = ?) OR "
             "(MF002 = 'G' AND MF001 IN (SELECT MD002 FROM QRNMD WHERE MD001 = ?)))",
             {Variant(session.company), Variant(programId), Variant(session.userId), Variant(session.userId)});
  return !owners.empty();
}

Variant TWorkCenterManager::ExecWork(VarArgs& args) {
  const CompanySession& session = *Session();
  const Variant& caller = args[0];
  CheckArgument(caller.IsArray() && caller.Dims() == 1 && caller.Count() >= 3, "ExecWork",
                "the caller must be an array (user ID, company ID, program ID, window handle)");
  ExecWorkRequest request;
  request.caller = caller;
  request.programId = pellor::UpperCase(pellor::Trim(ScalarText(session, caller[2], "ExecWork", "the program ID")));
  request.parameter = args[1];
  request.options = args[2].IsBlank() ? Variant::ArrayOf({Variant(0), Variant(4), Variant()}) : args[2];
  CheckArgument(!args[3].IsArray() && args[3].Type() != pellor::VarType::kDispatch, "ExecWork",
                "the mode must be an integer");
  request.mode = args[3].IsBlank() ? 2 : args[3].AsInteger();
  if (args.size() > 4) args[4] = Variant();
  if (request.programId.empty() || !starter_) return Variant(kExecWorkNoProgram);
  if (Column("SELECT MB001 FROM ADMMB WHERE MB001 = ?", {Variant(request.programId)}).empty()) {
    return Variant(kExecWorkNoProgram);
  }
  if (!MayRun(request.programId)) return Variant(kExecWorkNoRight);
  // The session's lock is not held here: the started program calls the
  // services in turn.
  Variant result;
  int answer;
  try {
    answer = starter_(request, result);
  } catch (const std::exception&) {
    // The started program's failure is the caller's to show, by code; it
    // must not unwind into the program that asked.
    answer = kExecWorkUnexpected;
  }
  if (args.size() > 4) args[4] = result;
  return Variant(answer);
}

// The help of a program family: a page for the topic under
// <client root>/Help/<prefix>/<help result>.html (or .htm); else the help
// file its program records name (ADMMB.MB007) under <client root>/Help/;
// else <client root>/Help/<prefix>.html, .htm or .pdf. The first that
// exists is opened with the desktop's program for it; without any, or
// without a client root in the settings store, nothing happens, as F1
// does where no help is installed.
Variant TWorkCenterManager::CallHelp(const Variant& request) {
  CheckArgument(request.IsArray() && request.Dims() == 1 && request.Count() >= 1, "CallHelp",
                "the argument must be an array (program code prefix, help result)");
  const CompanySession& session = *Session();
  const std::string prefix = pellor::UpperCase(pellor::Trim(ScalarText(session, request[0], "CallHelp", "the prefix")));
  const std::string topic =
      request.Count() > 1 ? pellor::Trim(ScalarText(session, request[1], "CallHelp", "the help result")) : "";
  if (!IsPlainName(prefix, false)) return Variant();
  std::optional<std::string> clientPath = pellor::ReadPellorRegistryValue("ClientPath");
  if (!clientPath || pellor::Trim(*clientPath).empty()) return Variant();
  const std::filesystem::path help =
      std::filesystem::path(pellor::StringReplaceAll(pellor::Trim(*clientPath), "\\", "/")) / "Help";

  std::vector<std::filesystem::path> candidates;
  if (IsPlainName(topic, false)) {
    candidates.push_back(help / prefix / (topic + ".html"));
    candidates.push_back(help / prefix / (topic + ".htm"));
  }
  // The prefix is letters and digits only, so it needs no escaping in LIKE.
  for (const std::string& text :
       Column("SELECT MB007 FROM ADMMB WHERE MB001 LIKE ? ORDER BY MB001", {Variant(prefix + "%")})) {
    const std::string file = pellor::Trim(text);
    if (IsPlainName(file, true)) candidates.push_back(help / file);
  }
  for (const char* extension : {".html", ".htm", ".pdf"}) candidates.push_back(help / (prefix + extension));
  for (const std::filesystem::path& candidate : candidates) {
    if (IsFile(candidate)) {
      pellor::CurrentPlatform().OpenDocument(candidate.string(), "open");
      break;
    }
  }
  return Variant();
}

Variant TWorkCenterManager::Service(pellor::DispatchPtr& service, ServiceFactory create) {
  if (!service) service = create(Session());
  return Variant(service);
}

void RegisterWorkCenterClass(WorkCenterOptions options) {
  pellor::RegisterClassFactory(kWorkCenterClassName, [options = std::move(options)]() -> pellor::DispatchPtr {
    return std::make_shared<TWorkCenterManager>(options);
  });
}

}  // namespace suite
