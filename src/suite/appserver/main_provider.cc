#include "suite/appserver/main_provider.h"

#include <algorithm>
#include <optional>

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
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

// A client's value as the database is to hold it in `column`.
Variant ToDatabase(const Variant& value, const db::ColumnDef& column, int codePage) {
  if (value.IsBlank()) return Variant::Null();
  switch (column.type) {
    case db::ColumnType::kVarchar:
    case db::ColumnType::kText: {
      std::string text = value.IsText() ? ClientTextToUtf8(value, codePage) : value.AsString();
      if (column.type == db::ColumnType::kVarchar && Utf8CharacterCount(text) > static_cast<size_t>(column.size)) {
        throw pellor::ERowRefused(pellor::kApplyErrorInvalid, "The value of " + column.name + " is longer than " +
                                                               pellor::IntToStr(column.size) + " characters");
      }
      return Variant(text);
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

// Applies the rows of one delta to the main table on the trusted
// connection, one kind of change per step. Every row is addressed by the
// session's company and its key; a step raises ERowRefused for a row it
// refuses, which the caller's savepoint then takes back.
class DeltaWriter {
 public:
  // `key`, `flag` and `companyColumn` are column indices of `def` (-1: none).
  // Raises EDatabaseError when the delta names a field the table lacks or
  // lacks a key field: then no row can be addressed at all.
  DeltaWriter(const db::TableDef& def, std::vector<int> key, int flag, int companyColumn,
              const std::vector<std::string>& fieldNames, db::Connection& writer, std::string company, int codePage)
      : def_(def),
        key_(std::move(key)),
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
  }

  void Apply(const pellor::DeltaChange& change) {
    switch (change.kind) {
      case pellor::ukInsert: Insert(change); break;
      case pellor::ukModify: Modify(change); break;
      case pellor::ukDelete: Delete(change); break;
    }
  }

 private:
  // An insert lands in the session's company under a key no row holds yet;
  // a NOT NULL column left empty takes its default, or refuses the row.
  void Insert(const pellor::DeltaChange& change) {
    CheckCompany(change.values);
    std::vector<Variant> key = KeyOf(change.values);
    Variant existing = CurrentRow(key);
    if (!existing.IsEmpty()) pellor::RefuseKeyViolation(existing);
    std::string columns = "COMPANY", marks = "?";
    std::vector<Variant> params{Variant(company_)};
    for (size_t j = 0; j < map_.size() && j < change.values.size(); ++j) {
      const db::ColumnDef& column = def_.columns[map_[j]];
      if (map_[j] == companyColumn_) continue;
      Variant v = ToDatabase(change.values[j], column, codePage_);
      if (v.IsNull() && column.notNull) {
        if (!column.defaultSql.empty()) continue;
        throw pellor::ERowRefused(pellor::kApplyErrorInvalid, "The field " + column.name + " needs a value");
      }
      columns += ", " + column.name;
      marks += ", ?";
      params.push_back(v);
    }
    writer_.Execute("INSERT INTO " + def_.name + " (" + columns + ") VALUES (" + marks + ")", params);
  }

  // A delete removes exactly the row the client read.
  void Delete(const pellor::DeltaChange& change) {
    std::vector<Variant> key = KeyOf(change.originals);
    CheckUnchanged(change, key);
    writer_.Execute("DELETE FROM " + def_.name + " WHERE " + keyWhere_, key);
  }

  // A modify writes only the changed columns of the row the client read,
  // never COMPANY, and may move the row only to a key no row holds.
  void Modify(const pellor::DeltaChange& change) {
    std::vector<Variant> key = KeyOf(change.originals);
    Variant stored = CheckUnchanged(change, key);
    CheckCompany(change.values);
    std::string sets;
    std::vector<Variant> params;
    std::vector<Variant> newValues = change.originals;
    newValues.resize(map_.size());
    bool keyChanged = false;
    for (size_t j = 0; j < map_.size() && j < change.values.size(); ++j) {
      if (j >= change.changed.size() || !change.changed[j] || map_[j] == companyColumn_) continue;
      const db::ColumnDef& column = def_.columns[map_[j]];
      Variant v = ToDatabase(change.values[j], column, codePage_);
      if (v.IsNull() && column.notNull) {
        throw pellor::ERowRefused(pellor::kApplyErrorInvalid, "The field " + column.name + " needs a value", stored);
      }
      newValues[j] = change.values[j];
      if (std::find(key_.begin(), key_.end(), map_[j]) != key_.end()) keyChanged = true;
      sets += (sets.empty() ? "" : ", ") + column.name + " = ?";
      params.push_back(v);
    }
    if (sets.empty()) return;
    if (keyChanged) {
      std::vector<Variant> newKey = KeyOf(newValues);
      if (newKey != key && !CurrentRow(newKey).IsEmpty()) pellor::RefuseKeyViolation(stored);
    }
    params.insert(params.end(), key.begin(), key.end());
    writer_.Execute("UPDATE " + def_.name + " SET " + sets + " WHERE " + keyWhere_, params);
  }

  // The optimistic check of the protocol (provider.h): the row under the
  // original key must still be the version the client read. Returns it.
  Variant CheckUnchanged(const pellor::DeltaChange& change, const std::vector<Variant>& key) const {
    Variant stored = CurrentRow(key);
    if (stored.IsEmpty()) pellor::RefuseChangedRow(Variant());
    if (!pellor::RowUnchanged(stored.Elements(), change.originals, {}, flagPosition_, codePage_)) {
      pellor::RefuseChangedRow(stored);
    }
    return stored;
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
    std::vector<Variant> key{Variant(company_)};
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
    auto cursor = writer_.Query("SELECT " + deltaColumns_ + " FROM " + def_.name + " WHERE " + keyWhere_, key);
    return cursor->Next() ? ClientRow(*cursor, codePage_) : Variant();
  }

  int PositionOf(int column) const {
    auto it = std::find(map_.begin(), map_.end(), column);
    return it == map_.end() ? -1 : static_cast<int>(it - map_.begin());
  }

  const db::TableDef& def_;
  const std::vector<int> key_;
  const int companyColumn_;
  db::Connection& writer_;
  const std::string company_;
  const int codePage_;
  std::vector<int> map_;  // delta position → column index
  int flagPosition_ = -1;
  int companyPosition_ = -1;
  std::string deltaColumns_;
  std::string keyWhere_;
};

}  // namespace

TMainProvider::TMainProvider(std::shared_ptr<AppSession> session)
    : session_(std::move(session)), cursors_(kMaxCursors) {}
TMainProvider::~TMainProvider() = default;

TMainProvider::Table TMainProvider::MainTable() const {
  ConfiguredTable configured = ReadConfiguredTable(*session_);
  Table table;
  table.def = configured.def;
  auto indexOf = [&](const db::ColumnDef* column) {
    return column == nullptr ? -1 : static_cast<int>(column - table.def->columns.data());
  };
  for (const db::ColumnDef* column : configured.key) table.key.push_back(indexOf(column));
  table.flag = indexOf(table.def->FindColumn("FLAG"));
  table.company = indexOf(table.def->FindColumn("COMPANY"));
  return table;
}

std::vector<pellor::TFieldDef> TMainProvider::GetFieldDefs() {
  std::lock_guard<std::mutex> lock(session_->mutex);
  Table table = MainTable();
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
    return Variant();
  }
  throw pellor::EDatabaseError("The provider does not understand this data request");
}

pellor::ProviderOpenResult TMainProvider::Open(const Variant& condition, const Variant& order, int packetRecords) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  Table table = MainTable();
  db::KeysetSpec spec;
  spec.table = table.def->name;
  spec.selectList = ColumnList(*table.def);
  for (int k : table.key) spec.key.push_back(table.def->columns[k].name);
  spec.condition = ClientTextToUtf8(condition, session_->clientCodePage);
  spec.order = ClientTextToUtf8(order, session_->clientCodePage);
  if (pellor::Trim(spec.condition).empty() && pellor::Trim(spec.order).empty()) {
    spec.condition = pendingCondition_;
    spec.order = pendingOrder_;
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
  std::vector<Variant> rows;
  int64_t wanted = count < 0 ? INT64_MAX : count;
  if (cursor.remaining >= 0) wanted = std::min(wanted, cursor.remaining);
  while (wanted > 0 && !cursor.keyset->AtEnd()) {
    int pageRows = static_cast<int>(std::min<int64_t>(wanted, kAllPageRows));
    db::Page page = cursor.keyset->NextPage(pageRows);
    if (page.columns.size() != table.def->columns.size()) {
      throw pellor::EDatabaseError("The query of " + table.def->name + " answered an unexpected column list");
    }
    for (auto& row : page.rows) rows.push_back(ClientRow(std::move(row), session_->clientCodePage));
    wanted -= static_cast<int64_t>(page.rows.size());
    if (cursor.remaining >= 0) cursor.remaining -= static_cast<int64_t>(page.rows.size());
    if (page.rows.empty()) break;
  }
  pellor::ProviderPacket packet;
  packet.rows = Variant::ArrayOf(std::move(rows));
  packet.allFetched = cursor.keyset->AtEnd() || cursor.remaining == 0;
  return packet;
}

pellor::ProviderPacket TMainProvider::GetRecords(int64_t cursor, int count) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  Table table = MainTable();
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
  lastQuery_ = Query{};
}

pellor::ApplyResult TMainProvider::ApplyUpdates(const pellor::Delta& delta, int maxErrors) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  Table table = MainTable();
  db::Connection& writer = *session_->writer;
  DeltaWriter rows(*table.def, table.key, table.flag, table.company, delta.fieldNames, writer, session_->company,
                   session_->clientCodePage);

  pellor::ApplyResult result;
  db::WriteTransaction transaction(writer);
  for (const pellor::DeltaChange& change : delta.changes) {
    // Each row in a savepoint of its own: a row the backend refuses takes
    // back only its own statements, and the transaction stays usable.
    writer.Execute("SAVEPOINT pellor_row");
    std::optional<pellor::ERowRefused> refusal = pellor::TryApplyRow([&] { rows.Apply(change); });
    if (!refusal) {
      writer.Execute("RELEASE SAVEPOINT pellor_row");
      continue;
    }
    writer.Execute("ROLLBACK TO SAVEPOINT pellor_row");
    writer.Execute("RELEASE SAVEPOINT pellor_row");
    if (!pellor::RecordRefusal(result, change, *refusal, maxErrors)) break;
  }
  result.errorCount = static_cast<int>(result.errors.size());
  if (result.committed) transaction.Commit();  // otherwise the destructor rolls back
  return result;
}

}  // namespace suite
