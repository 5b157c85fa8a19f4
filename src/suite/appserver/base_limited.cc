#include "suite/appserver/base_limited.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/db/base_data_limit.h"
#include "suite/db/client_text.h"
#include "suite/db/schema.h"

namespace suite {

using pellor::Variant;

namespace {

constexpr char kMethod[] = "GetBaseLimitedRecs";

[[noreturn]] void Refuse(const std::string& what) { throw pellor::EDispatchError(std::string(kMethod) + ": " + what); }

}  // namespace

namespace {

// The user's rights; with `along` in a write transaction it begins, whose
// first statements those are (BeginWriteUserRights).
UserRights ReadRights(AppSession& session, const std::vector<db::Connection::BatchEntry>* along) {
  db::Connection& writer = *session.writer;
  const bool keeps = writer.HasDataVersion();
  int64_t version = 0;
  if (keeps) {
    // Inside the transaction, or a commit could slip in between. The
    // version comes before the read: a commit between them can only make
    // the kept rights newer than their version says, never older. This
    // connection's own writes along with it leave the version as it is.
    // They run by themselves here, without the rows BeginWriteWithAll
    // would gather for each: a delta's inserts pass by the hundred.
    if (along != nullptr) {
      writer.BeginWrite();
      for (const db::Connection::BatchEntry& entry : *along) {
        if (!entry.values.empty()) entry.statement->BindAll(entry.values);
        entry.statement->Execute();
      }
    }
    along = nullptr;
    version = writer.DataVersion();
    const std::optional<AppSession::KeptRights>& kept = session.keptRights;
    if (kept && kept->dataVersion == version && kept->company == session.company &&
        kept->userId == session.userId && kept->programId == session.programId) {
      return kept->rights;
    }
  }
  // The rights come from the user's own row, else from his groups' rows with
  // the primary group first, then by group ID. In one statement of key
  // look-ups; the winner is picked here, since an ORDER BY over the union
  // would build a temporary table for a handful of rows.
  std::unique_ptr<db::Statement> statement = writer.PrepareReused(
      "SELECT 0, '', MF004, MF005, MF006 FROM ADMMF "
      "WHERE COMPANY = ? AND MF001 = ? AND MF002 = 'U' AND MF003 = ? "
      "UNION ALL "
      "SELECT CASE WHEN G.MD003 = 'Y' THEN 1 ELSE 2 END, G.MD002, A.MF004, A.MF005, A.MF006 "
      "FROM QRNMD G JOIN ADMMF A ON A.COMPANY = ? AND A.MF001 = G.MD002 AND A.MF002 = 'G' AND A.MF003 = ? "
      "WHERE G.MD001 = ?");
  statement->BindAll({Variant(session.company), Variant(session.userId), Variant(session.programId),
                      Variant(session.company), Variant(session.programId), Variant(session.userId)});
  std::unique_ptr<db::Cursor> rows;
  if (along != nullptr) {
    std::vector<db::Connection::BatchEntry> entries{{statement.get(), {}}};
    entries.insert(entries.end(), along->begin(), along->end());
    rows = std::move(writer.BeginWriteWithAll(entries).front());
  } else {
    rows = statement->Query();
  }
  UserRights best;
  std::pair<int64_t, std::string> bestRank{INT64_MAX, std::string()};
  while (rows->Next()) {
    std::pair<int64_t, std::string> rank{rows->Value(0).AsInt64(), pellor::VarToStr(rows->Value(1))};
    if (rank >= bestRank) continue;
    bestRank = std::move(rank);
    best = UserRights{pellor::VarToStr(rows->Value(2)), pellor::VarToStr(rows->Value(3)),
                      pellor::VarToStr(rows->Value(4))};
  }
  if (keeps) {
    session.keptRights = AppSession::KeptRights{version, session.company, session.userId, session.programId, best};
  }
  return best;
}

}  // namespace

UserRights ReadUserRights(AppSession& session) { return ReadRights(session, nullptr); }

UserRights BeginWriteUserRights(AppSession& session, const std::vector<db::Connection::BatchEntry>& along) {
  return ReadRights(session, &along);
}

bool UserRights::Allows(int character) const {
  // The fourth item of the comma-separated list, found in place.
  size_t start = 0;
  for (int item = 0; item < 3; ++item) {
    start = power.find(',', start);
    if (start == std::string::npos) return false;
    ++start;
  }
  const size_t end = std::min(power.find(',', start), power.size());
  return end - start >= static_cast<size_t>(character) && power[start + character - 1] == 'Y';
}

std::string LimitCondition(AppSession& session, const std::string& table) {
  return LimitCondition(session, table, ReadUserRights(session));
}

std::string LimitCondition(AppSession& session, const std::string& table, const UserRights& rights) {
  if (!pellor::SameText(pellor::Trim(rights.baseLimited), "Y")) return std::string();
  return db::BaseDataLimit(*session.writer, session.company, session.userId, table);
}

namespace {

std::string TextArgument(const Variant& value, const char* what, int codePage) {
  if (value.IsBlank()) return std::string();
  if (!value.IsText()) Refuse(std::string(what) + " is not a text");
  return ClientTextToUtf8(value, codePage);
}

// Blanks on the right up to `size` bytes, as the client pads a key field's
// text to the field's size.
std::string PadRight(std::string text, int size) {
  if (static_cast<int>(text.size()) < size) text.append(static_cast<size_t>(size) - text.size(), ' ');
  return text;
}

}  // namespace

Variant GetBaseLimitedRecs(AppSession& session, pellor::VarArgs& args) {
  if (args.size() < 3) Refuse("expects a key prefix, a condition and an out row count");

  // The prefix names the table in the program's configuration: "M11" or
  // "M11_" → M11_TABLE and M11_KEY.
  std::string prefix = pellor::UpperCase(pellor::Trim(TextArgument(args[0], "the key prefix", session.clientCodePage)));
  if (!prefix.empty() && prefix.back() != '_') prefix += '_';
  bool wellFormed = prefix.size() > 1;
  for (char c : prefix) wellFormed = wellFormed && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
  if (!wellFormed) Refuse("the key prefix '" + prefix + "' is not a name like M11_");
  const std::string condition = TextArgument(args[1], "the condition", session.clientCodePage);

  // The client qualifies its key condition with this configured name (the
  // alias of its key fields), so the name is the table's name in the query:
  // any letter case, blanks around it ignored.
  const std::string tableName = pellor::Trim(session.Setting(prefix + "TABLE"));
  if (tableName.empty()) {
    throw pellor::EDatabaseError("Program '" + session.programId + "' has no table " + prefix + "TABLE configured");
  }
  const db::TableDef* table = session.gateway->GetCatalogue().FindTable(tableName);
  if (table == nullptr || table->scope == db::TableScope::kPrivate) {
    throw pellor::EDatabaseError("The table '" + tableName + "' of " + prefix + "TABLE does not exist");
  }
  std::vector<const db::ColumnDef*> keys;
  std::string keyText = session.Setting(prefix + "KEY");
  for (char& c : keyText) {
    if (c == ';') c = ',';
  }
  for (const std::string& part : pellor::SplitString(keyText, ",")) {
    std::string name = pellor::Trim(part);
    if (size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    if (name.empty()) continue;
    const db::ColumnDef* column = table->FindColumn(name);
    if (column == nullptr) {
      throw pellor::EDatabaseError("The key field '" + name + "' is not a column of " + table->name);
    }
    keys.push_back(column);
  }
  if (keys.empty()) {
    throw pellor::EDatabaseError("Program '" + session.programId + "' has no key " + prefix + "KEY configured");
  }

  // The client's condition is checked whether or not a limit applies, so a
  // text that tries to write is always refused.
  const std::string where = session.gateway->RewriteCondition(condition);
  const std::string limit = LimitCondition(session, table->name);
  if (limit.empty()) {
    args[2] = Variant(-1);
    return Variant::Array(-1);
  }
  std::string limitWhere;
  try {
    limitWhere = session.gateway->RewriteCondition(limit);
  } catch (const pellor::Exception& e) {
    throw pellor::EDatabaseError("The base-data limit of user '" + session.userId + "' on " + table->name +
                                 " is not a usable condition: " + e.Message());
  }

  std::string columns;
  for (const db::ColumnDef* key : keys) columns += (columns.empty() ? "" : ", ") + key->name;
  std::string sql = "SELECT " + columns + " FROM " + table->name + " WHERE ";
  if (!pellor::Trim(where).empty()) sql += "(" + where + ") AND ";
  sql += "(" + limitWhere + ") ORDER BY " + columns;
  auto cursor = session.gateway->QueryComposed(sql, {}, session.company);

  std::vector<Variant> permitted;
  while (cursor->Next()) {
    std::string text;
    for (size_t i = 0; i < keys.size(); ++i) {
      Variant value = cursor->Value(static_cast<int>(i));
      std::string clientText =
          value.IsNull() ? std::string() : Utf8ToClient(value, session.clientCodePage).AsString();
      int size = keys[i]->type == db::ColumnType::kVarchar ? keys[i]->size : 0;
      text += (i ? "-" : "") + PadRight(std::move(clientText), size);
    }
    permitted.emplace_back(text);
  }
  args[2] = Variant(static_cast<int>(permitted.size()));
  return Variant::ArrayOf(permitted);
}

}  // namespace suite
