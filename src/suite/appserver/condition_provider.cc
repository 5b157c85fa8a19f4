/*
 * Serves the saved conditions of table DOCUS as the read-only provider pvdConSave and carries out
 * the server's LoadTable, InsertConTable, DeleteConTable and ChangeConName on them. Load records
 * an owner (user, program) after checking that the user is the connected one. Open then reads that
 * owner's rows in one query into a Snapshot kept in a table of at most eight cursors, and
 * GetRecords hands out successive slices of it. Insert, Delete and Rename read and check their key
 * arrays through KeyOf and CheckConditionKey, then write through the session's writer connection.
 * They answer an empty text or a reason converted for the client.
 */
#include "suite/appserver/condition_provider.h"

#include <algorithm>
#include <optional>

#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/appserver/provider_support.h"
#include "suite/db/schema.h"

namespace suite {

using pellor::Variant;

namespace {

constexpr char kTable[] = "DOCUS";
// A client that never closes its cursors keeps at most this many snapshots.
constexpr size_t kMaxCursors = 8;

// The table is looked up in the built-in catalogue on each call; when it is absent, GetFieldDefs
// and Open fail with EDatabaseError instead of delivering no columns.
const db::TableDef& ConditionTable() {
  const db::TableDef* def = db::Catalogue::Builtin().FindTable(kTable);
  if (def == nullptr) throw pellor::EDatabaseError("The table DOCUS of saved conditions does not exist");
  return *def;
}

// A saved condition's name holds at most this many bytes in the client's
// code page (a Chinese character counts two).
constexpr size_t kMaxConditionNameBytes = 20;

// The owner part of a saved-condition argument: (name, user ID, program ID)
// at positions `name`, `user` and `program` of a one-dimensional array.
struct ConditionKey {
  std::string name;  // UTF-8, as given (only blank names are refused)
  std::string user;
  std::string program;
};

// Reads a condition key out of `a`; empty when the array has the wrong
// shape, with `error` telling why.
std::optional<ConditionKey> KeyOf(const AppSession& session, const Variant& a, size_t size, int name, int user,
                                  int program, std::string& error) {
  // Longer arrays are accepted and their extra values ignored: Insert asks for 7 values, Delete
  // and Rename for 3, so a 2-value array for Delete answers "not an array of 3 values".
  if (!a.IsArray() || a.Dims() != 1 || static_cast<size_t>(a.Count()) < size) {
    error = "The argument is not an array of " + std::to_string(size) + " values";
    return std::nullopt;
  }
  ConditionKey key;
  const Variant& n = a[name];
  // A blank, array or dispatch name becomes an empty name, which CheckConditionKey then refuses as
  // empty.
  key.name = n.IsBlank() || n.IsArray() || n.IsDispatch() ? std::string() : session.ToUtf8(n);
  key.user = session.Text(a[user]);
  key.program = session.Text(a[program]);
  return key;
}

// Empty when `key` may be written by the session's user, else the reason.
std::string CheckConditionKey(const AppSession& session, const ConditionKey& key) {
  // Trimming makes an all-space name count as empty, but a name that passes is stored untrimmed.
  if (pellor::Trim(key.name).empty()) return "The name of the saved condition is empty";
  // A name is shown in menus and written back into settings; a control
  // character (NUL included) would cut or break it there.
  for (unsigned char ch : key.name) {
    // Bytes of multi-byte UTF-8 characters are all 0x80 or above, so only ASCII controls and DEL
    // are caught here.
    if (ch < 0x20 || ch == 0x7F) return "The name of the saved condition holds a control character";
  }
  // The length is measured after conversion to the client's code page: ten Chinese characters take
  // 30 UTF-8 bytes but 20 in a double-byte page and pass, while eleven give 22 and are refused.
  if (pellor::WideToAnsi(pellor::Utf8ToWide(key.name), session.clientCodePage).size() > kMaxConditionNameBytes) {
    return "The name '" + key.name + "' is longer than 20 bytes";
  }
  if (key.program.empty()) return "The program ID is empty";
  // The comparison is exact, so a user ID differing only in case is treated as another user.
  if (key.user != session.userId) {
    return "The saved conditions of user '" + key.user + "' belong to another user than '" + session.userId + "'";
  }
  return std::string();
}

// A (name, user ID, program ID) argument read and checked; empty with
// `error` telling why it may not be used.
std::optional<ConditionKey> CheckedKey(const AppSession& session, const Variant& a, std::string& error) {
  // Delete and Rename lay their keys out as (name, user, program) at positions 0, 1 and 2; Insert
  // reads its own positions.
  std::optional<ConditionKey> key = KeyOf(session, a, 3, 0, 1, 2, error);
  // When KeyOf fails, its error is kept; otherwise the error becomes the check's verdict, which is
  // empty for a usable key.
  if (key) error = CheckConditionKey(session, *key);
  if (!error.empty()) return std::nullopt;
  return key;
}

// Existence is judged within the session's company, by whether the query returns any value.
bool ConditionExists(db::Connection& db, const std::string& company, const ConditionKey& key) {
  return !db.QueryValue("SELECT 1 FROM DOCUS WHERE COMPANY = ? AND NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
                        {Variant(company), Variant(key.name), Variant(key.user), Variant(key.program)})
              .IsBlank();
}

// The 14-digit "YYYYMMDDhhnnss" a saved condition's MODI_DATE holds.
std::string StampNow() { return pellor::FormatDateTime("yyyymmddhhnnss", pellor::Now()); }

}  // namespace

TConditionProvider::TConditionProvider(std::shared_ptr<AppSession> session)
    : session_(std::move(session)), cursors_(kMaxCursors) {}
TConditionProvider::~TConditionProvider() = default;

std::vector<pellor::TFieldDef> TConditionProvider::FieldDefs() const {
  std::vector<pellor::TFieldDef> defs;
  for (const db::ColumnDef& column : ConditionTable().columns) defs.push_back(FieldDefOf(column));
  return defs;
}

std::vector<pellor::TFieldDef> TConditionProvider::GetFieldDefs() {
  // The lock is taken before the connection check, so a concurrent Reset cannot interleave with
  // it.
  std::lock_guard<std::mutex> lock(session_->mutex);
  session_->RequireConnected();
  return FieldDefs();
}

Variant TConditionProvider::DataRequest(const Variant&) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  session_->RequireConnected();
  // Even a refused call checks the connection first, so an unconnected client sees that error
  // instead.
  throw pellor::EDatabaseError("pvdConSave takes no data request; LoadTable chooses its rows");
}

pellor::ProviderOpenResult TConditionProvider::Open(const Variant& condition, const Variant& order,
                                                    int packetRecords) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  session_->RequireConnected();
  // The rows are those LoadTable chose; a condition would be silently
  // ignored otherwise.
  auto blank = [this](const Variant& v) {
    // Client text is converted and trimmed, so a condition or order of only spaces counts as blank
    // and is allowed.
    return v.IsBlank() || pellor::Trim(ClientTextToUtf8(v, session_->clientCodePage)).empty();
  };
  if (!blank(condition) || !blank(order)) {
    throw pellor::EDatabaseError("pvdConSave takes no condition or order; LoadTable chooses its rows");
  }
  const db::TableDef& def = ConditionTable();
  Snapshot snapshot;
  // Before any Load the snapshot stays empty and Open succeeds with zero rows.
  if (selected_) {
    std::string columns;
    // Columns follow catalogue order, so each row array lines up with FieldDefs.
    for (const db::ColumnDef& c : def.columns) columns += (columns.empty() ? "" : ", ") + c.name;
    auto cursor = session_->writer->Query(
        "SELECT " + columns + " FROM DOCUS WHERE COMPANY = ? AND CREATOR = ? AND PROGRAMME = ? ORDER BY NCONDITION",
        {Variant(session_->company), Variant(user_), Variant(program_)});
    while (cursor->Next()) snapshot.rows.push_back(ClientRow(*cursor, session_->clientCodePage));
  }
  // The reference is taken after Add because the snapshot was moved into the table.
  int64_t id = cursors_.Add(std::move(snapshot));
  Snapshot& stored = cursors_.Get(id);

  pellor::ProviderOpenResult result;
  result.cursor = id;
  result.fieldDefs = FieldDefs();
  // With zero packet records no rows are sent; allFetched is true only for an empty snapshot, and
  // the rows wait for GetRecords.
  if (packetRecords == 0) {
    result.packet.rows = Variant::Array(-1);
    result.packet.allFetched = stored.rows.empty();
  } else {
    result.packet = Fetch(stored, packetRecords);
  }
  return result;
}

pellor::ProviderPacket TConditionProvider::Fetch(Snapshot& snapshot, int count) {
  // A negative count asks for all that remain: with 5 rows and next at 2, wanted is 5, end is
  // min(5, 7) = 5, and rows 2 to 4 are returned.
  size_t wanted = count < 0 ? snapshot.rows.size() : static_cast<size_t>(count);
  size_t end = std::min(snapshot.rows.size(), snapshot.next + wanted);
  std::vector<Variant> rows(snapshot.rows.begin() + static_cast<std::ptrdiff_t>(snapshot.next),
                            snapshot.rows.begin() + static_cast<std::ptrdiff_t>(end));
  snapshot.next = end;
  pellor::ProviderPacket packet;
  packet.rows = Variant::ArrayOf(rows);
  // Once next reaches the end, later calls return an empty array with allFetched set.
  packet.allFetched = snapshot.next >= snapshot.rows.size();
  return packet;
}

pellor::ProviderPacket TConditionProvider::GetRecords(int64_t cursor, int count) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  session_->RequireConnected();
  return Fetch(cursors_.Get(cursor), count);
}

int64_t TConditionProvider::GetRecordCount(int64_t cursor) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  session_->RequireConnected();
  // The count is the whole snapshot, whatever has already been fetched.
  return static_cast<int64_t>(cursors_.Get(cursor).rows.size());
}

pellor::ApplyResult TConditionProvider::ApplyUpdates(const pellor::Delta&, int) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  session_->RequireConnected();
  throw pellor::EDatabaseError(
      "pvdConSave is read-only; saved conditions change through InsertConTable, DeleteConTable and ChangeConName");
}

void TConditionProvider::CloseCursor(int64_t cursor) {
  std::lock_guard<std::mutex> lock(session_->mutex);
  // Closing skips the connection check, so a client can release cursors even when not connected.
  cursors_.Close(cursor);
}

// Values beyond the first two are ignored, and the program ID is taken as given, empty included.
Variant TConditionProvider::Load(const Variant& owner) {
  if (!owner.IsArray() || owner.Dims() != 1 || owner.Count() < 2) {
    throw pellor::EDispatchError("LoadTable: the argument is not an array (user ID, program ID)");
  }
  std::string user = session_->Text(owner[0]);
  if (user != session_->userId) {
    throw pellor::EDispatchError("LoadTable: the saved conditions of user '" + user +
                                 "' belong to another user than '" + session_->userId + "'");
  }
  // The selection serves every later Open until the next Load or Reset; cursors already open keep
  // their snapshots.
  selected_ = true;
  user_ = std::move(user);
  program_ = session_->Text(owner[1]);
  return Variant();
}

Variant TConditionProvider::Insert(const Variant& a) {
  AppSession& session = *session_;
  std::string error;
  // Insert's layout: name 0, user 1, date 2, program 3, text 4, tab index 5, replace flag 6.
  std::optional<ConditionKey> key = KeyOf(session, a, 7, 0, 1, 3, error);
  if (key) error = CheckConditionKey(session, *key);
  if (!error.empty()) return session.ToClient(Variant(error));
  std::string date = session.Text(a[2]);
  // An empty date is replaced by today's date formatted by DateToStr8.
  if (date.empty()) date = pellor::DateToStr8(pellor::Today());
  std::string text = a[4].IsBlank() ? std::string() : session.ToUtf8(a[4]);
  int page = 0;
  bool replace = false;
  // Converting the tab index or replace flag can throw; that is answered as a reason text instead
  // of an exception.
  try {
    page = a[5].IsBlank() ? 0 : a[5].AsInteger();
    replace = !a[6].IsBlank() && a[6].AsBoolean();
  } catch (const pellor::Exception& e) {
    return session.ToClient(Variant("InsertConTable: " + e.Message()));
  }
  if (page < 0 || page > 2) return Variant("The tab index " + std::to_string(page) + " is not 0, 1 or 2");
  db::Connection& db = *session.writer;
  try {
    // The existence check and the write share one transaction; the early return for an existing
    // name leaves without Commit.
    db::WriteTransaction transaction(db);
    if (ConditionExists(db, session.company, *key)) {
      if (!replace) return session.ToClient(Variant("A saved condition named '" + key->name + "' exists already"));
      // A replacement keeps the name and CREATE_DATE, records the modifier with a 14-digit stamp,
      // and increments FLAG.
      db.Execute("UPDATE DOCUS SET VCONDITION = ?, ActivePage = ?, MODIFIER = ?, MODI_DATE = ?, FLAG = FLAG + 1 "
                 "WHERE COMPANY = ? AND NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
                 {Variant(text), Variant(page), Variant(session.userId), Variant(StampNow()), Variant(session.company),
                  Variant(key->name), Variant(key->user), Variant(key->program)});
    } else {
      // A new row takes the given or default date as CREATE_DATE; MODIFIER, MODI_DATE and FLAG are
      // not set here.
      db.Execute("INSERT INTO DOCUS (NCONDITION, PROGRAMME, VCONDITION, ActivePage, COMPANY, CREATOR, CREATE_DATE) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {Variant(key->name), Variant(key->program), Variant(text), Variant(page), Variant(session.company),
                  Variant(key->user), Variant(date)});
    }
    transaction.Commit();
  } catch (const pellor::EDatabaseError& e) {
    return session.ToClient(Variant("InsertConTable: " + e.Message()));
  }
  return Variant(std::string());
}

Variant TConditionProvider::Delete(const Variant& a) {
  AppSession& session = *session_;
  std::string error;
  std::optional<ConditionKey> key = CheckedKey(session, a, error);
  if (!key) return session.ToClient(Variant(error));
  try {
    // A single statement needs no transaction; the affected-row count tells whether the condition
    // existed.
    int64_t deleted = session.writer->Execute(
        "DELETE FROM DOCUS WHERE COMPANY = ? AND NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
        {Variant(session.company), Variant(key->name), Variant(key->user), Variant(key->program)});
    // Zero deleted rows means no match in this company for this owner and name.
    if (deleted == 0) return session.ToClient(Variant("The saved condition '" + key->name + "' does not exist"));
  } catch (const pellor::EDatabaseError& e) {
    return session.ToClient(Variant("DeleteConTable: " + e.Message()));
  }
  return Variant(std::string());
}

Variant TConditionProvider::Rename(const Variant& fromArgument, const Variant& toArgument) {
  AppSession& session = *session_;
  std::string error;
  std::optional<ConditionKey> from = CheckedKey(session, fromArgument, error);
  std::optional<ConditionKey> to;
  // The target is checked only when the source passed, so the error always names the first failing
  // argument.
  if (from) to = CheckedKey(session, toArgument, error);
  // Both users already equal the connected user after CheckedKey, so in practice a different
  // program is what this catches.
  if (to && (to->user != from->user || to->program != from->program)) {
    error = "A saved condition cannot move to another user or program";
  }
  if (!error.empty()) return session.ToClient(Variant(error));
  db::Connection& db = *session.writer;
  try {
    db::WriteTransaction transaction(db);
    // The source must exist before names are compared, so renaming a missing condition to its own
    // name still reports it missing.
    if (!ConditionExists(db, session.company, *from)) {
      return session.ToClient(Variant("The saved condition '" + from->name + "' does not exist"));
    }
    // Renaming to the same name answers success without writing or committing.
    if (to->name == from->name) return Variant(std::string());
    if (ConditionExists(db, session.company, *to)) {
      return session.ToClient(Variant("A saved condition named '" + to->name + "' exists already"));
    }
    db.Execute("UPDATE DOCUS SET NCONDITION = ?, MODIFIER = ?, MODI_DATE = ?, FLAG = FLAG + 1 "
               "WHERE COMPANY = ? AND NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ?",
               {Variant(to->name), Variant(session.userId), Variant(StampNow()), Variant(session.company),
                Variant(from->name), Variant(from->user), Variant(from->program)});
    transaction.Commit();
  } catch (const pellor::EDatabaseError& e) {
    return session.ToClient(Variant("ChangeConName: " + e.Message()));
  }
  return Variant(std::string());
}

// Only this provider's state is cleared; the session itself is left untouched.
void TConditionProvider::Reset() {
  selected_ = false;
  user_.clear();
  program_.clear();
  cursors_.Clear();
}

}  // namespace suite
