/*
 * Connects the look-up server's two dispatch methods to a company session. Connect checks a
 * program, user and company on the writer connection and records the user and company on the
 * session. SimpleSql runs the client's SQL through the session's gateway for that company and
 * returns the rows as an array of arrays. Both methods hold the session's mutex, which also guards
 * connected_, and SimpleSql throws until a Connect has been accepted.
 */
#include "suite/appserver/lookup_server.h"

#include <vector>

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/appserver/connect_check.h"

namespace suite {

using pellor::Variant;
using pellor::VarArgs;

namespace {

// A field-list name as the SELECT delivers it: "ACTMA.MA001" is MA001.
std::string BareName(const std::string& name) {
  // rfind takes the last dot, so "X.ACTMA.MA001" gives "MA001"; a name without a dot is only
  // trimmed.
  size_t dot = name.rfind('.');
  return pellor::Trim(dot == std::string::npos ? name : name.substr(dot + 1));
}

}  // namespace

TLookupServer::TLookupServer(const AppServerOptions& options) : TLookupServer(OpenServerDatabase(options)) {}

TLookupServer::TLookupServer(ServerDatabase database)
    : TDispatchObject(kLookupServerClassName), session_(std::move(database)) {
  AddMethod("Connect", 1, 1, [this](VarArgs& args) { return Connect(args[0]); });
  // Up to four arguments are accepted, but only the first two are read; a missing field list
  // passes as a default Variant.
  AddMethod("SimpleSql", 1, 4,
            [this](VarArgs& args) { return SimpleSql(args[0], args.size() > 1 ? args[1] : Variant()); });
}

TLookupServer::TLookupServer(std::unique_ptr<db::Connection> writer, std::unique_ptr<db::Connection> confined,
                             int clientCodePage)
    : TLookupServer(ServerDatabase{std::move(writer), std::move(confined), clientCodePage}) {}

TLookupServer::~TLookupServer() = default;

Variant TLookupServer::Connect(const Variant& a) {
  std::lock_guard<std::mutex> lock(session_.mutex);
  // The state is cleared before any check, so a malformed or refused Connect leaves the session
  // disconnected rather than in the previous user's company.
  connected_ = false;
  session_.userId.clear();
  session_.company.clear();
  if (!a.IsArray() || a.Dims() != 1 || a.Count() < 4) return Variant(kConnectBadArguments);
  auto text = [&](const Variant& v) {
    // A blank or non-text element becomes an empty string, which the check below refuses as bad
    // arguments.
    if (v.IsBlank() || !v.IsText()) return std::string();
    return pellor::Trim(session_.ToUtf8(v));
  };
  std::string program = text(a[0]);
  std::string user = text(a[1]);
  std::string company = text(a[2]);
  if (program.empty() || user.empty() || company.empty()) return Variant(kConnectBadArguments);
  if (int refused = CheckConnect(*session_.writer, user, company, program); refused != kConnectAccepted) {
    return Variant(refused);
  }
  session_.userId = user;
  session_.company = company;
  connected_ = true;
  return Variant(kConnectAccepted);
}

Variant TLookupServer::SimpleSql(const Variant& sql, const Variant& fields) {
  std::lock_guard<std::mutex> lock(session_.mutex);
  if (!connected_) throw pellor::EDispatchError("not connected");
  if (!sql.IsText()) throw pellor::EDispatchError("SimpleSql: the SQL statement is not a text");
  if (!fields.IsBlank() && !fields.IsText()) throw pellor::EDispatchError("SimpleSql: the field list is not a text");

  auto cursor = session_.gateway->Query(session_.ToUtf8(sql), session_.company);
  std::vector<int> columns;
  std::string list = fields.IsBlank() ? std::string() : session_.ToUtf8(fields);
  // Each name is matched by SameText against the bare column names, and the first match wins:
  // "ACTMA.MA001, MA002" against columns MA002, MA001 gives [1, 0].
  for (const std::string& part : pellor::SplitString(list, ",")) {
    std::string name = BareName(part);
    if (name.empty()) continue;
    int found = -1;
    for (int i = 0; i < cursor->ColumnCount() && found < 0; ++i) {
      if (pellor::SameText(BareName(cursor->ColumnName(i)), name)) found = i;
    }
    if (found < 0) throw pellor::EDispatchError("SimpleSql: the statement delivers no field '" + name + "'");
    columns.push_back(found);
  }
  // An empty list, whether blank or only commas, selects every column in the statement's order.
  if (columns.empty()) {
    for (int i = 0; i < cursor->ColumnCount(); ++i) columns.push_back(i);
  }
  std::vector<Variant> rows;
  while (cursor->Next()) {
    std::vector<Variant> row;
    row.reserve(columns.size());
    // Values follow the order of `columns`, so a name listed twice appears twice in each row.
    for (int column : columns) row.push_back(session_.ToClient(cursor->Value(column)));
    rows.push_back(Variant::ArrayOf(row));
  }
  return Variant::ArrayOf(rows);
}

}  // namespace suite
