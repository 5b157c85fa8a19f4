// The PostgreSQL implementation of the database interface (libpq).
//
// Statements go through the extended protocol with text-format parameters
// whose types the server infers from their place, so one "?" compares with a
// text column as text and with a number column as a number. The extended
// protocol also refuses a text of two statements on the server's side.
//
// Results are read whole into memory; the queries of this system are paged
// by key (see keyset.h), so a result is a page, not a table. Client SQL,
// whose result may be anything, is read row by row (QueryRowByRow), so the
// gateway can stop it at its budget.
#ifndef PELLOR_SUITE_DB_POSTGRES_DATABASE_H_
#define PELLOR_SUITE_DB_POSTGRES_DATABASE_H_

#include <libpq-fe.h>

#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "suite/db/database.h"

namespace suite::db {

class PostgresConnection : public Connection {
 public:
  explicit PostgresConnection(const PostgresParams& params);
  ~PostgresConnection() override;

  Backend GetBackend() const override { return Backend::kPostgres; }
  std::unique_ptr<Statement> Prepare(std::string_view sql) override;
  void BeginWrite() override;
  // BEGIN and the statements travel together, in pipeline mode.
  std::vector<std::unique_ptr<Cursor>> BeginWriteWithAll(const std::vector<BatchEntry>& entries) override;
  void Commit() override;
  void Rollback() override;
  bool InTransaction() const override;

  PGconn* Handle() const { return conn_; }
  std::string Location() const override;
  // The role this session logged in as.
  std::string SessionUser();

  // The server's name for the statement `sql`, prepared on this connection
  // the second time the text runs here, whichever Statement runs it: the
  // texts of this system repeat (keyset pages, a user's rights, the rows of
  // a delta, savepoints), and a named statement skips the parse and plan.
  // Empty on a text's first run, which goes unnamed in one round trip.
  // Raises the server's error for a text it cannot prepare.
  std::string StatementName(const std::string& sql, int paramCount);

 private:
  // The texts most recently run; the oldest is forgotten and its statement
  // closed. A close waits until no transaction is open, so that it can
  // never disturb one; a failed close only leaves the statement to the
  // session's end.
  static constexpr size_t kKeptStatements = 64;
  struct KeptStatement {
    std::string name;  // empty: run once, not prepared
    std::list<std::string>::iterator recent;
  };
  void ReleasePending();

  // Texts as given → as sent ("?" → "$n") and their placeholder count.
  static constexpr size_t kKeptTranslations = 256;
  std::unordered_map<std::string, std::pair<std::string, int>> translations_;

  PGconn* conn_ = nullptr;
  int64_t statementNames_ = 0;
  std::unordered_map<std::string, KeptStatement> statements_;
  std::list<std::string> recent_;  // texts of statements_, most recently run first
  std::vector<std::string> unreleased_;
};

// "?" placeholders → "$1", "$2" ...; other placeholder forms are refused.
// Exposed for tests.
std::string TranslatePlaceholders(std::string_view sql, int* count);

}  // namespace suite::db

#endif  // PELLOR_SUITE_DB_POSTGRES_DATABASE_H_
