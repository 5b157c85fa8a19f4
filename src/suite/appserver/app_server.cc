/*
 * Builds the application server object for one client session. All three constructors end in the
 * one taking a ServerDatabase, which creates the shared AppSession and then registers the three
 * providers and the dispatch methods. Connect runs under the session mutex: it clears the previous
 * session and the providers' state, checks the arguments and CheckConnect, loads the program's
 * settings, and only then marks the session connected. Every other method except GetRecCount is
 * wrapped by Connected, so it takes the same lock and raises until a Connect has been accepted.
 * RegisterSuiteClasses installs class factories that copy the options.
 */
#include "suite/appserver/app_server.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/dispatch/class_factory.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/appserver/base_limited.h"
#include "suite/appserver/color_provider.h"
#include "suite/appserver/condition_provider.h"
#include "suite/appserver/connect_check.h"
#include "suite/appserver/lookup_server.h"
#include "suite/appserver/main_provider.h"
#include "suite/appserver/session.h"

namespace suite {

using pellor::Variant;
using pellor::VarArgs;

namespace {

// Collects the first column of each row, with NULL read as an empty string; SvrData uses it for
// the user's group IDs.
std::vector<std::string> Column(db::Connection& c, std::string_view sql, const std::vector<Variant>& params) {
  std::vector<std::string> out;
  auto cursor = c.Query(sql, params);
  while (cursor->Next()) out.push_back(cursor->Value(0).IsNull() ? std::string() : cursor->Value(0).AsString());
  return out;
}

}  // namespace

// Opening the database happens here, before the session and providers exist.
TAppServer::TAppServer(const AppServerOptions& options) : TAppServer(OpenServerDatabase(options)) {}

TAppServer::TAppServer(ServerDatabase database)
    : TProviderServer(kAppServerClassName), session_(std::make_shared<AppSession>(std::move(database))) {
  AddMethods();
}

TAppServer::TAppServer(std::unique_ptr<db::Connection> writer, std::unique_ptr<db::Connection> confined)
    : TAppServer(ServerDatabase{std::move(writer), std::move(confined)}) {}

TAppServer::~TAppServer() = default;

// main_ must exist before colours_, because the colour provider takes it to fall back on the main
// provider's last query; all three providers share session_.
void TAppServer::AddMethods() {
  main_ = std::make_shared<TMainProvider>(session_);
  conditions_ = std::make_shared<TConditionProvider>(session_);
  colours_ = std::make_shared<TColorProvider>(session_, main_);
  RegisterProvider("pvdMain", main_);
  RegisterProvider("pvdConSave", conditions_);
  RegisterProvider("pvdColor", colours_);

  // The two numbers are the minimum and maximum argument counts. Connect is not wrapped in
  // Connected: it takes the lock itself and must work before any session exists.
  AddMethod("Connect", 1, 1, [this](VarArgs& args) { return Connect(args[0]); });
  AddMethod("SvrData", 0, 0, Connected([this](VarArgs&) { return SvrData(); }));
  AddMethod("WhatIs", 1, 1, Connected([this](VarArgs& args) { return WhatIs(args[0]); }));
  AddMethod("GetBaseLimitedRecs", 3, 3, Connected([this](VarArgs& a) { return GetBaseLimitedRecs(*session_, a); }));
  // Not wrapped in Connected, so this lambda itself takes no lock and checks no connection before
  // asking main_.
  AddMethod("GetRecCount", 0, 0, [this](VarArgs&) { return Variant(main_->LastQueryCount()); });
  AddMethod("SetTopRow", 1, 1, Connected([this](VarArgs& args) { return SetTopRow(args[0]); }));
  AddMethod("GetFormat", 2, 2, Connected([this](VarArgs& args) { return GetFormat(args[0], args[1]); }));
  AddMethod("LoadTable", 1, 1, Connected([this](VarArgs& args) { return conditions_->Load(args[0]); }));
  AddMethod("InsertConTable", 1, 1, Connected([this](VarArgs& args) { return conditions_->Insert(args[0]); }));
  AddMethod("DeleteConTable", 1, 1, Connected([this](VarArgs& args) { return conditions_->Delete(args[0]); }));
  AddMethod("ChangeConName", 2, 2, Connected([this](VarArgs& args) { return conditions_->Rename(args[0], args[1]); }));
}

// The lock is a plain std::mutex, not a recursive one, so a wrapped method must not call Connect
// or another wrapped method on the same object.
TAppServer::Method TAppServer::Connected(Method method) {
  return [this, method = std::move(method)](VarArgs& args) {
    std::lock_guard<std::mutex> lock(session_->mutex);
    session_->RequireConnected();
    return method(args);
  };
}

// The reset comes first, so a refused or malformed request still leaves the session disconnected
// with empty providers. Because connected is set last, an exception while the settings are read
// also leaves it disconnected.
Variant TAppServer::Connect(const Variant& a) {
  AppSession& session = *session_;
  std::lock_guard<std::mutex> lock(session.mutex);
  // Whatever the answer, the session opened before ends here.
  session.connected = false;
  session.settings.clear();
  session.topRow = 0;
  main_->Reset();
  conditions_->Reset();
  colours_->Reset();
  // Only items 0 to 3 are read; an array of three items returns kConnectBadArguments, after the
  // reset.
  if (!a.IsArray() || a.Dims() != 1 || a.Count() < 4) return Variant(kConnectBadArguments);
  std::string program = pellor::UpperCase(session.Text(a[0]));
  std::string user = session.Text(a[1]);
  std::string company = session.Text(a[2]);
  if (program.empty() || user.empty() || company.empty()) return Variant(kConnectBadArguments);
  db::Connection& db = *session.writer;
  if (int refused = CheckConnect(db, user, company, program); refused != kConnectAccepted) return Variant(refused);
  // The settings are stored in MS002 order, which is the order SvrData writes them out.
  auto cursor = db.Query("SELECT MS002, MS003 FROM ADMMS WHERE MS001 = ? ORDER BY MS002", {Variant(program)});
  while (cursor->Next()) session.settings.emplace_back(cursor->Value(0).AsString(), cursor->Value(1).AsString());
  session.programId = program;
  session.userId = user;
  session.company = company;
  session.databaseName = session.Text(a[3]);
  session.connected = true;
  return Variant(kConnectAccepted);
}

// Builds one UTF-8 text of name=value lines and converts it to the client's code page once, at the
// end.
Variant TAppServer::SvrData() {
  const AppSession& session = *session_;
  db::Connection& db = *session.writer;
  std::string text;
  auto line = [&](const std::string& name, const std::string& value) { text += name + "=" + value + "\r\n"; };
  for (const auto& [name, value] : session.settings) line(name, value);

  // Groups: the primary one first.
  std::vector<std::string> groups =
      Column(db, "SELECT MD002 FROM QRNMD WHERE MD001 = ? ORDER BY CASE WHEN MD003 = 'Y' THEN 0 ELSE 1 END, MD002",
             {Variant(session.userId)});
  std::string groupList;
  // Groups G1 (primary) and G2 give GROUP_LIST 'G1','G2' and USER_GROUP G1; a user with no groups
  // gets two empty values.
  for (const std::string& g : groups) groupList += (groupList.empty() ? "'" : ",'") + g + "'";
  line("USER_GROUP", groups.empty() ? std::string() : groups.front());
  line("GROUP_LIST", groupList);

  // Goes through session_ rather than the const reference, because ReadUserRights may store the
  // rights it read in the session.
  const UserRights rights = ReadUserRights(*session_);
  line("POWER_DATA", rights.power);
  line("EX_POWER", rights.extra);
  line("BaseLimited", rights.baseLimited);
  return session.ToClient(Variant(text));
}

Variant TAppServer::WhatIs(const Variant& nameValue) {
  std::string name = session_->Text(nameValue);
  // The name is compared without case. TODAY is the server's current date, formatted by
  // DateToStr8.
  if (pellor::SameText(name, "TODAY")) return Variant(pellor::DateToStr8(pellor::Today()));
  if (pellor::SameText(name, "SQLTYPE")) return Variant(session_->gateway->SqlType());
  return Variant();
}

Variant TAppServer::SetTopRow(const Variant& rowsValue) {
  // A blank value and any value of 0 or less are both stored as 0.
  int rows = rowsValue.IsBlank() ? 0 : rowsValue.AsInteger();
  session_->topRow = rows > 0 ? rows : 0;
  return Variant();
}

// An empty company ID is accepted and means the connected company. The program is matched as the
// client sends it.
Variant TAppServer::GetFormat(const Variant& companyValue, const Variant& programValue) {
  const AppSession& session = *session_;
  std::string company = session.Text(companyValue);
  std::string program = session.Text(programValue);
  // Only the connected company's documents are readable.
  if (!company.empty() && company != session.company) {
    throw pellor::EDispatchError("GetFormat: company '" + company + "' is not the connected company");
  }
  // The user's own document, else the program's default (empty user).
  auto cursor = session.writer->Query(
      "SELECT MT003 FROM ADMMT WHERE COMPANY = ? AND MT002 = ? AND (MT001 = ? OR MT001 = '') ORDER BY MT001 DESC",
      {Variant(session.company), Variant(program), Variant(session.userId)});
  // The query sorts MT001 descending, so a user's own row comes before the default row with an
  // empty user, and only the first row is read. No row or a NULL document gives an empty string,
  // which is not converted.
  if (!cursor->Next() || cursor->Value(0).IsNull()) return Variant(std::string());
  return session.ToClient(Variant(cursor->Value(0).AsString()));
}

void RegisterSuiteClasses(const AppServerOptions& options) {
  // The lambda keeps its own copy of the options; each creation opens the database for a new
  // server object.
  pellor::RegisterClassFactory(kAppServerClassName, [options]() -> pellor::DispatchPtr {
    return std::make_shared<TAppServer>(options);
  });
  pellor::RegisterClassFactory(kLookupServerClassName, [options]() -> pellor::DispatchPtr {
    return std::make_shared<TLookupServer>(options);
  });
}

// Removes both factories registered above.
void UnregisterSuiteClasses() {
  pellor::UnregisterClassFactory(kAppServerClassName);
  pellor::UnregisterClassFactory(kLookupServerClassName);
}

}  // namespace suite
