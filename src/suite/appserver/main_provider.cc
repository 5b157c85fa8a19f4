#include "suite/appserver/main_provider.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/appserver/base_limited.h"
#include "suite/appserver/provider_support.h"
#include "suite/db/client_text.h"

namespace suite {

using pellor::Variant;
using pellor::VarType;

namespace {

// Cursors a client may keep open at once; the oldest goes first.
constexpr size_t kMaxCursors = 16;
// Rows per page when a client asks for everything outstanding.
constexpr int kAllPageRows = 1000;
// The condition of an opening before the first data request.
constexpr char kNoRows[] = "1 = 0";
// Runs of a delta the backend broke off for a collision, before giving up.
constexpr int kApplyAttempts = 4;

// A client's value as the database is to hold it in `column`.
Variant ToDatabase(const Variant& value, const db::ColumnDef& column, int codePage) {
  if (value.IsBlank()) return Variant::Null();
  switch (column.type) {
    case db::ColumnType::kVarchar:
    case db::ColumnType::kText: {
      auto check = [&](size_t characters) {
        if (column.type == db::ColumnType::kVarchar && characters > static_cast<size_t>(column.size)) {
          throw pellor::ERowRefused(pellor::kApplyErrorInvalid, "The value of " + column.name + " is longer than " +
                                                                    pellor::IntToStr(column.size) + " characters");
        }
      };
      // An ASCII text, most of a row's, is its own UTF-8, a character a byte.
      if (value.Type() == VarType::kString && IsAscii(value.RawString())) {
        check(value.RawString().size());
        return value;
      }
      std::string text = value.IsText() ? ClientTextToUtf8(value, codePage) : value.AsString();
      check(Utf8CharacterCount(text));
      return Variant(std::move(text));
    }
    case db::ColumnType::kInteger:
      try {
        return Variant(value.AsInt64());
      } catch (const pellor::Exception& e) {
        throw pellor::ERowRefused(pellor::kApplyErrorInvalid, column.name + ": " + e.Message());
      }
    case db::ColumnType::kDouble:
      try {
        return Variant(value.AsFloat());
      } catch (const pellor::Exception& e) {
        throw pellor::ERowRefused(pellor::kApplyErrorInvalid, column.name + ": " + e.Message());
      }
  }
  return value;
}

pellor::TFieldDef ClientFieldDef(const db::ColumnDef& column) {
  pellor::TFieldDef def = FieldDefOf(column);
  // COMPANY is the server's to fill; other columns without a default must
  // be given by the client.
  def.required = column.notNull && column.defaultSql.empty() && !pellor::SameText(column.name, "COMPANY");
  return def;
}

std::string ColumnList(const db::TableDef& def) {
  std::string list;
  for (const db::ColumnDef& c : def.columns) list += (list.empty() ? "" : ", ") + c.name;
  return list;
}

}  // namespace

// Applies the rows of one delta to the main table on the trusted
// connection, one kind of change per step. Every row is addressed by the
// session's company and its key; a step raises ERowRefused for a row it
// refuses, which the caller then takes back (its transaction or the row's
// savepoint).
class DeltaWriter {
 public:
  // `key`, `flag` and `companyColumn` are column indices of `def` (-1: none).
  // Raises EDatabaseError when the delta names a field the table lacks or
  // lacks a key field: then no row can be addressed at all.
  DeltaWriter(const db::TableDef& def, std::vector<int> key, int flag, int companyColumn,
              const std::vector<std::string>& fieldNames, db::Connection& writer, std::string company, int codePage)
      : def_(def),
        fieldNames_(fieldNames),
        key_(std::move(key)),
        flagColumn_(flag),
        companyColumn_(companyColumn),
        writer_(writer),
        company_(std::move(company)),
        codePage_(codePage) {
    for (const std::string& name : fieldNames) {
      const db::ColumnDef* column = def_.FindColumn(name);
      if (column == nullptr) throw pellor::EDatabaseError("The delta names the unknown field '" + name + "'");
      map_.push_back(static_cast<int>(column - def_.columns.data()));
    }
    for (int k : key_) {
      if (PositionOf(k) < 0) {
        throw pellor::EDatabaseError("The delta lacks the key field '" + def_.columns[k].name + "'");
      }
    }
    flagPosition_ = flag >= 0 ? PositionOf(flag) : -1;
    companyPosition_ = companyColumn_ >= 0 ? PositionOf(companyColumn_) : -1;
    for (int c : map_) deltaColumns_ += (deltaColumns_.empty() ? "" : ", ") + def_.columns[c].name;
    keyWhere_ = "COMPANY = ?";
    for (int k : key_) keyWhere_ += " AND " + def_.columns[k].name + " = ?";
    versionWhere_ = keyWhere_ + (flagColumn_ >= 0 ? " AND FLAG = ?" : "");
    lockRows_ = writer_.GetBackend() == db::Backend::kPostgres;
  }

  // Locks the rows the delta modifies or deletes, in the order of their
  // keys, before any is written: two deltas that touch the same rows in
  // opposite orders would otherwise each hold one row and wait for the
  // other's. A row whose key cannot be read is left to its own step, which
  // refuses it. SQLite's write transaction holds the whole file already.
  void LockRows(const std::vector<pellor::DeltaChange>& changes) const {
    if (!lockRows_) return;
    std::vector<std::pair<std::vector<std::string>, std::vector<Variant>>> keys;
    for (const pellor::DeltaChange& change : changes) {
      if (change.kind == pellor::ukInsert) continue;
      try {
        std::vector<Variant> key = KeyOf(change.originals);
        std::vector<std::string> order;
        for (const Variant& v : key) order.push_back(pellor::VarToStr(v));
        keys.emplace_back(std::move(order), std::move(key));
      } catch (const pellor::Exception&) {
      }
    }
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& key : keys) {
      Query("SELECT 1 FROM " + def_.name + " WHERE " + keyWhere_ + " FOR UPDATE", key.second);
    }
  }

  // What the user may do, as the server hands it out in SvrData: the add,
  // modify and delete rights, and the condition (rewritten) of the rows he
  // may work on, empty when his base data are not limited.
  struct Rights {
    bool add = false;
    bool modify = false;
    bool remove = false;
    std::string limit;
  };
  void SetRights(Rights rights) { rights_ = std::move(rights); }

  // The fields of the deltas it writes, in their order.
  const std::vector<std::string>& FieldNames() const { return fieldNames_; }

  // Before each apply, never within one, whose steps hold the statements:
  // changes of ever new sets of columns would otherwise keep a prepared
  // UPDATE for each set.
  void LetGoOfStatementsBeyondBound() {
    if (statements_.size() <= kKeptStatements) return;
    for (auto& [given, insert] : inserts_) insert.unlessTaken = insert.plain = nullptr;
    statements_.clear();
  }

  void Apply(const pellor::DeltaChange& change) {
    CheckRight(change.kind);
    switch (change.kind) {
      case pellor::ukInsert: Insert(change); break;
      case pellor::ukModify: Modify(change); break;
      case pellor::ukDelete: Delete(change); break;
    }
  }

  // The plain INSERT of each new row of `changes` with its values, for a
  // run of statements sent at once; nothing when a change is not an insert
  // or a row refuses itself before anything is written. A key already
  // taken fails its INSERT: such a run is all or nothing, and only the
  // row-by-row way (Apply) tells each refused row why.
  std::optional<std::vector<db::Connection::BatchEntry>> PlainInserts(
      const std::vector<pellor::DeltaChange>& changes) const {
    for (const pellor::DeltaChange& change : changes) {
      if (change.kind != pellor::ukInsert) return std::nullopt;
    }
    std::vector<db::Connection::BatchEntry> entries(changes.size());
    std::vector<InsertStatements*> inserts(changes.size());
    // The first row that refuses itself sends the whole delta the row-by-row
    // way, so the rows are tried as one.
    std::vector<size_t> given;
    std::vector<Variant> key;
    const std::optional<pellor::ERowRefused> refusal = pellor::TryApplyRow([&] {
      for (size_t i = 0; i < changes.size(); ++i) {
        given.clear();
        entries[i].values = InsertParams(changes[i], &given, &key);
        inserts[i] = &InsertFor(given);
      }
    });
    if (refusal) return std::nullopt;
    for (size_t i = 0; i < changes.size(); ++i) entries[i].statement = &Plain(*inserts[i]);
    return entries;
  }
  // Whether rows written by PlainInserts may stay: the user may add, and
  // every row is his to write.
  bool MayInsertAnyRow() const { return rights_.add && rights_.limit.empty(); }

 private:
  // A right the user lacks refuses the row before anything is read.
  void CheckRight(pellor::TUpdateKind kind) const {
    const bool allowed = kind == pellor::ukInsert ? rights_.add : kind == pellor::ukModify ? rights_.modify : rights_.remove;
    if (allowed) return;
    const char* what = kind == pellor::ukInsert ? "add" : kind == pellor::ukModify ? "change" : "delete";
    throw pellor::ERowRefused(pellor::kApplyErrorNotAllowed,
                              std::string("You have no right to ") + what + " records in this program");
  }

  // A limited user works only on rows that meet his limit: the row he read
  // and the row he leaves behind. Checked on the writer after the row is
  // written, so a refused row takes back what it wrote.
  void CheckLimit(const std::vector<Variant>& key) const {
    if (rights_.limit.empty()) return;
    auto cursor = Query("SELECT 1 FROM " + def_.name + " WHERE " + keyWhere_ + " AND (" + rights_.limit + ")", key);
    if (!cursor->Next()) {
      throw pellor::ERowRefused(pellor::kApplyErrorNotAllowed, "The record lies outside your base-data limit");
    }
  }

  // An insert lands in the session's company under a key no row holds yet;
  // a NOT NULL column left empty takes its default, or refuses the row.
  // The statement itself finds a row already under the key (ON CONFLICT DO
  // NOTHING), which spares a look-up for every row that is new; only a row
  // it left out is read, to be refused with the row that holds the key. A
  // clash with another unique index runs the plain INSERT again for the
  // backend's own error.
  void Insert(const pellor::DeltaChange& change) {
    std::vector<size_t> given;
    std::vector<Variant> key;
    std::vector<Variant> params = InsertParams(change, &given, &key);
    InsertStatements& insert = InsertFor(given);
    if (insert.unlessTaken == nullptr) insert.unlessTaken = &Prepared(insert.text + " ON CONFLICT DO NOTHING");
    if (Run(*insert.unlessTaken, params) == 0) {
      Variant existing = CurrentRow(key);
      if (!existing.IsEmpty()) pellor::RefuseKeyViolation(existing);
      // Taken by no row, yet refused: the plain INSERT says why.
      Run(Plain(insert), params);
    }
    CheckLimit(key);
  }

  // The values of an insert, COMPANY first, then those of the delta
  // positions it writes (`given`), and the row's key (`key`). Refuses a row
  // given for another company, with an empty key field, or without a value
  // a column needs.
  std::vector<Variant> InsertParams(const pellor::DeltaChange& change, std::vector<size_t>* given,
                                    std::vector<Variant>* key) const {
    CheckCompany(change.values);
    *key = KeyOf(change.values);
    std::vector<Variant> params;
    params.reserve(map_.size() + 1);
    given->reserve(map_.size());
    params.push_back(key->front());
    for (size_t j = 0; j < map_.size() && j < change.values.size(); ++j) {
      const db::ColumnDef& column = def_.columns[map_[j]];
      if (map_[j] == companyColumn_) continue;
      // A key field was converted for the key already.
      const auto isKey = std::find(key_.begin(), key_.end(), map_[j]);
      Variant v =
          isKey != key_.end() ? (*key)[1 + (isKey - key_.begin())] : ToDatabase(change.values[j], column, codePage_);
      if (v.IsNull() && column.notNull) {
        if (!column.defaultSql.empty()) continue;
        throw pellor::ERowRefused(pellor::kApplyErrorInvalid, "The field " + column.name + " needs a value");
      }
      given->push_back(j);
      params.push_back(std::move(v));
    }
    return params;
  }

  // A delete removes exactly the row the client read.
  void Delete(const pellor::DeltaChange& change) {
    std::vector<Variant> key = KeyOf(change.originals);
    StoredRow stored = CheckUnchanged(change, key);
    CheckLimit(key);
    WriteVersion("DELETE FROM " + def_.name, {}, key, stored);
  }

  // A modify writes only the changed columns of the row the client read,
  // never COMPANY, and may move the row only to a key no row holds.
  void Modify(const pellor::DeltaChange& change) {
    std::vector<Variant> key = KeyOf(change.originals);
    StoredRow stored = CheckUnchanged(change, key);
    CheckLimit(key);
    CheckCompany(change.values);
    std::string sets;
    std::vector<Variant> params;
    std::vector<Variant> newValues = change.originals;
    newValues.resize(map_.size());
    bool keyChanged = false;
    bool flagChanged = false;
    for (size_t j = 0; j < map_.size() && j < change.values.size(); ++j) {
      if (j >= change.changed.size() || !change.changed[j] || map_[j] == companyColumn_) continue;
      // FLAG is the server's to advance; a client's new value only says the
      // row is to be written.
      if (map_[j] == flagColumn_) {
        flagChanged = true;
        continue;
      }
      const db::ColumnDef& column = def_.columns[map_[j]];
      Variant v = ToDatabase(change.values[j], column, codePage_);
      if (v.IsNull() && column.notNull) {
        throw pellor::ERowRefused(pellor::kApplyErrorInvalid, "The field " + column.name + " needs a value",
                                  stored.row);
      }
      newValues[j] = change.values[j];
      if (std::find(key_.begin(), key_.end(), map_[j]) != key_.end()) keyChanged = true;
      sets += (sets.empty() ? "" : ", ") + column.name + " = ?";
      params.push_back(v);
    }
    if (sets.empty() && !flagChanged) return;
    if (keyChanged) {
      std::vector<Variant> newKey = KeyOf(newValues);
      if (newKey != key && !CurrentRow(newKey).IsEmpty()) pellor::RefuseKeyViolation(stored.row);
    }
    if (flagColumn_ >= 0) sets += (sets.empty() ? "" : ", ") + std::string(db::kAdvanceFlagSql);
    if (sets.empty()) return;
    WriteVersion("UPDATE " + def_.name + " SET " + sets, params, key, stored);
    CheckLimit(keyChanged ? KeyOf(newValues) : key);
  }

  struct StoredRow {
    Variant row;   // in delta order, as the client reads it
    Variant flag;  // FLAG as the database holds it; empty without the column
  };

  // The optimistic check of the protocol (provider.h): the row under the
  // original key must still be the version the client read. Returns it,
  // locked to the transaction where the backend locks rows.
  StoredRow CheckUnchanged(const pellor::DeltaChange& change, const std::vector<Variant>& key) const {
    auto cursor = Query("SELECT " + deltaColumns_ + (flagColumn_ >= 0 ? ", FLAG" : "") + " FROM " + def_.name +
                            " WHERE " + keyWhere_ + (lockRows_ ? " FOR UPDATE" : ""),
                        key);
    if (!cursor->Next()) pellor::RefuseChangedRow(Variant());
    std::vector<Variant> values;
    for (size_t j = 0; j < map_.size(); ++j) values.push_back(cursor->Value(static_cast<int>(j)));
    StoredRow stored;
    if (flagColumn_ >= 0) stored.flag = cursor->Value(static_cast<int>(map_.size()));
    stored.row = ClientRow(std::move(values), codePage_);
    if (!pellor::RowUnchanged(stored.row.Elements(), change.originals, {}, flagPosition_, codePage_)) {
      pellor::RefuseChangedRow(stored.row);
    }
    return stored;
  }

  // Runs the UPDATE or DELETE `head` for the row under `key` only while it
  // still holds the checked version: the check is part of the statement, so
  // no other writer can slip in between, whatever the backend's isolation.
  // No row changed means another user got there first.
  void WriteVersion(const std::string& head, std::vector<Variant> params, const std::vector<Variant>& key,
                    const StoredRow& stored) const {
    params.insert(params.end(), key.begin(), key.end());
    if (flagColumn_ >= 0) params.push_back(stored.flag);
    if (Execute(head + " WHERE " + versionWhere_, params) == 0) pellor::RefuseChangedRow(CurrentRow(key));
  }

  // A row given for another company is refused rather than silently moved.
  void CheckCompany(const std::vector<Variant>& values) const {
    if (companyPosition_ < 0 || static_cast<size_t>(companyPosition_) >= values.size()) return;
    const Variant& given = values[companyPosition_];
    if (!given.IsBlank() && pellor::Trim(ClientTextToUtf8(given, codePage_)) != company_) {
      throw pellor::ERowRefused(pellor::kApplyErrorInvalid, "The row belongs to another company");
    }
  }

  // The key values (COMPANY first, in database form) of a delta value list;
  // an empty key field refuses the row.
  std::vector<Variant> KeyOf(const std::vector<Variant>& values) const {
    std::vector<Variant> key;
    key.reserve(key_.size() + 1);
    key.emplace_back(company_);
    for (int k : key_) {
      size_t pos = static_cast<size_t>(PositionOf(k));
      Variant v = pos < values.size() ? ToDatabase(values[pos], def_.columns[k], codePage_) : Variant::Null();
      if (v.IsNull()) {
        throw pellor::ERowRefused(pellor::kApplyErrorInvalid, "The key field " + def_.columns[k].name + " is empty");
      }
      key.push_back(v);
    }
    return key;
  }

  // The stored row in delta order, as the client reads it; empty when none.
  Variant CurrentRow(const std::vector<Variant>& key) const {
    auto cursor = Query("SELECT " + deltaColumns_ + " FROM " + def_.name + " WHERE " + keyWhere_, key);
    return cursor->Next() ? ClientRow(*cursor, codePage_) : Variant();
  }

  // The INSERT of one set of given columns, composed once and prepared when
  // first needed: the rows of a delta nearly always give the same columns.
  struct InsertStatements {
    std::string text;
    db::Statement* unlessTaken = nullptr;  // text ON CONFLICT DO NOTHING
    db::Statement* plain = nullptr;        // text
  };
  InsertStatements& InsertFor(const std::vector<size_t>& given) const {
    InsertStatements& insert = inserts_[given];
    if (!insert.text.empty()) return insert;
    std::string columns = "COMPANY", marks = "?";
    for (size_t j : given) {
      columns += ", " + def_.columns[map_[j]].name;
      marks += ", ?";
    }
    insert.text = "INSERT INTO " + def_.name + " (" + columns + ") VALUES (" + marks + ")";
    return insert;
  }
  db::Statement& Plain(InsertStatements& insert) const {
    if (insert.plain == nullptr) insert.plain = &Prepared(insert.text);
    return *insert.plain;
  }
  static int64_t Run(db::Statement& statement, const std::vector<Variant>& params) {
    statement.BindAll(params);
    return statement.Execute();
  }

  // The statements of a delta repeat from row to row, and from apply to
  // apply: the writer keeps them, up to a bound, as long as the delta names
  // the same fields. A cursor must be gone before its text runs again.
  db::Statement& Prepared(const std::string& sql) const {
    std::unique_ptr<db::Statement>& statement = statements_[sql];
    if (!statement) statement = writer_.PrepareReused(sql);
    return *statement;
  }
  std::unique_ptr<db::Cursor> Query(const std::string& sql, const std::vector<Variant>& params) const {
    db::Statement& statement = Prepared(sql);
    statement.BindAll(params);
    return statement.Query();
  }
  int64_t Execute(const std::string& sql, const std::vector<Variant>& params) const {
    return Run(Prepared(sql), params);
  }

  int PositionOf(int column) const {
    auto it = std::find(map_.begin(), map_.end(), column);
    return it == map_.end() ? -1 : static_cast<int>(it - map_.begin());
  }

  static constexpr size_t kKeptStatements = 32;

  const db::TableDef& def_;
  const std::vector<std::string> fieldNames_;
  const std::vector<int> key_;
  const int flagColumn_;
  const int companyColumn_;
  db::Connection& writer_;
  const std::string company_;
  const int codePage_;
  std::vector<int> map_;  // delta position → column index
  int flagPosition_ = -1;
  int companyPosition_ = -1;
  std::string deltaColumns_;
  std::string keyWhere_;
  std::string versionWhere_;  // keyWhere_ and the stored FLAG
  bool lockRows_ = false;
  Rights rights_;
  mutable std::map<std::string, std::unique_ptr<db::Statement>> statements_;
  mutable std::map<std::vector<size_t>, InsertStatements> inserts_;  // by the given columns' positions
};

namespace {

// A collision the backend broke the transaction off for, carried past
// TryApplyRow, which would take it for a refusal of the row.
struct TransactionBrokenOff {};

// Applies `change` through `rows`; a collision the backend broke the
// transaction off for passes as TransactionBrokenOff.
std::optional<pellor::ERowRefused> TryChange(DeltaWriter& rows, const pellor::DeltaChange& change) {
  return pellor::TryApplyRow([&] {
    try {
      rows.Apply(change);
    } catch (const db::ETransactionConflict&) {
      throw TransactionBrokenOff{};
    }
  });
}

// Undoes what was written since `savepoint` and ends it.
void TakeBack(db::Connection& writer, const std::string& savepoint) {
  writer.Execute("ROLLBACK TO SAVEPOINT " + savepoint);
  writer.Execute("RELEASE SAVEPOINT " + savepoint);
}

// Begins each transaction of an apply and reads the user's rights in it, so
// that they hold as of the write, then runs the statements given along
// (Connection::BeginWriteWithAll).
using BeginReadingRights = std::function<void(const std::vector<db::Connection::BatchEntry>& along)>;

// Each row in a savepoint of its own, so that a row the backend refuses
// takes back only its own statements and the transaction stays usable.
void ApplyRowByRow(DeltaWriter& rows, db::Connection& writer, const pellor::Delta& delta, int maxErrors,
                   pellor::ApplyResult& result) {
  for (const pellor::DeltaChange& change : delta.changes) {
    writer.Execute("SAVEPOINT pellor_row");
    std::optional<pellor::ERowRefused> refusal = TryChange(rows, change);
    if (!refusal) {
      writer.Execute("RELEASE SAVEPOINT pellor_row");
      continue;
    }
    TakeBack(writer, "pellor_row");
    if (!pellor::RecordRefusal(result, change, *refusal, maxErrors)) break;
  }
}

// Every row of the delta in one transaction with nothing around the rows,
// which is all a delta without a refusal needs: each savepoint would be a
// round trip to PostgreSQL. A delta of new rows goes as one run of INSERTs
// along with the BEGIN and the rights (one round trip to PostgreSQL, then
// the COMMIT), and counts only if the rights let every row stay. False,
// with nothing kept, when a row was refused or the rights want the rows
// checked one by one.
bool WrittenAtOnce(DeltaWriter& rows, db::Connection& writer, const pellor::Delta& delta,
                   const BeginReadingRights& beginReadingRights) {
  std::optional<std::vector<db::Connection::BatchEntry>> inserts = rows.PlainInserts(delta.changes);
  db::WriteTransaction transaction(writer, db::WriteTransaction::kBegunByCaller);
  if (inserts) {
    try {
      beginReadingRights(*inserts);
    } catch (const db::ETransactionConflict&) {
      throw;
    } catch (const pellor::EDatabaseError&) {
      return false;  // a row the backend refused; the transaction rolls back
    }
    if (!rows.MayInsertAnyRow()) return false;
  } else {
    beginReadingRights({});
    rows.LockRows(delta.changes);
    for (const pellor::DeltaChange& change : delta.changes) {
      if (TryChange(rows, change)) return false;
    }
  }
  transaction.Commit();
  return true;
}

// One attempt at a delta: written at once first (WrittenAtOnce), and only
// when that fails rolled back and written again in a new transaction, row
// by row, each row in its own savepoint, which gives every refusal its
// reason and keeps the rows maxErrors lets stay.
pellor::ApplyResult ApplyOnce(DeltaWriter& rows, db::Connection& writer, const pellor::Delta& delta, int maxErrors,
                              const BeginReadingRights& beginReadingRights) {
  pellor::ApplyResult result;
  try {
    if (WrittenAtOnce(rows, writer, delta, beginReadingRights)) return result;
    db::WriteTransaction transaction(writer, db::WriteTransaction::kBegunByCaller);
    beginReadingRights({});
    rows.LockRows(delta.changes);
    ApplyRowByRow(rows, writer, delta, maxErrors, result);
    result.errorCount = static_cast<int>(result.errors.size());
    if (result.committed) transaction.Commit();  // otherwise the destructor rolls back
  } catch (const TransactionBrokenOff&) {
    throw db::ETransactionConflict("broken off");  // the transaction's destructor rolled back
  }
  return result;
}

}  // namespace

TMainProvider::TMainProvider(std::shared_ptr<AppSession> session)
    : session_(std::move(session)), cursors_(kMaxCursors) {}
TMainProvider::~TMainProvider() = default;

const TMainProvider::Table& TMainProvider::MainTable() {
  // Every caller answers only a connected client; the check stays here, so
  // that a kept table never stands in for it.
  session_->RequireConnected();
  if (table_) return *table_;
  ConfiguredTable configured = ReadConfiguredTable(*session_);
  Table table;
  table.def = configured.def;
  auto indexOf = [&](const db::ColumnDef* column) {
    return column == nullptr ? -1 : static_cast<int>(column - table.def->columns.data());
  };
  for (const db::ColumnDef* column : configured.key) table.key.push_back(indexOf(column));
  table.flag = indexOf(table.def->FindColumn("FLAG"));
  table.company = indexOf(table.def->FindColumn("COMPANY"));
  return table_.emplace(std::move(table));
}

std::vector<pellor::TFieldDef> TMainProvider::GetFieldDefs() {
  std::lock_guard<std::mutex> lock(session_->mutex);
  const Table& table = MainTable();
  std::vector<pellor::TFieldDef> defs;
  for (const db::ColumnDef& c : table.def->columns) defs.push_back(ClientFieldDef(c));
  return defs;
}

Variant TMainProvider::DataRequest(const Variant& data) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  session_->RequireConnected();
  if (data.IsArray() && data.Dims() == 1 && data.Count() == 2 && !data[0].IsArray() && !data[1].IsArray()) {
    pendingCondition_ = ClientTextToUtf8(data[0], session_->clientCodePage);
    pendingOrder_ = ClientTextToUtf8(data[1], session_->clientCodePage);
    requested_ = true;
    return Variant();
  }
  throw pellor::EDatabaseError("The provider does not understand this data request");
}

pellor::ProviderOpenResult TMainProvider::Open(const Variant& condition, const Variant& order, int packetRecords) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  const Table& table = MainTable();
  db::KeysetSpec spec;
  spec.table = table.def->name;
  spec.selectList = ColumnList(*table.def);
  for (int k : table.key) spec.key.push_back(table.def->columns[k].name);
  spec.condition = ClientTextToUtf8(condition, session_->clientCodePage);
  spec.order = ClientTextToUtf8(order, session_->clientCodePage);
  if (pellor::Trim(spec.condition).empty() && pellor::Trim(spec.order).empty()) {
    // A program's grid stays empty until its user queries: before the first
    // data request an opening that names nothing selects no row (and so
    // GetRecCount answers 0), rather than the whole table.
    spec.condition = requested_ ? pendingCondition_ : std::string(kNoRows);
    spec.order = pendingOrder_;
  }
  // A limited user reads only the rows of his limit, whatever he asks for;
  // the colours follow the same rows.
  if (const std::string limit = LimitCondition(*session_, table.def->name); !limit.empty()) {
    spec.condition = "(" + limit + ")" + (pellor::Trim(spec.condition).empty() ? "" : " AND (" + spec.condition + ")");
  }
  Query query{spec.condition, spec.order};
  OpenCursor cursor;
  cursor.keyset = std::make_unique<db::KeysetCursor>(*session_->gateway, std::move(spec), session_->company);
  lastQuery_ = std::move(query);
  if (session_->topRow > 0) cursor.remaining = session_->topRow;
  session_->topRow = 0;  // the limit holds for one opening

  int64_t id = cursors_.Add(std::move(cursor));
  OpenCursor& stored = cursors_.Get(id);

  pellor::ProviderOpenResult result;
  result.cursor = id;
  result.fieldDefs.reserve(table.def->columns.size());
  for (const db::ColumnDef& c : table.def->columns) result.fieldDefs.push_back(ClientFieldDef(c));
  if (packetRecords == 0) {
    result.packet.rows = Variant::Array(-1);
    result.packet.allFetched = stored.remaining == 0;
  } else {
    result.packet = Fetch(table, stored, packetRecords);
  }
  return result;
}

pellor::ProviderPacket TMainProvider::Fetch(const Table& table, OpenCursor& cursor, int count) {
  PacketRows rows(session_->clientCodePage);
  int64_t wanted = count < 0 ? INT64_MAX : count;
  if (cursor.remaining >= 0) wanted = std::min(wanted, cursor.remaining);
  rows.Reserve(static_cast<size_t>(std::min<int64_t>(wanted, kAllPageRows)));
  const size_t columns = table.def->columns.size();
  while (wanted > 0 && !cursor.keyset->AtEnd()) {
    int pageRows = static_cast<int>(std::min<int64_t>(wanted, kAllPageRows));
    const int read = cursor.keyset->ReadPage(pageRows, [&](std::vector<Variant>& row) {
      if (row.size() != columns) {
        throw pellor::EDatabaseError("The query of " + table.def->name + " answered an unexpected column list");
      }
      rows.Add(row);
    });
    wanted -= read;
    if (cursor.remaining >= 0) cursor.remaining -= read;
    if (read == 0) break;
  }
  pellor::ProviderPacket packet;
  packet.rows = rows.Take();
  packet.allFetched = cursor.keyset->AtEnd() || cursor.remaining == 0;
  return packet;
}

pellor::ProviderPacket TMainProvider::GetRecords(int64_t cursor, int count) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  const Table& table = MainTable();
  return Fetch(table, cursors_.Get(cursor), count);
}

int64_t TMainProvider::GetRecordCount(int64_t cursor) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  session_->RequireConnected();
  if (cursor == 0) cursor = cursors_.Last();
  return cursors_.Get(cursor).keyset->Count();
}

int64_t TMainProvider::LastQueryCount() {
  std::lock_guard<std::mutex> lock(session_->mutex);
  session_->RequireConnected();
  OpenCursor* last = cursors_.Find(cursors_.Last());
  return last == nullptr ? 0 : last->keyset->Count();
}

void TMainProvider::CloseCursor(int64_t cursor) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  cursors_.Close(cursor);
}

void TMainProvider::Reset() {
  cursors_.Clear();
  pendingCondition_.clear();
  pendingOrder_.clear();
  requested_ = false;
  lastQuery_ = Query{};
  writer_.reset();
  table_.reset();
}

DeltaWriter& TMainProvider::WriterFor(const std::vector<std::string>& fieldNames) {
  if (!writer_ || writer_->FieldNames() != fieldNames) {
    const Table& table = MainTable();
    writer_ = std::make_unique<DeltaWriter>(*table.def, table.key, table.flag, table.company, fieldNames,
                                            *session_->writer, session_->company, session_->clientCodePage);
  }
  writer_->LetGoOfStatementsBeyondBound();
  return *writer_;
}

pellor::ApplyResult TMainProvider::ApplyUpdates(const pellor::Delta& delta, int maxErrors) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  const Table& table = MainTable();
  DeltaWriter& rows = WriterFor(delta.fieldNames);
  auto beginReadingRights = [&](const std::vector<db::Connection::BatchEntry>& along) {
    const UserRights rights = BeginWriteUserRights(*session_, along);
    const std::string limit = LimitCondition(*session_, table.def->name, rights);
    rows.SetRights({rights.Allows(UserRights::kAdd), rights.Allows(UserRights::kModify),
                    rights.Allows(UserRights::kDelete),
                    limit.empty() ? std::string() : session_->gateway->RewriteCondition(limit)});
  };
  // The backend may still break the transaction off for a collision the
  // row order cannot prevent (an insert beside another's); nothing of it
  // stays, so it is run again a few times before the client hears of it.
  for (int attempt = 1;; ++attempt) {
    try {
      return ApplyOnce(rows, *session_->writer, delta, maxErrors, beginReadingRights);
    } catch (const db::ETransactionConflict&) {
      if (attempt == kApplyAttempts) {
        throw pellor::EDatabaseError("The save collided with other users' saves " + pellor::IntToStr(attempt) +
                                     " times; nothing was saved, try again");
      }
    }
  }
}

}  // namespace suite
