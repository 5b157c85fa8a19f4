// The one gateway for SQL that arrives from a client.
//
// The module composes SQL itself: whole look-up statements ("SimpleSql"),
// the WHERE and ORDER BY texts of its queries, and a few writes
// ("TransactionSQL"). All of it passes through here, and nothing a client
// sends reaches a connection another way.
//
// Dialect. The suite writes "$$TABLE" and "db..TABLE" for a table of the
// current database, "SELECT TOP n", N'...' literals, ISNULL(a, b), LEN(x)
// and [name]. These become TABLE, LIMIT n (at the end of the SELECT they
// belong to, subqueries and UNION members included), '...', COALESCE,
// LENGTH and name. On PostgreSQL, LIKE becomes ILIKE with escaping off, so
// that a pattern matches as it does in SQLite (letter case aside for ASCII,
// backslash an ordinary character). "+" is not rewritten: the server
// answers "SQLTYPE" with 1, the dialect whose string concatenation is "||",
// which both backends speak, and the module then composes "||" itself.
//
// Checks, before a text reaches a backend. One statement (a trailing ";" is
// allowed), and a statement must be a SELECT. No double-quoted names,
// parameters, "::" casts, schema-qualified names (main., public.,
// pg_catalog. ...) or system objects (sqlite_*, pg_*); a $$NAME or [NAME]
// must not touch another name, which the backend would read as one. Only
// the functions of a short list (COALESCE, SUBSTRING, UPPER, COUNT ...) may
// be called, because a function is the one way a SELECT could run other SQL
// or change a setting. Words that write or change the session (INSERT,
// DROP, PRAGMA, SET, INTO ...) are refused wherever they stand. A
// condition or an order is a
// fragment: balanced parentheses, no ";", and no FROM, UNION, LIMIT ... at
// its top level, so that it cannot step out of the place it is put in.
// Refusals raise ESqlRefused naming what was refused.
//
// Confinement, enforced by the backend itself. The gateway owns a second
// connection of its own to the same database. On it, every company table is
// hidden behind a temporary view of the same name that shows only the rows
// whose COMPANY is the caller's (kept in a temporary one-row table), shared
// tables behind a view showing all rows, and private tables behind nothing.
// Unqualified names resolve to temporary objects first in both backends, so
// a condition, its sub-selects and its UNION members all see the views.
//   SQLite: an authorizer on this connection allows a statement only to
//   select, to read temporary objects, to read a main table through one of
//   the views, and to call listed functions; writes, PRAGMA, ATTACH and a
//   direct read of a main table ("main.HRSMF") are denied while preparing.
//   A progress handler stops a statement that runs past the time limit.
//   PostgreSQL: the session runs as the role "pellor_reader", which holds
//   no right on any table, with read-only transactions by default; it may
//   select only from the session's views, which read the tables with the
//   rights of the session's own user. The session's statement timeout
//   bounds each statement.
// So client SQL never writes, and never sees a row of another company even
// when it names a table in a sub-select or a UNION.
//
// Writes from a client (TransactionSQL) are DELETE or UPDATE ... SET column
// = literal of a company table, texts no longer than their columns. Their
// rows are first chosen by a confined, read-only SELECT of the primary keys
// and versions (FLAG), before any lock is taken; then the trusted
// connection changes exactly those rows by key and version with bound
// values, in one transaction, and advances each row's FLAG itself. A row
// whose version moved in between is changed only if it still meets the
// condition.
//
// A gateway and its connection are used by one thread at a time. The
// database must hold its schema (EnsureSchema) before the gateway is made.
#ifndef PELLOR_SUITE_DB_SQL_GATEWAY_H_
#define PELLOR_SUITE_DB_SQL_GATEWAY_H_

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "suite/db/database.h"
#include "suite/db/schema.h"
#include "suite/db/sql_lexer.h"

namespace suite::db {

// The PostgreSQL role client SQL runs as. The gateway creates it when it is
// missing (the database user then needs CREATEROLE once) and makes its own
// user a member.
constexpr const char* kReaderRole = "pellor_reader";

// The answer to the application server's WhatIs("SQLTYPE"): the dialect
// with "||" concatenation.
constexpr int kSqlTypePipes = 1;

struct GatewayOptions {
  // A statement of client SQL running longer is stopped.
  int timeoutMs = 30000;
  // A client query delivering more rows is refused; look-ups are small, and
  // large results are read in keyset pages.
  int maxRows = 100000;
  // A value longer than an answer frame carries for one text is refused
  // while it is being built (SQLite) or read (PostgreSQL).
  size_t maxValueBytes = size_t{16} << 20;
  // The bytes of a whole result, read before it is answered: refused as
  // soon as they pass this, so that a few rows of huge values cannot take
  // the server's memory however few they are.
  size_t maxBytes = size_t{32} << 20;
};

struct OrderItem {
  std::string expression;  // rewritten for the backend
  bool descending = false;
};

class SqlGateway {
 public:
  // Attempts at a row of a client's write whose version keeps moving.
  static constexpr int kWriteAttempts = 4;

  // Takes a connection that nobody else uses; see above.
  SqlGateway(std::unique_ptr<Connection> confined, const Catalogue& catalogue = Catalogue::Builtin(),
             GatewayOptions options = {});
  ~SqlGateway();
  SqlGateway(const SqlGateway&) = delete;
  SqlGateway& operator=(const SqlGateway&) = delete;

  Backend GetBackend() const;
  int SqlType() const { return kSqlTypePipes; }
  const Catalogue& GetCatalogue() const { return catalogue_; }

  // Checks and rewrites a whole SELECT for the backend. With
  // `allowPlaceholders` the text may carry "?" for values the server binds
  // (the named value queries of user-defined fields).
  std::string RewriteStatement(std::string_view clientSql, bool allowPlaceholders = false) const;
  // Checks and rewrites a WHERE text (without the word WHERE).
  std::string RewriteCondition(std::string_view clientCondition) const;
  // Checks and rewrites an ORDER BY text (without ORDER BY) into its items.
  std::vector<OrderItem> RewriteOrder(std::string_view clientOrder) const;

  // A client's SELECT (look-ups: "SimpleSql"), read-only and confined to
  // `company`. The rows are read before the call returns; column names take
  // the catalogue's spelling.
  std::unique_ptr<Cursor> Query(std::string_view clientSql, std::string_view company,
                                const std::vector<pellor::Variant>& params = {});
  // A SELECT the server composed around rewritten client fragments (the
  // keyset pages, counts): no rewriting, the server's values bound, and the
  // same read-only confined run.
  // `timeoutMs` shortens the options' limit for this statement (0: the
  // options'). A statement stopped at its limit raises EStatementTimedOut.
  std::unique_ptr<Cursor> QueryComposed(std::string_view sql, const std::vector<pellor::Variant>& params,
                                        std::string_view company, int timeoutMs = 0);
  // The same run, without holding the result: each row is handed to
  // `onRow` as it is read (its values may be moved out; the vector is
  // reused for the next row), under the same checks and budgets. A composed
  // text is prepared once and kept for its next run (a few texts are kept,
  // the least recently run goes first), so a query read in pages pays its
  // preparation once. `onRow` must not use the gateway. `columnNames`, when
  // given, receives the backend's column names before the first row.
  // `limited` says the statement's own LIMIT keeps its result small (a
  // keyset page): PostgreSQL then delivers it in one message instead of a
  // row at a time; the budgets still apply.
  using RowReader = std::function<void(std::vector<pellor::Variant>& row)>;
  void ReadComposed(std::string_view sql, const std::vector<pellor::Variant>& params, std::string_view company,
                    const RowReader& onRow, int timeoutMs = 0, std::vector<std::string>* columnNames = nullptr,
                    bool limited = false);
  // A client's write ("TransactionSQL"), carried out on `writer` (the
  // server's trusted connection to the same database); see above. Joins a
  // transaction open on `writer`, else runs in one of its own. Returns the
  // number of rows changed.
  int64_t ExecuteWrite(Connection& writer, std::string_view clientSql, std::string_view company);

  // The two halves of ExecuteWrite, so that a caller can choose the rows of
  // several statements before it takes the write lock for all of them.
  struct ChosenWrite {
    struct Row {
      std::vector<pellor::Variant> key;
      pellor::Variant flag;  // the version chosen
    };
    std::string company;
    std::string change;   // by key and version
    std::string recheck;  // the condition again, for one key
    std::vector<pellor::Variant> setValues;
    std::vector<Row> rows;
  };
  // Checks the statement and chooses its rows, confined to `company`.
  ChosenWrite ChooseWrite(std::string_view clientSql, std::string_view company);
  // Changes the chosen rows on `writer`, joining its open transaction or
  // running one of its own.
  int64_t ApplyWrite(Connection& writer, const ChosenWrite& write);

 private:
  class Guard;
  enum class Mode { kStatement, kCondition, kOrder };
  std::string Rewrite(std::string_view text, Mode mode, bool allowPlaceholders) const;
  void SetCompany(std::string_view company);
  // The prepared statement of `sql` on the confined connection, from the
  // cache or prepared now (by the caller's run, under its guard).
  Statement& CachedStatement(std::string_view sql);
  void SetUpSqlite();
  void SetUpPostgres();

  std::unique_ptr<Connection> connection_;
  const Catalogue& catalogue_;
  GatewayOptions options_;
  std::string company_;
  int timeoutMs_ = 0;  // PostgreSQL: the session's statement_timeout
  std::unique_ptr<Guard> guard_;
  // Most recently run first; destroyed before the connection they belong to.
  static constexpr size_t kCachedStatements = 32;
  std::list<std::pair<std::string, std::unique_ptr<Statement>>> statements_;
};

}  // namespace suite::db

#endif  // PELLOR_SUITE_DB_SQL_GATEWAY_H_
