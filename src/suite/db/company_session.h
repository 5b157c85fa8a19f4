// One company session: what an object answering one user in one company
// from the server's database holds.
//
// The application server object, the look-up server and the work-center
// manager's services are that, each for its own client: two connections to
// the database the server profile chooses (server_database.h), the code page
// the client's narrow texts are in, and who the client works as. The
// application server adds what only it needs (suite/appserver/session.h).
//
// Nothing here checks a caller: the objects decide when a session is in use
// (the servers after an accepted Connect, the manager's services from the
// start, for the user and company the host gave). Every read of a client's
// SQL goes through `gateway`, confined to `company`; `writer` is trusted and
// never runs a text a client composed.
#ifndef PELLOR_SUITE_DB_COMPANY_SESSION_H_
#define PELLOR_SUITE_DB_COMPANY_SESSION_H_

#include <memory>
#include <mutex>
#include <string>

#include "platform/rtl/codepage.h"
#include "platform/rtl/variant.h"
#include "suite/db/client_text.h"
#include "suite/db/database.h"
#include "suite/db/server_database.h"
#include "suite/db/sql_gateway.h"

namespace suite {

struct CompanySession {
  // Empty: no connections yet (a test fills them in).
  CompanySession() = default;
  // On an opened server database: `writer` stays the trusted connection, the
  // gateway takes the confined one, and the database's client code page
  // becomes the session's.
  explicit CompanySession(ServerDatabase database);

  CompanySession(const CompanySession&) = delete;
  CompanySession& operator=(const CompanySession&) = delete;

  // One lock for everything below: the connections serve one call at a
  // time, whichever thread of the dispatch server makes it.
  std::mutex mutex;
  std::unique_ptr<db::Connection> writer;
  std::unique_ptr<db::SqlGateway> gateway;
  // The code page of the narrow texts the client sends and reads (the server
  // profile's "DBCodePage"); every conversion at the boundary uses it, so a
  // 950 site never sees its texts read as 936.
  int clientCodePage = pellor::kCodePageGB;
  // Who works, as UTF-8, as the database holds them.
  std::string userId;
  std::string company;

  // A client's text as UTF-8, and a database value as the client reads it
  // (client_text.h), in the session's code page.
  std::string ToUtf8(const pellor::Variant& value) const;
  pellor::Variant ToClient(const pellor::Variant& value) const;
};

}  // namespace suite

#endif  // PELLOR_SUITE_DB_COMPANY_SESSION_H_
