/*
 * Keeps a table's rows encoded in a RowStore and serves the provider protocol over them. rows_
 * maps each insertion position to a store id, or to kNone once the row is deleted. Open parses a
 * condition and an order into a Cursor stored in cursors_ under an increasing id: an unordered
 * cursor walks rows_ on each Fetch, and an ordered one sorts the matching row indices once at
 * Open. ApplyUpdates builds keyIndex_ on first use, applies each change through ApplyOne while
 * recording Undo entries, and has Rollback replay those entries in reverse when the error limit is
 * passed. Fetch, Decode, BuildKeyIndex, ApplyOne and Rollback run inside callers that already hold
 * mutex_.
 */
#include "platform/db/memory_provider.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/rtl/strutils.h"

namespace pellor {

namespace {

// Upper bound on cursors_. Ids only grow and std::map keeps them sorted, so Open discards the
// oldest cursors first when it reaches this count; a discarded id then fails in CursorOf.
constexpr size_t kMaxCursors = 64;

}  // namespace

// What Rollback needs to reverse one applied change. index is the row's position in rows_. storeId
// is the new store id for an insert, or the detached id for a delete, which is freed only when the
// delta commits. oldValues is the decoded row from before a modify. oldKey and newKey let
// keyIndex_ be restored when a modify changed the key.
struct TMemoryProvider::Undo {
  enum Kind { kInsert, kModify, kDelete } kind;
  uint32_t index;
  uint32_t storeId;
  std::vector<Variant> oldValues;
  std::string oldKey;
  std::string newKey;
};

// Makes one TField per definition to convert incoming values. A string field gets SetSize even
// when its size is 0. Key names are matched without regard to case. An unknown key name throws,
// and so does an empty key list. A blank version name leaves versionColumn_ at -1, and so does a
// name that matches no column, because ColumnOf returns -1. In both cases ApplyUpdates compares
// every original value.
TMemoryProvider::TMemoryProvider(std::vector<TFieldDef> defs, std::string keyFields, std::string versionField)
    : defs_(std::move(defs)) {
  std::vector<ColumnKind> kinds;
  for (const TFieldDef& def : defs_) {
    std::unique_ptr<TField> field = CreateFieldOfType(def.dataType);
    field->SetFieldName(def.name);
    if (def.size > 0 || IsStringFieldType(def.dataType)) field->SetSize(def.size);
    kinds.push_back(ColumnKindOf(field->StorageType()));
    converters_.push_back(std::move(field));
  }
  // Built from the converters' storage kinds, so encoded columns follow the order of defs_.
  codec_ = RowCodec(std::move(kinds));
  for (const std::string& name : SplitFieldNames(keyFields)) {
    int column = ColumnOf(name);
    if (column < 0) throw EDatabaseError("Key field '" + name + "' is not a column of the table");
    keyColumns_.push_back(column);
  }
  if (keyColumns_.empty()) throw EDatabaseError("A table provider needs key fields");
  if (!Trim(versionField).empty()) versionColumn_ = ColumnOf(Trim(versionField));
}

TMemoryProvider::~TMemoryProvider() = default;

// Linear, case-insensitive scan that returns the first matching definition, or -1 when none
// matches.
int TMemoryProvider::ColumnOf(std::string_view name) const {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (SameText(defs_[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Blank gives "". Wide texts are narrowed through codePage_ before parsing. Arrays and dispatch
// objects are refused, and any other scalar goes through AsString.
std::string TMemoryProvider::TextOf(const Variant& v) const {
  if (v.IsBlank()) return "";
  if (v.Type() == VarType::kString) return v.RawString();
  if (v.Type() == VarType::kWideString) return WideToAnsi(v.RawWideString(), codePage_);
  if (v.IsArray() || v.IsDispatch()) throw EDatabaseError("A condition or order must be a text");
  return v.AsString();
}

// Missing trailing values become Null and extra values are ignored. Each value passes through its
// column's ConvertValue, which can throw. During apply, TryApplyRow catches an EConvertError and
// turns it into a refused row.
std::vector<Variant> TMemoryProvider::ConvertRow(const std::vector<Variant>& values) const {
  std::vector<Variant> row(defs_.size());
  for (size_t c = 0; c < defs_.size(); ++c) {
    row[c] = converters_[c]->ConvertValue(c < values.size() ? values[c] : Variant::Null());
  }
  return row;
}

// The caller must make sure rows_[index] is not kNone.
std::vector<Variant> TMemoryProvider::Decode(uint32_t index) const {
  std::vector<Variant> values;
  codec_.Decode(store_.Get(rows_[index]), values);
  return values;
}

// Concatenates the ascending sort keys of the key columns in keyColumns_ order. Two rows share a
// key exactly when these strings are equal, and keyIndex_ and FindRow both rely on that.
std::string TMemoryProvider::KeyOf(const std::vector<Variant>& values, const std::vector<int>& map) const {
  std::string key;
  for (int column : keyColumns_) {
    RowCodec::AppendSortKey(key, values[column], codec_.Kind(column), false, false);
  }
  return key;
}

// Conversion and encoding happen before the lock is taken. Until the key index exists, duplicate
// keys are accepted here and only refused later by BuildKeyIndex. Once it exists, a duplicate is
// undone (slot popped, store id freed, count restored) before the exception leaves.
void TMemoryProvider::AddRow(const std::vector<Variant>& values) {
  std::vector<Variant> row = ConvertRow(values);
  std::string encoded;
  codec_.Encode(row, encoded);
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t id = store_.Add(encoded);
  rows_.push_back(id);
  ++liveRows_;
  if (keyIndexBuilt_) {
    std::string key = KeyOf(row, {});
    if (!keyIndex_.emplace(key, static_cast<uint32_t>(rows_.size() - 1)).second) {
      rows_.pop_back();
      store_.Free(id);
      --liveRows_;
      throw EDatabaseError("Key violation: the table already holds a row with this key");
    }
  }
}

int64_t TMemoryProvider::RowCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return liveRows_;
}

// Only the key columns of the probe are converted, and key values that are not given stay Null.
// The scan decodes every live row instead of using keyIndex_, so it works before the index is
// built. It does not add to rowsRead_.
std::optional<std::vector<Variant>> TMemoryProvider::FindRow(const std::vector<Variant>& keyValues) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Variant> probe(defs_.size(), Variant::Null());
  for (size_t i = 0; i < keyColumns_.size() && i < keyValues.size(); ++i) {
    probe[keyColumns_[i]] = converters_[keyColumns_[i]]->ConvertValue(keyValues[i]);
  }
  std::string key = KeyOf(probe, {});
  for (uint32_t index = 0; index < rows_.size(); ++index) {
    if (rows_[index] == RowStore::kNone) continue;
    std::vector<Variant> values = Decode(index);
    if (KeyOf(values, {}) == key) return values;
  }
  return std::nullopt;
}

std::vector<std::vector<Variant>> TMemoryProvider::Rows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::vector<Variant>> result;
  for (uint32_t index = 0; index < rows_.size(); ++index) {
    if (rows_[index] != RowStore::kNone) result.push_back(Decode(index));
  }
  return result;
}

uint64_t TMemoryProvider::RowsRead() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rowsRead_;
}

void TMemoryProvider::ResetRowsRead() {
  std::lock_guard<std::mutex> lock(mutex_);
  rowsRead_ = 0;
}

int TMemoryProvider::OpenCursors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(cursors_.size());
}

void TMemoryProvider::SetCodePage(int codePage) {
  std::lock_guard<std::mutex> lock(mutex_);
  codePage_ = codePage;
}

std::vector<TFieldDef> TMemoryProvider::GetFieldDefs() { return defs_; }

// A one-dimensional, two-element array of scalars is kept as [condition, order] for a later Open
// that gets both blank. The handler is copied under the lock and called after the lock is
// released, so it can call back into this provider without deadlocking on the non-recursive mutex.
Variant TMemoryProvider::DataRequest(const Variant& data) {
  std::function<Variant(const Variant&)> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (data.IsArray() && data.Dims() == 1 && data.Count() == 2 && !data[0].IsArray() && !data[1].IsArray()) {
      pendingCondition_ = TextOf(data[0]);
      pendingOrder_ = TextOf(data[1]);
      return Variant();
    }
    handler = OnDataRequest;
  }
  if (!handler) throw EDatabaseError("The provider does not understand this data request");
  return handler(data);
}

// The pending condition and order are used only when both arguments are blank. They are not
// cleared afterwards, so every later blank Open reuses them.
ProviderOpenResult TMemoryProvider::Open(const Variant& condition, const Variant& order, int packetRecords) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string conditionText = TextOf(condition);
  std::string orderText = TextOf(order);
  if (Trim(conditionText).empty() && Trim(orderText).empty()) {
    conditionText = pendingCondition_;
    orderText = pendingOrder_;
  }
  ColumnResolver resolve = [this](std::string_view name) { return ColumnOf(name); };
  Cursor cursor;
  cursor.condition = SqlCondition::Parse(conditionText, resolve, codePage_);
  std::vector<SqlOrderColumn> orderColumns = ParseSqlOrder(orderText, resolve);
  // Ordered: each live row is decoded and counted once, and matches are paired with the
  // concatenation of their order-column sort keys. std::sort on the pairs breaks equal keys by row
  // index, so tied rows keep insertion order.
  if (!orderColumns.empty()) {
    cursor.ordered = true;
    std::vector<std::pair<std::string, uint32_t>> keyed;
    std::vector<Variant> values;
    for (uint32_t index = 0; index < rows_.size(); ++index) {
      if (rows_[index] == RowStore::kNone) continue;
      ++rowsRead_;
      codec_.Decode(store_.Get(rows_[index]), values);
      if (!cursor.condition->Matches([&](int c) { return values[c]; })) continue;
      std::string key;
      for (const SqlOrderColumn& o : orderColumns) {
        RowCodec::AppendSortKey(key, values[o.column], codec_.Kind(o.column), o.descending, false);
      }
      keyed.emplace_back(std::move(key), index);
    }
    std::sort(keyed.begin(), keyed.end());
    for (const auto& k : keyed) cursor.matches.push_back(k.second);
  } else {
    // Streaming: end snapshots rows_.size(), so rows added after Open are never returned by this
    // cursor.
    cursor.end = rows_.size();
  }
  while (cursors_.size() >= kMaxCursors) cursors_.erase(cursors_.begin());
  int64_t id = nextCursor_++;
  Cursor& stored = cursors_[id] = std::move(cursor);
  lastCursor_ = id;
  ProviderOpenResult result;
  result.cursor = id;
  result.fieldDefs = defs_;
  // Zero requested rows returns an empty array. allFetched is then true only when there is nothing
  // to read: an ordered cursor with no matches, or an empty rows_. A streaming cursor over rows
  // that match nothing still reports false here.
  if (packetRecords == 0) {
    result.packet.rows = Variant::Array(-1);
    result.packet.allFetched = stored.ordered ? stored.matches.empty() : stored.end == 0;
  } else {
    result.packet = Fetch(stored, packetRecords);
  }
  return result;
}

// Throws for an id that was never opened, was closed, or was discarded past kMaxCursors.
TMemoryProvider::Cursor& TMemoryProvider::CursorOf(int64_t id) {
  auto it = cursors_.find(id);
  if (it == cursors_.end()) throw EDatabaseError("Cursor " + IntToStr(id) + " is not open");
  return it->second;
}

// A negative count means no limit. The limit counts rows returned, not rows examined.
ProviderPacket TMemoryProvider::Fetch(Cursor& cursor, int count) {
  size_t limit = count < 0 ? SIZE_MAX : static_cast<size_t>(count);
  std::vector<Variant> out;
  std::vector<Variant> values;
  // Matches were filtered and counted in rowsRead_ at Open. Here rows deleted since then are
  // skipped, and the rest are decoded with their current values.
  if (cursor.ordered) {
    while (cursor.next < cursor.matches.size() && out.size() < limit) {
      uint32_t index = cursor.matches[cursor.next++];
      if (rows_[index] == RowStore::kNone) continue;
      codec_.Decode(store_.Get(rows_[index]), values);
      out.push_back(Variant::ArrayOf(values));
    }
  } else {
    // The condition is tested now, against current values. For example, with a count of 2 the loop
    // stops right after the second match. allFetched stays false unless next reached end, so a
    // later call can return an empty packet that reports true.
    while (cursor.next < cursor.end && out.size() < limit) {
      uint32_t index = static_cast<uint32_t>(cursor.next++);
      if (rows_[index] == RowStore::kNone) continue;
      ++rowsRead_;
      codec_.Decode(store_.Get(rows_[index]), values);
      if (cursor.condition->Matches([&](int c) { return values[c]; })) out.push_back(Variant::ArrayOf(values));
    }
  }
  ProviderPacket packet;
  packet.rows = Variant::ArrayOf(out);
  packet.allFetched = cursor.ordered ? cursor.next >= cursor.matches.size() : cursor.next >= cursor.end;
  return packet;
}

ProviderPacket TMemoryProvider::GetRecords(int64_t cursor, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  return Fetch(CursorOf(cursor), count);
}

// Id 0 means the last cursor opened. If that id is not open, a different id throws through
// CursorOf. Id 0 with no cursor, or the last id after it was closed or discarded, instead returns
// every live row. Otherwise all current rows are scanned and counted against the cursor's
// condition, not only those up to its end snapshot.
int64_t TMemoryProvider::GetRecordCount(int64_t cursorId) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cursorId == 0) cursorId = lastCursor_;
  if (cursorId == 0 || cursors_.count(cursorId) == 0) {
    if (cursorId != 0 && cursorId != lastCursor_) CursorOf(cursorId);  // raises
    return liveRows_;
  }
  const Cursor& cursor = cursors_.at(cursorId);
  int64_t count = 0;
  std::vector<Variant> values;
  for (uint32_t index = 0; index < rows_.size(); ++index) {
    if (rows_[index] == RowStore::kNone) continue;
    ++rowsRead_;
    codec_.Decode(store_.Get(rows_[index]), values);
    if (cursor.condition->Matches([&](int c) { return values[c]; })) ++count;
  }
  return count;
}

// Erasing an unknown id does nothing.
void TMemoryProvider::CloseCursor(int64_t cursor) {
  std::lock_guard<std::mutex> lock(mutex_);
  cursors_.erase(cursor);
}

// ---- applying -------------------------------------------------------------------------

void TMemoryProvider::BuildKeyIndex() {
  // Once built, the index is kept up to date by AddRow, ApplyOne and Rollback. On a duplicate key
  // the partial index is cleared and keyIndexBuilt_ stays false, so every ApplyUpdates throws
  // before changing anything until the duplicate is gone.
  if (keyIndexBuilt_) return;
  keyIndex_.clear();
  keyIndex_.reserve(rows_.size());
  for (uint32_t index = 0; index < rows_.size(); ++index) {
    if (rows_[index] == RowStore::kNone) continue;
    if (!keyIndex_.emplace(KeyOf(Decode(index), {}), index).second) {
      keyIndex_.clear();
      throw EDatabaseError("The table holds two rows with the same key");
    }
  }
  keyIndexBuilt_ = true;
}

// map[j] is the table column of delta field j. Unknown field names and missing key fields throw
// before any row is touched.
ApplyResult TMemoryProvider::ApplyUpdates(const Delta& delta, int maxErrors) {
  std::lock_guard<std::mutex> lock(mutex_);
  BuildKeyIndex();
  std::vector<int> map;
  for (const std::string& name : delta.fieldNames) {
    int column = ColumnOf(name);
    if (column < 0) throw EDatabaseError("The delta names the unknown field '" + name + "'");
    map.push_back(column);
  }
  for (int key : keyColumns_) {
    if (std::find(map.begin(), map.end(), key) == map.end()) {
      throw EDatabaseError("The delta lacks the key field '" + defs_[key].name + "'");
    }
  }
  // Where the delta carries the version column, if it does: the same for every row.
  auto version = std::find(map.begin(), map.end(), versionColumn_);
  // For example, with delta fields ["MF001", "FLAG", "QTY"] and version column FLAG this is 1, so
  // RowUnchanged compares only that value.
  const int versionPosition =
      versionColumn_ >= 0 && version != map.end() ? static_cast<int>(version - map.begin()) : -1;
  ApplyResult result;
  std::vector<Undo> undo;
  for (const DeltaChange& change : delta.changes) {
    std::optional<ERowRefused> refusal = TryApplyRow([&] { ApplyOne(change, map, versionPosition, undo); });
    // A refusal within maxErrors is recorded while later changes still apply. With maxErrors 0 the
    // first refusal rolls back everything applied so far, and with -1 nothing is ever rolled back.
    if (refusal && !RecordRefusal(result, change, *refusal, maxErrors)) {
      Rollback(undo);
      break;
    }
  }
  result.errorCount = static_cast<int>(result.errors.size());
  // Deleted rows keep their store ids until here, so that Rollback can reattach them. After a
  // rollback undo is empty, so nothing is freed.
  if (result.committed) {
    for (const Undo& u : undo)
      if (u.kind == Undo::kDelete) store_.Free(u.storeId);
  }
  return result;
}

void TMemoryProvider::ApplyOne(const DeltaChange& change, const std::vector<int>& map, int versionPosition,
                               std::vector<Undo>& undo) {
  // toColumns lays delta values over a row of Nulls through map and then converts them.
  // inDeltaOrder turns a stored row into delta field order for an error's current values.
  auto toColumns = [&](const std::vector<Variant>& deltaValues, std::vector<Variant> base) {
    for (size_t j = 0; j < map.size() && j < deltaValues.size(); ++j) base[map[j]] = deltaValues[j];
    return ConvertRow(base);
  };
  auto inDeltaOrder = [&](const std::vector<Variant>& values) {
    std::vector<Variant> out;
    for (int column : map) out.push_back(values[column]);
    return Variant::ArrayOf(out);
  };
  std::vector<Variant> nulls(defs_.size(), Variant::Null());
  std::string encoded;

  // An insert whose key already exists is refused with the existing row's values, before anything
  // is written.
  if (change.kind == ukInsert) {
    std::vector<Variant> values = toColumns(change.values, nulls);
    std::string key = KeyOf(values, map);
    auto existing = keyIndex_.find(key);
    if (existing != keyIndex_.end()) RefuseKeyViolation(inDeltaOrder(Decode(existing->second)));
    codec_.Encode(values, encoded);
    uint32_t id = store_.Add(encoded);
    rows_.push_back(id);
    uint32_t index = static_cast<uint32_t>(rows_.size() - 1);
    keyIndex_[key] = index;
    ++liveRows_;
    undo.push_back(Undo{Undo::kInsert, index, id, {}, key, key});
    return;
  }

  // The target is found by its original key. If it is absent, the change is refused with no
  // current values. Otherwise the stored row must pass RowUnchanged against the originals.
  std::vector<Variant> originals = toColumns(change.originals, nulls);
  std::string oldKey = KeyOf(originals, map);
  auto found = keyIndex_.find(oldKey);
  if (found == keyIndex_.end()) RefuseChangedRow(Variant());
  uint32_t index = found->second;
  std::vector<Variant> stored = Decode(index);
  if (!RowUnchanged(stored, originals, map, versionPosition, codePage_)) RefuseChangedRow(inDeltaOrder(stored));

  // The slot becomes kNone, but its store id lives on in the undo entry until commit.
  if (change.kind == ukDelete) {
    undo.push_back(Undo{Undo::kDelete, index, rows_[index], {}, oldKey, oldKey});
    rows_[index] = RowStore::kNone;
    keyIndex_.erase(oldKey);
    --liveRows_;
    return;
  }

  // Starts from the stored row and overlays only the values flagged as changed; a missing flag
  // counts as unchanged. A key change is checked for a clash before any write. For example,
  // changing key "A" to "B" while "B" exists is refused and leaves the row untouched.
  std::vector<Variant> values = stored;
  for (size_t j = 0; j < map.size() && j < change.values.size(); ++j) {
    if (j < change.changed.size() && change.changed[j]) values[map[j]] = change.values[j];
  }
  values = ConvertRow(values);
  std::string newKey = KeyOf(values, map);
  if (newKey != oldKey) {
    auto clash = keyIndex_.find(newKey);
    if (clash != keyIndex_.end()) RefuseKeyViolation(inDeltaOrder(stored));
  }
  codec_.Encode(values, encoded);
  store_.Replace(rows_[index], encoded);
  if (newKey != oldKey) {
    keyIndex_.erase(oldKey);
    keyIndex_[newKey] = index;
  }
  undo.push_back(Undo{Undo::kModify, index, rows_[index], std::move(stored), oldKey, newKey});
}

// Walks backwards so that later changes are reversed first; for example, a modify of a row
// inserted earlier in the same delta is undone before the insert. An undone insert pops its slot
// only when it is last, and reverse order makes that the case for each insert in turn.
void TMemoryProvider::Rollback(std::vector<Undo>& undo) {
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    switch (it->kind) {
      case Undo::kInsert:
        keyIndex_.erase(it->newKey);
        store_.Free(it->storeId);
        rows_[it->index] = RowStore::kNone;
        if (it->index + 1 == rows_.size()) rows_.pop_back();
        --liveRows_;
        break;
      case Undo::kModify: {
        std::string encoded;
        codec_.Encode(it->oldValues, encoded);
        store_.Replace(rows_[it->index], encoded);
        if (it->newKey != it->oldKey) {
          keyIndex_.erase(it->newKey);
          keyIndex_[it->oldKey] = it->index;
        }
        break;
      }
      case Undo::kDelete:
        rows_[it->index] = it->storeId;
        keyIndex_[it->oldKey] = it->index;
        ++liveRows_;
        break;
    }
  }
  undo.clear();
}

}  // namespace pellor
