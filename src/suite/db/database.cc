/*
 * Implements the parts of the database interface that do not depend on the backend: the choice of
 * backend, convenience calls that prepare through PrepareReused, then bind and run, a cursor
 * holding rows in memory, the default batch begin, and a guard that rolls back a write transaction
 * left uncommitted. The batch copies its results into held cursors, so each statement may be bound
 * and run again.
 */
#include "suite/db/database.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/db/sql_lexer.h"

namespace suite::db {

const char* BackendName(Backend backend) {
  return backend == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

Backend BackendForMainDBType(std::string_view mainDbType) {
  std::string type = pellor::UpperCase(pellor::Trim(mainDbType));
  if (type == "POSTGRESQL" || type == "POSTGRES" || type == "PGSQL") return Backend::kPostgres;
  return Backend::kSqlite;
}

void Statement::BindAll(const std::vector<pellor::Variant>& values) {
  // Placeholders count from 1, so values[0] binds index 1.
  for (size_t i = 0; i < values.size(); ++i) Bind(static_cast<int>(i) + 1, values[i]);
}

int64_t Connection::Execute(std::string_view sql, const std::vector<pellor::Variant>& params) {
  std::unique_ptr<Statement> statement = PrepareReused(sql);
  statement->BindAll(params);
  return statement->Execute();
}

std::unique_ptr<Cursor> Connection::Query(std::string_view sql,
                                          const std::vector<pellor::Variant>& params) {
  std::unique_ptr<Statement> statement = PrepareReused(sql);
  statement->BindAll(params);
  // The cursor of both implementations owns what it needs; the statement may go.
  return statement->Query();
}

pellor::Variant Connection::QueryValue(std::string_view sql,
                                       const std::vector<pellor::Variant>& params) {
  std::unique_ptr<Cursor> cursor = Query(sql, params);
  // A row with no columns also gives an empty Variant instead of reading column 0.
  if (!cursor->Next() || cursor->ColumnCount() == 0) return pellor::Variant();
  return cursor->Value(0);
}

void Connection::ExecuteScript(std::string_view script) {
  for (const std::string& statement : SplitStatements(script)) Execute(statement);
}

std::unique_ptr<HeldRowsCursor> HeldRowsCursor::ReadAll(Cursor& source) {
  std::vector<std::string> names;
  for (int c = 0; c < source.ColumnCount(); ++c) names.push_back(source.ColumnName(c));
  std::vector<std::vector<pellor::Variant>> rows;
  while (source.Next()) {
    std::vector<pellor::Variant> row;
    row.reserve(names.size());
    for (int c = 0; c < source.ColumnCount(); ++c) row.push_back(source.Value(c));
    rows.push_back(std::move(row));
  }
  return std::make_unique<HeldRowsCursor>(std::move(names), std::move(rows));
}

pellor::Variant HeldRowsCursor::Value(int column) const {
  // Before the first Next, row_ is the largest size_t, and after the last row it equals the row
  // count; both fail this test, and at() checks the column.
  if (row_ >= rows_.size()) throw pellor::EDatabaseError("no current row");
  return rows_[row_].at(column);
}

std::vector<std::unique_ptr<Cursor>> Connection::BeginWriteWithAll(const std::vector<BatchEntry>& entries) {
  BeginWrite();
  std::vector<std::unique_ptr<Cursor>> rows;
  rows.reserve(entries.size());
  for (const BatchEntry& entry : entries) {
    if (!entry.values.empty()) entry.statement->BindAll(entry.values);
    std::unique_ptr<Cursor> cursor = entry.statement->Query();
    // The rows are read whole here, so this entry's cursor is gone before the next statement runs.
    rows.push_back(HeldRowsCursor::ReadAll(*cursor));
  }
  return rows;
}

WriteTransaction::WriteTransaction(Connection& connection) : connection_(connection) {
  connection_.BeginWrite();
}

WriteTransaction::~WriteTransaction() {
  // Set only by a Commit that returned; a Commit that throws leaves it false, so the destructor
  // still rolls back.
  if (done_) return;
  try {
    connection_.Rollback();
  } catch (...) {
    // A failed rollback leaves nothing to undo: the backend dropped the
    // transaction already.
  }
}

void WriteTransaction::Commit() {
  connection_.Commit();
  done_ = true;
}

}  // namespace suite::db
