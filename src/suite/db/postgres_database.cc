#include "suite/db/postgres_database.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/db/sql_lexer.h"

namespace suite::db {

namespace {

// Type OIDs of the built-in types whose values are not read as text.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

using ResultPtr = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// Raises the error of a failed statement: ETransactionConflict for a
// deadlock or a serialization failure, EStatementTimedOut for a statement
// cancelled (by its timeout, or by a cursor let go), else EDatabaseError
// with the backend's primary message.
[[noreturn]] void RaiseResultError(const PGresult* result, PGconn* conn) {
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  if (state != nullptr && (std::string_view(state) == "40P01" || std::string_view(state) == "40001")) {
    throw ETransactionConflict("the transaction collided with another user's and was taken back");
  }
  // Only the primary message: the detail, hint and context lines name
  // processes, tuples and other rows' keys, which are no business of a
  // client that reads the text.
  const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  std::string message = primary ? primary : result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
  if (message.empty()) message = PQerrorMessage(conn);
  if (state != nullptr && std::string_view(state) == "57014") throw EStatementTimedOut(pellor::Trim(message));
  throw pellor::EDatabaseError(pellor::Trim(message));
}

// The value at (row, column) of a result, typed as SQLite would answer it.
pellor::Variant ValueAt(PGresult* r, int row, int column) {
  if (PQgetisnull(r, row, column)) return pellor::Variant::Null();
  const char* text = PQgetvalue(r, row, column);
  switch (PQftype(r, column)) {
    case kBoolOid:
      // SQLite has no booleans and answers 1 or 0; so does this side.
      return pellor::Variant(static_cast<int64_t>(text[0] == 't' ? 1 : 0));
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kOidOid:
      return pellor::Variant(static_cast<int64_t>(std::strtoll(text, nullptr, 10)));
    case kFloat4Oid:
    case kFloat8Oid:
      return pellor::Variant(std::strtod(text, nullptr));
    case kNumericOid: {
      // Sums of integers come back as numeric; keep them integers as
      // SQLite does.
      if (auto integer = pellor::TryStrToInt64(text)) return pellor::Variant(*integer);
      return pellor::Variant(std::strtod(text, nullptr));
    }
    default:
      return pellor::Variant(std::string(text, PQgetlength(r, row, column)));
  }
}

std::vector<std::string> ColumnNames(PGresult* r) {
  std::vector<std::string> names;
  for (int i = 0; i < PQnfields(r); ++i) names.emplace_back(PQfname(r, i));
  return names;
}

class PostgresCursor : public Cursor {
 public:
  explicit PostgresCursor(ResultPtr result)
      : result_(std::move(result)), rows_(PQntuples(result_.get())), names_(ColumnNames(result_.get())) {}

  bool Next() override { return ++row_ < rows_; }
  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  const std::string& ColumnName(int column) const override { return names_.at(column); }
  pellor::Variant Value(int column) const override {
    if (row_ < 0 || row_ >= rows_) throw pellor::EDatabaseError("no current row");
    return ValueAt(result_.get(), row_, column);
  }

 private:
  ResultPtr result_;
  int rows_ = 0;
  int row_ = -1;
  std::vector<std::string> names_;
};

// Rows of a query sent in single-row mode, taken from the connection one at
// a time. A cursor let go before the last row cancels the query and reads
// what is still on its way, so that the connection is usable again.
class PostgresRowCursor : public Cursor {
 public:
  explicit PostgresRowCursor(PGconn* conn) : conn_(conn), current_(nullptr, PQclear) {
    Take();  // the first row, or the end; either describes the columns
    names_ = ColumnNames(current_.get());
    pending_ = !done_;
  }
  ~PostgresRowCursor() override {
    if (finished_) return;
    if (PGcancel* cancel = PQgetCancel(conn_)) {
      char error[256];
      PQcancel(cancel, error, sizeof error);
      PQfreeCancel(cancel);
    }
    Drain();
  }

  bool Next() override {
    if (pending_) {
      pending_ = false;
      return true;
    }
    if (!done_) Take();
    return !done_;
  }
  int ColumnCount() const override { return static_cast<int>(names_.size()); }
  const std::string& ColumnName(int column) const override { return names_.at(column); }
  pellor::Variant Value(int column) const override {
    if (done_ || !current_) throw pellor::EDatabaseError("no current row");
    return ValueAt(current_.get(), 0, column);
  }

 private:
  void Take() {
    current_.reset(PQgetResult(conn_));
    ExecStatusType status = current_ ? PQresultStatus(current_.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_SINGLE_TUPLE) return;
    done_ = true;
    if (status == PGRES_TUPLES_OK) {
      Drain();
      return;
    }
    ResultPtr failed = std::move(current_);
    current_ = ResultPtr(nullptr, PQclear);
    Drain();
    RaiseResultError(failed.get(), conn_);
  }
  void Drain() {
    while (PGresult* rest = PQgetResult(conn_)) PQclear(rest);
    finished_ = true;
  }

  PGconn* conn_;
  ResultPtr current_;
  std::vector<std::string> names_;
  bool pending_ = false;  // the first row, taken to learn the columns, is not yet handed out
  bool done_ = false;
  bool finished_ = false;
};

class PostgresStatement : public Statement {
 public:
  PostgresStatement(PostgresConnection& connection, std::string sql, int paramCount)
      : connection_(connection), sql_(std::move(sql)), values_(paramCount), isNull_(paramCount, 1) {}

  void Bind(int index, const pellor::Variant& value) override {
    if (index < 1 || index > static_cast<int>(values_.size())) {
      throw pellor::EDatabaseError("parameter " + std::to_string(index) + " does not exist (" +
                                   std::to_string(values_.size()) + " in the statement)");
    }
    size_t i = index - 1;
    isNull_[i] = 0;
    switch (value.Type()) {
      case pellor::VarType::kEmpty:
      case pellor::VarType::kNull:
        isNull_[i] = 1;
        values_[i].clear();
        break;
      case pellor::VarType::kInteger:
        values_[i] = std::to_string(value.AsInt64());
        break;
      case pellor::VarType::kFloat:
      case pellor::VarType::kDate: {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", value.AsFloat());
        values_[i] = buffer;
        break;
      }
      case pellor::VarType::kBoolean:
        values_[i] = value.AsBoolean() ? "1" : "0";
        break;
      case pellor::VarType::kString:
        values_[i] = value.RawString();
        break;
      case pellor::VarType::kWideString:
        values_[i] = pellor::WideToUtf8(value.RawWideString());
        break;
      default:
        throw pellor::EDatabaseError(std::string("cannot bind a value of type ") +
                                     pellor::VarTypeName(value.Type()) + " to parameter " +
                                     std::to_string(index));
    }
    // libpq takes texts up to their first NUL; a value that holds one
    // would arrive cut short.
    if (!isNull_[i] && values_[i].find('\0') != std::string::npos) {
      throw pellor::EDatabaseError("parameter " + std::to_string(index) + " holds a NUL byte");
    }
  }

  std::unique_ptr<Cursor> Query() override { return Rows(Run()); }

  std::unique_ptr<Cursor> QueryRowByRow() override {
    if (!Send(Name()) || !PQsetSingleRowMode(connection_.Handle())) {
      RaiseResultError(nullptr, connection_.Handle());
    }
    return std::make_unique<PostgresRowCursor>(connection_.Handle());
  }

  int64_t Execute() override {
    ResultPtr result = Run();
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      RaiseResultError(result.get(), connection_.Handle());
    }
    return pellor::TryStrToInt64(PQcmdTuples(result.get())).value_or(0);
  }

  // The rows of a finished query, or its error.
  std::unique_ptr<Cursor> Rows(ResultPtr result) {
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK &&
        PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
      RaiseResultError(result.get(), connection_.Handle());
    }
    return std::make_unique<PostgresCursor>(std::move(result));
  }

  // The statement's name on the server (StatementName), asked before a
  // pipeline begins: it may prepare the statement, which a pipeline allows
  // only as a message of its own.
  std::string Name() { return connection_.StatementName(sql_, static_cast<int>(values_.size())); }

  // Sends the statement with its values without waiting for the answer:
  // unnamed (`name` empty) on its text's first run, by its name after.
  bool Send(const std::string& name) {
    std::vector<const char*> pointers = Pointers();
    const int count = static_cast<int>(values_.size());
    return (name.empty() ? PQsendQueryParams(connection_.Handle(), sql_.c_str(), count, nullptr, pointers.data(),
                                             nullptr, nullptr, 0)
                         : PQsendQueryPrepared(connection_.Handle(), name.c_str(), count, pointers.data(), nullptr,
                                               nullptr, 0)) == 1;
  }

 private:
  std::vector<const char*> Pointers() const {
    std::vector<const char*> pointers(values_.size());
    for (size_t i = 0; i < values_.size(); ++i) pointers[i] = isNull_[i] ? nullptr : values_[i].c_str();
    return pointers;
  }

  ResultPtr Run() {
    const std::string name = Name();
    std::vector<const char*> pointers = Pointers();
    const int count = static_cast<int>(values_.size());
    PGresult* result =
        name.empty()
            ? PQexecParams(connection_.Handle(), sql_.c_str(), count, nullptr, pointers.data(), nullptr, nullptr, 0)
            : PQexecPrepared(connection_.Handle(), name.c_str(), count, pointers.data(), nullptr, nullptr, 0);
    if (!result) RaiseResultError(nullptr, connection_.Handle());
    return ResultPtr(result, PQclear);
  }

  PostgresConnection& connection_;
  std::string sql_;
  std::vector<std::string> values_;
  std::vector<char> isNull_;
};

void IgnoreNotice(void*, const char*) {}

}  // namespace

std::string TranslatePlaceholders(std::string_view sql, int* count) {
  std::string out;
  int n = 0;
  for (const Token& token : LexSql(sql)) {
    if (token.kind == TokenKind::kParameter) {
      if (token.text != "?") {
        throw ESqlRefused("SQL refused: placeholder " + std::string(token.text) +
                          " (only ? is used)");
      }
      out += "$" + std::to_string(++n);
    } else {
      out += token.text;
    }
  }
  if (count) *count = n;
  return out;
}

PostgresConnection::PostgresConnection(const PostgresParams& params) {
  std::string port = std::to_string(params.port);
  std::string timeout = std::to_string(params.connectTimeoutSeconds);
  const char* keys[] = {"host",           "port",           "dbname",
                        "user",           "password",       "connect_timeout",
                        "client_encoding", "application_name", "options",
                        nullptr};
  const char* values[] = {params.host.c_str(),
                          port.c_str(),
                          params.database.c_str(),
                          params.user.c_str(),
                          params.password.c_str(),
                          timeout.c_str(),
                          "UTF8",
                          "pellor-appserver",
                          // Backslashes in strings are ordinary characters, as
                          // in SQLite; the gateway's lexer relies on it.
                          "-c standard_conforming_strings=on -c DateStyle=ISO",
                          nullptr};
  conn_ = PQconnectdbParams(keys, values, 0);
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    std::string message = conn_ ? pellor::Trim(PQerrorMessage(conn_)) : "out of memory";
    PQfinish(conn_);
    conn_ = nullptr;
    throw pellor::EDatabaseError("cannot connect to PostgreSQL database \"" + params.database +
                                 "\": " + message);
  }
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
}

PostgresConnection::~PostgresConnection() { PQfinish(conn_); }

std::string PostgresConnection::Location() const {
  return std::string("PostgreSQL database ") + PQdb(conn_) + " on " + PQhost(conn_) + ":" + PQport(conn_);
}

std::unique_ptr<Statement> PostgresConnection::Prepare(std::string_view sql) {
  // The texts repeat from call to call, and lexing one costs more than
  // running it from its name.
  std::string text(sql);
  auto found = translations_.find(text);
  if (found == translations_.end()) {
    if (translations_.size() >= kKeptTranslations) translations_.clear();
    int count = 0;
    std::string translated = TranslatePlaceholders(sql, &count);
    found = translations_.emplace(std::move(text), std::make_pair(std::move(translated), count)).first;
  }
  return std::make_unique<PostgresStatement>(*this, found->second.first, found->second.second);
}

std::string PostgresConnection::StatementName(const std::string& sql, int paramCount) {
  auto found = statements_.find(sql);
  if (found != statements_.end()) {
    recent_.splice(recent_.begin(), recent_, found->second.recent);
    if (!found->second.name.empty()) return found->second.name;
    std::string name = "pellor_s" + std::to_string(++statementNames_);
    ResultPtr prepared(PQprepare(conn_, name.c_str(), sql.c_str(), paramCount, nullptr), PQclear);
    if (!prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
      RaiseResultError(prepared.get(), conn_);
    }
    found->second.name = name;
    return name;
  }
  if (statements_.size() >= kKeptStatements) {
    auto oldest = statements_.find(recent_.back());
    if (!oldest->second.name.empty()) unreleased_.push_back(std::move(oldest->second.name));
    statements_.erase(oldest);
    recent_.pop_back();
    ReleasePending();
  }
  recent_.push_front(sql);
  statements_.emplace(sql, KeptStatement{std::string(), recent_.begin()});
  return std::string();
}

void PostgresConnection::ReleasePending() {
  if (unreleased_.empty() || PQtransactionStatus(conn_) != PQTRANS_IDLE) return;
  for (const std::string& name : unreleased_) {
    PGresult* result = PQexec(conn_, ("DEALLOCATE " + name).c_str());
    PQclear(result);
  }
  unreleased_.clear();
}

void PostgresConnection::BeginWrite() { Execute("BEGIN"); }

std::vector<std::unique_ptr<Cursor>> PostgresConnection::BeginWriteWithAll(const std::vector<BatchEntry>& entries) {
  // The statements' names are asked before a pipeline begins: naming may
  // prepare, which a pipeline allows only as a message of its own.
  std::vector<PostgresStatement*> statements;
  std::vector<std::string> names;
  std::unordered_map<PostgresStatement*, std::string> named;
  for (const BatchEntry& entry : entries) {
    auto* statement = dynamic_cast<PostgresStatement*>(entry.statement);
    if (statement == nullptr)
      throw pellor::EDatabaseError("a statement of another connection cannot run in this one's batch");
    auto found = named.find(statement);
    if (found == named.end()) found = named.emplace(statement, statement->Name()).first;
    statements.push_back(statement);
    names.push_back(found->second);
  }
  std::vector<std::unique_ptr<Cursor>> rows;
  rows.reserve(entries.size());
  // A few hundred at a time: their answers must fit the sockets' buffers,
  // or the blocking connection would stall with both sides writing.
  constexpr size_t kPerRoundTrip = 256;
  for (size_t first = 0; first == 0 || first < entries.size(); first += kPerRoundTrip) {
    const size_t end = std::min(entries.size(), first + kPerRoundTrip);
    const bool begin = first == 0;
    if (!PQenterPipelineMode(conn_)) RaiseResultError(nullptr, conn_);
    bool sent = !begin || PQsendQueryParams(conn_, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    for (size_t i = first; sent && i < end; ++i) {
      if (!entries[i].values.empty()) statements[i]->BindAll(entries[i].values);
      sent = statements[i]->Send(names[i]);
    }
    const bool synced = sent && PQpipelineSync(conn_) == 1;
    // Each query's result is followed by a null, and the sync ends the
    // pipeline; a broken connection answers nulls only, hence the bound.
    const size_t expected = end - first + (begin ? 1 : 0);
    std::vector<ResultPtr> results;
    bool ended = false;
    for (size_t nulls = 0; synced && !ended && nulls <= expected;) {
      PGresult* result = PQgetResult(conn_);
      if (result == nullptr) {
        ++nulls;
      } else if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
        PQclear(result);
        ended = true;
      } else {
        results.emplace_back(result, PQclear);
      }
    }
    // Out of pipeline mode whatever happened, or the connection could run
    // nothing else.
    const bool left = PQexitPipelineMode(conn_) == 1;
    const PGresult* failed = nullptr;
    for (const ResultPtr& result : results) {
      const ExecStatusType status = PQresultStatus(result.get());
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        failed = result.get();
        break;
      }
    }
    if (failed != nullptr || !ended || !left || results.size() != expected) RaiseResultError(failed, conn_);
    for (size_t i = begin ? 1 : 0; i < results.size(); ++i) {
      rows.push_back(std::make_unique<PostgresCursor>(std::move(results[i])));
    }
  }
  return rows;
}

void PostgresConnection::Commit() {
  // After a failed statement PostgreSQL answers COMMIT by rolling back and
  // reporting success; that must not pass for a commit.
  if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
    Execute("ROLLBACK");
    throw pellor::EDatabaseError("the transaction was rolled back: a statement in it failed");
  }
  Execute("COMMIT");
  ReleasePending();
}
void PostgresConnection::Rollback() {
  Execute("ROLLBACK");
  ReleasePending();
}

bool PostgresConnection::InTransaction() const {
  return PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

std::string PostgresConnection::SessionUser() { return QueryValue("SELECT session_user").AsString(); }

std::unique_ptr<Connection> OpenPostgres(const PostgresParams& params) {
  return std::make_unique<PostgresConnection>(params);
}

}  // namespace suite::db
