// The application server's base-data permission check, GetBaseLimitedRecs.
// Internal to the application server; app_server.h describes the method.
//
// A user may be limited to part of a table's rows (the user's rights row
// sets BaseLimited, and table ADMBL holds the condition of the permitted
// rows, see data/schema.sql). Before the client lets the user change rows it
// asks which of them the limit permits: it sends the table's prefix in the
// server configuration ("M11_" names M11_TABLE and M11_KEY) and a condition
// selecting the rows, and compares the answer with what it holds.
#ifndef PELLOR_SUITE_APPSERVER_BASE_LIMITED_H_
#define PELLOR_SUITE_APPSERVER_BASE_LIMITED_H_

#include <string>
#include <vector>

#include "platform/dispatch/dispatch.h"
#include "platform/rtl/variant.h"
#include "suite/appserver/session.h"
#include "suite/db/database.h"

namespace suite {

// The user's rights (session.h), read afresh unless nobody committed to the
// database since they were last read for the same user, company and
// program.
UserRights ReadUserRights(AppSession& session);
// The same, read in the writer's write transaction, which this begins, so
// that they hold as of the write; the statements `along`, which answer no
// rows, run in it too (Connection::BeginWriteWithAll). PostgreSQL gets the
// BEGIN, the read and those in one round trip. What the statements raise
// passes on, with the transaction left to its owner to roll back.
UserRights BeginWriteUserRights(AppSession& session, const std::vector<db::Connection::BatchEntry>& along = {});

// The condition of the rows of `table` the user may work on (UTF-8, the
// suite's dialect, not yet rewritten); empty when the user is not limited.
std::string LimitCondition(AppSession& session, const std::string& table);
// The same for a caller that read the user's rights already.
std::string LimitCondition(AppSession& session, const std::string& table, const UserRights& rights);

// args: key prefix, condition, out row count. Called under the session's
// lock once a Connect was accepted. See app_server.h for the answer.
pellor::Variant GetBaseLimitedRecs(AppSession& session, pellor::VarArgs& args);

}  // namespace suite

#endif  // PELLOR_SUITE_APPSERVER_BASE_LIMITED_H_
