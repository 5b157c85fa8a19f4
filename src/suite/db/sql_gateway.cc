#include "suite/db/sql_gateway.h"

#include <algorithm>
#include <chrono>
#include <list>
#include <optional>
#include <set>

#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/db/client_text.h"
#include "suite/db/postgres_database.h"
#include "suite/db/sqlite_database.h"

namespace suite::db {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Refuse(const std::string& what) { throw ESqlRefused("SQL refused: " + what); }

bool InSet(const std::set<std::string>& set, std::string_view word) {
  return set.count(pellor::UpperCase(word)) > 0;
}

// Functions client SQL may call. Each exists in both backends with the same
// meaning; none runs SQL, reads files or changes settings.
const std::set<std::string>& AllowedFunctions() {
  static const std::set<std::string> kSet = {
      "COALESCE", "NULLIF", "SUBSTRING", "SUBSTR", "UPPER", "LOWER", "TRIM", "LTRIM", "RTRIM",
      "LENGTH",   "ABS",    "ROUND",     "REPLACE", "COUNT", "SUM",  "MIN",  "MAX",   "AVG"};
  return kSet;
}

// Keywords that stand before "(" without being a function call.
const std::set<std::string>& KeywordsBeforeParen() {
  static const std::set<std::string> kSet = {
      "IN",      "EXISTS",  "AND",      "OR",      "NOT",    "ON",      "FROM",   "JOIN",
      "SELECT",  "WHERE",   "AS",       "BY",      "HAVING", "UNION",   "ALL",    "DISTINCT",
      "INTERSECT", "EXCEPT", "CASE",    "WHEN",    "THEN",   "ELSE",    "BETWEEN", "LIKE",
      "ILIKE",   "IS",      "ESCAPE",   "CAST",    "ANY",    "SOME",    "USING",  "LIMIT",
      "OFFSET",  "VARCHAR", "CHAR",     "CHARACTER", "DECIMAL", "NUMERIC", "TOP"};
  return kSet;
}

// Words that write, change the schema or the session, or reach outside the
// query; refused wherever they stand in client SQL. ATTACH is missing on
// purpose: it is the attachment table's name. The ATTACH statement cannot
// pass anyway, since a statement must begin with SELECT, and SQLite's
// authorizer denies it.
const std::set<std::string>& ForbiddenWords() {
  static const std::set<std::string> kSet = {
      "INSERT",   "UPDATE",   "DELETE",   "MERGE",     "UPSERT",   "DROP",     "CREATE",
      "ALTER",    "TRUNCATE", "DETACH",    "PRAGMA",   "VACUUM",   "REINDEX",
      "ANALYZE",  "GRANT",    "REVOKE",   "COPY",      "INTO",     "EXECUTE",  "EXEC",
      "CALL",     "DO",       "LOCK",     "SET",       "RESET",    "WITH",     "RETURNING",
      "LISTEN",   "NOTIFY",   "UNLISTEN", "SAVEPOINT", "RELEASE",  "BEGIN",    "COMMIT",
      "ROLLBACK", "TRANSACTION", "DECLARE", "FETCH",   "PREPARE",  "DEALLOCATE", "DISCARD",
      "LOAD",     "CHECKPOINT", "CLUSTER", "REFRESH",  "IMPORT",   "FOR",      "OVER",
      "WINDOW",   "LATERAL",  "TABLESAMPLE"};
  return kSet;
}

// Qualifiers that name a schema rather than a table.
const std::set<std::string>& SchemaNames() {
  static const std::set<std::string> kSet = {"MAIN",   "TEMP",     "TEMPORARY",          "PUBLIC",
                                             "PG_CATALOG", "PG_TEMP", "INFORMATION_SCHEMA", "PG_TOAST"};
  return kSet;
}

// Words that end a condition or an order when they stand outside
// parentheses.
const std::set<std::string>& ClauseWords() {
  static const std::set<std::string> kSet = {"SELECT", "FROM",      "WHERE",  "GROUP", "HAVING", "ORDER",
                                             "LIMIT",  "OFFSET",    "UNION",  "INTERSECT", "EXCEPT"};
  return kSet;
}

bool IsPlainName(std::string_view text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

bool IsPunct(const Token& token, std::string_view text) {
  return token.kind == TokenKind::kPunct && token.text == text;
}

bool IsCompoundWord(const Token& token) {
  return IsWord(token, "UNION") || IsWord(token, "INTERSECT") || IsWord(token, "EXCEPT");
}

// ---- rewriting client SQL, one rule per step ---------------------------------------

// A text on its way to the backend: its tokens, what each becomes, and
// where the meaningful ones stand. A rule rewrites a token by changing its
// `out`, or adds text in front of it through `prefix`.
struct Rewriting {
  struct Piece {
    std::string out;
    std::string prefix;
  };
  std::vector<Token> tokens;
  std::vector<Piece> pieces;  // one per token, and a last one for the end of the text
  std::vector<size_t> sig;    // indexes of the meaningful tokens (no blanks, no comments)
  std::vector<int> depthAt;   // parenthesis depth of each meaningful token
  bool fragment = false;      // a condition or an order, not a whole statement
  bool allowPlaceholders = false;
  bool postgres = false;

  size_t Count() const { return sig.size(); }
  const Token& At(size_t k) const { return tokens[sig[k]]; }
  std::string& Out(size_t k) { return pieces[sig[k]].out; }
};

// A comment is read as a blank: a "--" left in a fragment would hide the
// rest of the line of the statement it is put into.
Rewriting Tokenize(std::string_view text, bool fragment, bool allowPlaceholders, bool postgres) {
  Rewriting r;
  r.tokens = LexSql(text);
  r.pieces.resize(r.tokens.size() + 1);
  for (size_t i = 0; i < r.tokens.size(); ++i) {
    const Token& token = r.tokens[i];
    r.pieces[i].out = token.kind == TokenKind::kComment ? " " : std::string(token.text);
    if (!IsTrivia(token)) r.sig.push_back(i);
  }
  r.depthAt.assign(r.sig.size(), 0);
  r.fragment = fragment;
  r.allowPlaceholders = allowPlaceholders;
  r.postgres = postgres;
  return r;
}

// A whole statement must be a SELECT.
void CheckOneSelect(const Rewriting& r) {
  if (!IsWord(r.At(0), "SELECT")) {
    Refuse("\"" + std::string(r.At(0).text) + "\": only SELECT statements are accepted here");
  }
}

// A $$NAME or [NAME] written against another name would reach the backend as
// one name ("set_con$$fig" as set_config) that no check saw.
void CheckNotGlued(const Rewriting& r, size_t k) {
  const size_t i = r.sig[k];
  auto wordByte = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  };
  bool before = i > 0 && !IsTrivia(r.tokens[i - 1]) && wordByte(r.tokens[i - 1].text.back());
  bool after = i + 1 < r.tokens.size() && !IsTrivia(r.tokens[i + 1]) && wordByte(r.tokens[i + 1].text.front());
  if (before || after) Refuse("the name " + std::string(r.tokens[i].text) + " joined to another name");
}

// A function call must be one of the list; ISNULL and LEN become their
// standard names.
void TranslateCall(Rewriting& r, size_t k, const std::string& name, const std::string& word) {
  if (word == "ISNULL") {
    r.Out(k) = "COALESCE";
  } else if (word == "LEN") {
    r.Out(k) = "LENGTH";
  } else if (!InSet(AllowedFunctions(), word) && !InSet(KeywordsBeforeParen(), word)) {
    Refuse("the function " + name);
  }
}

// PostgreSQL's LIKE would match letter case and read backslash as an escape;
// ILIKE with escaping off matches as SQLite's LIKE does.
void TranslateLike(Rewriting& r, size_t k) {
  r.Out(k) = "ILIKE";
  const size_t n = r.Count();
  if (k + 1 < n && r.At(k + 1).kind == TokenKind::kString && !(k + 2 < n && IsWord(r.At(k + 2), "ESCAPE"))) {
    r.Out(k + 1) += " ESCAPE ''";
  }
}

// The checks of a bare name (a word, or what $$NAME and [NAME] become) at
// parenthesis depth `depth`: no schema qualifier, no system object, no word
// that writes, no clause word at the top of a fragment, only listed
// functions.
void CheckName(Rewriting& r, size_t k, const std::string& name, int depth) {
  const size_t n = r.Count();
  const std::string word = pellor::UpperCase(name);
  if (k + 1 < n && IsPunct(r.At(k + 1), ".") && InSet(SchemaNames(), word)) {
    Refuse("the schema-qualified name " + name + ".");
  }
  if (word.starts_with("SQLITE_") || word.starts_with("PG_")) Refuse("the system object " + name);
  // SQLite's table-valued PRAGMA functions and its page statistics read the
  // file's make-up, not a company's rows.
  if (word.starts_with("PRAGMA_")) Refuse("the PRAGMA function " + name);
  if (word == "DBSTAT") Refuse("the page statistics table " + name);
  if (InSet(ForbiddenWords(), word)) Refuse(word + " is not allowed in client SQL");
  if (r.fragment && depth == 0 && InSet(ClauseWords(), word)) {
    Refuse(word + " outside parentheses in a condition or an order");
  }
  if (k + 1 < n && IsPunct(r.At(k + 1), "(")) TranslateCall(r, k, name, word);
  if (r.postgres && word == "LIKE") TranslateLike(r, k);
}

// [NAME] is a plain name without its brackets; any other quoted name is
// refused, since it could spell what the checks of words never see.
void TranslateBracketName(Rewriting& r, size_t k, int depth) {
  const std::string_view text = r.At(k).text;
  if (text[0] != '[' || !IsPlainName(text.substr(1, text.size() - 2))) Refuse("the quoted name " + std::string(text));
  r.Out(k) = std::string(text.substr(1, text.size() - 2));
  CheckNotGlued(r, k);
  CheckName(r, k, r.Out(k), depth);
}

// $$NAME is the current database's table NAME.
void TranslateDollarName(Rewriting& r, size_t k, int depth) {
  r.Out(k) = std::string(r.At(k).text.substr(2));
  CheckNotGlued(r, k);
  CheckName(r, k, r.Out(k), depth);
}

// Only the server's own values are bound, as "?" where it allows them.
void CheckParameter(const Rewriting& r, size_t k) {
  if (r.allowPlaceholders && r.At(k).text == "?") return;
  Refuse("the parameter " + std::string(r.At(k).text));
}

// N'...' is an ordinary literal in both backends.
void TranslateString(Rewriting& r, size_t k) {
  const std::string_view text = r.At(k).text;
  if (text[0] == 'N' || text[0] == 'n') r.Out(k) = std::string(text.substr(1));
}

// Parentheses must balance, "::" casts are refused, and ";" may only end a
// whole statement. Returns the position the scan goes on after.
size_t CheckPunct(Rewriting& r, size_t k, int& depth) {
  const std::string_view text = r.At(k).text;
  if (text == "(") {
    ++depth;
  } else if (text == ")") {
    if (--depth < 0) Refuse("unbalanced parentheses");
  } else if (text == "::") {
    Refuse("the cast operator ::");
  } else if (text == ";") {
    if (r.fragment) Refuse("\";\" in a condition or an order");
    for (size_t m = k; m < r.Count(); ++m) {
      if (!IsPunct(r.At(m), ";")) Refuse("more than one statement");
      r.Out(m).clear();
    }
    return r.Count();
  }
  return k;
}

// db..TABLE is the current database's TABLE; every other word is checked as
// a name. Returns the position the scan goes on after.
size_t TranslateWord(Rewriting& r, size_t k, int depth) {
  if (k + 3 < r.Count() && IsPunct(r.At(k + 1), ".") && IsPunct(r.At(k + 2), ".") &&
      r.At(k + 3).kind == TokenKind::kWord) {
    r.Out(k).clear();
    r.Out(k + 1).clear();
    r.Out(k + 2).clear();
    r.depthAt[k + 1] = r.depthAt[k + 2] = depth;
    return k + 2;
  }
  CheckName(r, k, std::string(r.At(k).text), depth);
  return k;
}

// Every meaningful token passes its kind's rule, in order, and the depth of
// each is recorded for moving TOP.
void TranslateTokens(Rewriting& r) {
  int depth = 0;
  for (size_t k = 0; k < r.Count(); ++k) {
    r.depthAt[k] = depth;
    switch (r.At(k).kind) {
      case TokenKind::kQuotedName: TranslateBracketName(r, k, depth); break;
      case TokenKind::kParameter: CheckParameter(r, k); break;
      case TokenKind::kDollarName: TranslateDollarName(r, k, depth); break;
      case TokenKind::kString: TranslateString(r, k); break;
      case TokenKind::kPunct: k = CheckPunct(r, k, depth); break;
      case TokenKind::kWord: k = TranslateWord(r, k, depth); break;
      default: break;
    }
  }
  if (depth != 0) Refuse("unbalanced parentheses");
}

// "TOP n" or "TOP (n)" right after SELECT [DISTINCT|ALL] at position k.
struct TopClause {
  size_t first;  // the word TOP
  size_t last;   // the number, or its ")"
  std::string count;
};

// The TOP clause of the SELECT at k, if it has one. TOP must give a whole
// number, and PERCENT has no LIMIT to become.
std::optional<TopClause> ReadTop(const Rewriting& r, size_t k) {
  const size_t n = r.Count();
  size_t j = k + 1;
  if (j < n && (IsWord(r.At(j), "DISTINCT") || IsWord(r.At(j), "ALL"))) ++j;
  if (j >= n || !IsWord(r.At(j), "TOP")) return std::nullopt;
  TopClause top{j++, 0, ""};
  const bool parenthesised = j < n && IsPunct(r.At(j), "(");
  if (parenthesised) ++j;
  if (j >= n || r.At(j).kind != TokenKind::kNumber || !pellor::TryStrToInt64(r.At(j).text)) {
    Refuse("TOP without a whole number");
  }
  top.count = std::string(r.At(j).text);
  top.last = j;
  if (parenthesised) {
    if (j + 1 >= n || !IsPunct(r.At(j + 1), ")")) Refuse("TOP ( without )");
    top.last = j + 1;
  }
  if (top.last + 1 < n && IsWord(r.At(top.last + 1), "PERCENT")) Refuse("TOP n PERCENT");
  return top;
}

// Where the SELECT at k (its TOP ending at `last`) ends: at the ")" or ";"
// that closes its level, at a UNION, INTERSECT or EXCEPT, or at the end of
// the text (Count()). `compound` tells whether it is a member of such a
// compound. A SELECT with TOP must not also carry LIMIT.
size_t EndOfSelect(const Rewriting& r, size_t k, size_t last, bool& compound) {
  const int d = r.depthAt[k];
  compound = k > 0 && (IsCompoundWord(r.At(k - 1)) ||
                       (k > 1 && (IsWord(r.At(k - 1), "ALL") || IsWord(r.At(k - 1), "DISTINCT")) &&
                        IsCompoundWord(r.At(k - 2))));
  for (size_t m = last + 1; m < r.Count(); ++m) {
    if (r.depthAt[m] != d) continue;
    if (IsPunct(r.At(m), ")") || IsPunct(r.At(m), ";")) return m;
    if (IsCompoundWord(r.At(m))) {
      compound = true;
      return m;
    }
    if (IsWord(r.At(m), "LIMIT")) Refuse("TOP together with LIMIT");
  }
  return r.Count();
}

// SELECT [DISTINCT|ALL] TOP n → LIMIT n at the end of that SELECT. A member
// of a UNION cannot carry its own LIMIT in SQLite; as a sub-select it can,
// in both backends.
void MoveTopToLimit(Rewriting& r) {
  int topCount = 0;
  for (size_t k = 0; k < r.Count(); ++k) {
    if (!IsWord(r.At(k), "SELECT")) continue;
    std::optional<TopClause> top = ReadTop(r, k);
    if (!top) continue;
    for (size_t m = top->first; m <= top->last; ++m) r.Out(m).clear();
    bool compound = false;
    const size_t end = EndOfSelect(r, k, top->last, compound);
    Rewriting::Piece& endPiece = end < r.Count() ? r.pieces[r.sig[end]] : r.pieces.back();
    if (compound) {
      r.pieces[r.sig[k]].prefix += "SELECT * FROM (";
      endPiece.prefix = " LIMIT " + top->count + ") AS pellor_top" + std::to_string(++topCount) + " " +
                        endPiece.prefix;
    } else {
      endPiece.prefix = " LIMIT " + top->count + " " + endPiece.prefix;
    }
  }
}

std::string Join(const Rewriting& r) {
  std::string result;
  for (const Rewriting::Piece& piece : r.pieces) result += piece.prefix + piece.out;
  return result;
}

// ---- a client's write, one rule per step ------------------------------------------

// What a client's DELETE or UPDATE asks for, before it meets the catalogue.
struct ClientWrite {
  bool isDelete = false;
  std::string table;
  std::vector<std::string> setColumns;
  std::vector<pellor::Variant> setValues;
};

// Reads "DELETE FROM table [WHERE ...]" and "UPDATE table SET column =
// literal, ... [WHERE ...]"; the condition is left for the gateway's
// condition rules.
class WriteReader {
 public:
  // A trailing ";" (or several) is allowed; nothing else is.
  explicit WriteReader(std::string_view sql) : sql_(sql) {
    for (const Token& token : LexSql(sql)) {
      if (!IsTrivia(token)) tokens_.push_back(token);
    }
    while (!tokens_.empty() && IsPunct(tokens_.back(), ";")) tokens_.pop_back();
    if (tokens_.empty()) Refuse("an empty statement");
  }

  // Only DELETE and UPDATE are writes a client may send.
  ClientWrite Read() {
    ClientWrite write;
    if (Take("DELETE")) {
      if (!Take("FROM")) Refuse("DELETE without FROM");
      write.isDelete = true;
      write.table = TableName();
    } else if (Take("UPDATE")) {
      write.table = TableName();
      if (!Take("SET")) Refuse("UPDATE without SET");
      do {
        ReadAssignment(write);
      } while (pos_ < tokens_.size() && IsPunct(tokens_[pos_], ",") && ++pos_);
    } else {
      Refuse("\"" + std::string(tokens_[0].text) + "\": only DELETE and UPDATE are accepted as writes");
    }
    return write;
  }

  bool AtEnd() const { return pos_ >= tokens_.size(); }

  // After the table (and SET list) only a WHERE may follow; returns the text
  // of its condition.
  std::string_view Condition() {
    if (!Take("WHERE")) Refuse("\"" + std::string(tokens_[pos_].text) + "\" after the table");
    size_t begin = tokens_[pos_ - 1].offset + tokens_[pos_ - 1].text.size();
    size_t end = tokens_.back().offset + tokens_.back().text.size();
    return sql_.substr(begin, end - begin);
  }

 private:
  bool Take(std::string_view word) {
    if (pos_ < tokens_.size() && IsWord(tokens_[pos_], word)) {
      ++pos_;
      return true;
    }
    return false;
  }

  // The table: NAME, $$NAME, db..NAME or [NAME].
  std::string TableName() {
    if (pos_ >= tokens_.size()) Refuse("a write without a table");
    const Token& token = tokens_[pos_];
    if (token.kind == TokenKind::kDollarName) {
      ++pos_;
      return std::string(token.text.substr(2));
    }
    if (token.kind == TokenKind::kQuotedName && token.text[0] == '[') {
      ++pos_;
      return std::string(token.text.substr(1, token.text.size() - 2));
    }
    if (token.kind != TokenKind::kWord) Refuse("\"" + std::string(token.text) + "\" as a table");
    if (pos_ + 3 < tokens_.size() && IsPunct(tokens_[pos_ + 1], ".") && IsPunct(tokens_[pos_ + 2], ".")) {
      pos_ += 3;
    }
    if (tokens_[pos_].kind != TokenKind::kWord) Refuse("a write without a table");
    return std::string(tokens_[pos_++].text);
  }

  // "column = value": the value is bound later, so it must be a literal.
  void ReadAssignment(ClientWrite& write) {
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != TokenKind::kWord) Refuse("SET without a column");
    write.setColumns.emplace_back(tokens_[pos_++].text);
    if (pos_ >= tokens_.size() || !IsPunct(tokens_[pos_], "=")) Refuse("SET column without =");
    ++pos_;
    write.setValues.push_back(ReadLiteral(write.setColumns.back()));
  }

  // A text, a number (with its sign) or NULL; an expression could read
  // other rows or call functions the gateway never sees.
  pellor::Variant ReadLiteral(const std::string& column) {
    bool negative = pos_ < tokens_.size() && IsPunct(tokens_[pos_], "-");
    if (negative) ++pos_;
    if (pos_ >= tokens_.size()) Refuse("SET column = without a value");
    const Token& value = tokens_[pos_++];
    if (value.kind == TokenKind::kString && !negative) return pellor::Variant(StringTokenValue(value));
    if (value.kind == TokenKind::kNumber) {
      std::string number = (negative ? "-" : "") + std::string(value.text);
      if (auto integer = pellor::TryStrToInt64(number)) return pellor::Variant(*integer);
      return pellor::Variant(pellor::StrToFloat(number));
    }
    if (IsWord(value, "NULL") && !negative) return pellor::Variant::Null();
    Refuse("SET " + column + " to \"" + std::string(value.text) + "\": only literal values are accepted");
  }

  std::string_view sql_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
};

// Client SQL writes only company tables (their rows are confined to the
// caller), only their columns, and never COMPANY itself.
const TableDef& WritableTable(const Catalogue& catalogue, const ClientWrite& write) {
  const TableDef* table = catalogue.FindTable(write.table);
  if (!table) Refuse("the unknown table " + write.table);
  if (table->scope != TableScope::kCompany) Refuse("table " + table->name + " cannot be written by client SQL");
  for (size_t i = 0; i < write.setColumns.size(); ++i) {
    const ColumnDef* column = table->FindColumn(write.setColumns[i]);
    if (!column) Refuse("the unknown column " + write.setColumns[i] + " of " + table->name);
    if (pellor::SameText(column->name, "COMPANY")) Refuse("moving rows to another company");
    const pellor::Variant& value = write.setValues[i];
    if (column->type == ColumnType::kVarchar && value.IsText() &&
        Utf8CharacterCount(value.AsString()) > static_cast<size_t>(column->size)) {
      Refuse("the value of " + column->name + " is longer than " + std::to_string(column->size) + " characters");
    }
  }
  return *table;
}

// FLAG is the server's: every row a write changes gets its next version
// (kAdvanceFlagSql), whatever the client set, so that a save of the version
// read before this write is refused rather than overwriting it.
void LeaveFlagToServer(ClientWrite& write) {
  for (size_t i = write.setColumns.size(); i-- > 0;) {
    if (pellor::SameText(write.setColumns[i], "FLAG")) {
      write.setColumns.erase(write.setColumns.begin() + static_cast<std::ptrdiff_t>(i));
      write.setValues.erase(write.setValues.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

std::string KeyList(const TableDef& table) {
  std::string list;
  for (const std::string& key : table.primaryKey) list += (list.empty() ? "" : ", ") + key;
  return list;
}

std::string KeyMatch(const TableDef& table) {
  std::string keyMatch;
  for (const std::string& key : table.primaryKey) keyMatch += (keyMatch.empty() ? "" : " AND ") + key + " = ?";
  return keyMatch;
}

// The change of one row chosen by its primary key and still at the version
// chosen, the SET values bound before the key's and the FLAG's.
std::string ChangeByKey(const TableDef& table, const ClientWrite& write) {
  const std::string where = " WHERE " + KeyMatch(table) + " AND FLAG = ?";
  if (write.isDelete) return "DELETE FROM " + table.name + where;
  std::string assignments;
  for (const std::string& column : write.setColumns) {
    assignments += (assignments.empty() ? "" : ", ") + table.FindColumn(column)->name + " = ?";
  }
  assignments += (assignments.empty() ? "" : ", ") + std::string(kAdvanceFlagSql);
  return "UPDATE " + table.name + " SET " + assignments + where;
}

// Ends the gateway's own transaction after a failure; a connection that is
// gone cannot roll back, and the error that matters is the first.
void RollBackQuietly(Connection& c) {
  try {
    c.Execute("ROLLBACK");
  } catch (...) {
  }
}

[[noreturn]] void RefuseLongValue(size_t maxValueBytes) {
  throw pellor::EDatabaseError("a value of the query is longer than " + std::to_string(maxValueBytes) +
                               " bytes, more than an answer carries");
}

// What a value costs in the budget: its text, or a number's width.
size_t BytesOf(const pellor::Variant& value) {
  return value.Type() == pellor::VarType::kString ? value.RawString().size() + 8 : 16;
}

// Hands every row of `cursor` to `onRow`, stopping as soon as the rows or
// their bytes pass the options' budgets: the refusal comes before the result
// is in memory. One value vector serves all rows; `onRow` may move from it.
void ReadRows(Cursor& cursor, const GatewayOptions& options, const SqlGateway::RowReader& onRow) {
  const int columns = cursor.ColumnCount();
  std::vector<pellor::Variant> row;
  size_t bytes = 0;
  int rows = 0;
  while (cursor.Next()) {
    if (rows++ >= options.maxRows) {
      throw pellor::EDatabaseError("the query delivers more than " + std::to_string(options.maxRows) +
                                   " rows; narrow its condition");
    }
    // Built afresh: `onRow` may have taken the last row's values, vector and all.
    row.clear();
    row.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
      const size_t valueBytes = BytesOf(row.emplace_back(cursor.Value(i)));
      bytes += valueBytes;
      if (valueBytes > options.maxValueBytes + 8) RefuseLongValue(options.maxValueBytes);
    }
    if (bytes > options.maxBytes) {
      throw pellor::EDatabaseError("the query delivers more than " + std::to_string(options.maxBytes >> 20) +
                                   " MiB; narrow its condition or its columns");
    }
    onRow(row);
  }
}

const char* SqliteActionName(int action) {
  switch (action) {
    case SQLITE_INSERT: return "writing (INSERT)";
    case SQLITE_UPDATE: return "writing (UPDATE)";
    case SQLITE_DELETE: return "writing (DELETE)";
    case SQLITE_PRAGMA: return "PRAGMA";
    case SQLITE_ATTACH: return "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_TRANSACTION: return "a transaction statement";
    case SQLITE_RECURSIVE: return "a recursive query";
    default: return "a statement that changes the database";
  }
}

}  // namespace

// What the SQLite authorizer and progress handler consult while a confined
// statement is prepared and run.
class SqlGateway::Guard {
 public:
  bool active = false;
  std::string denied;
  Clock::time_point deadline;
  bool timedOut = false;
  std::set<std::string> views;   // upper-case names of the confinement views
  std::set<std::string> shared;  // those of them that show every row

  static int Authorize(void* self, int action, const char* a1, const char* a2, const char* db,
                       const char* view) {
    auto* guard = static_cast<Guard*>(self);
    if (!guard->active) return SQLITE_OK;
    switch (action) {
      case SQLITE_SELECT:
        return SQLITE_OK;
      case SQLITE_READ: {
        std::string_view schema = db ? db : "";
        if (schema == "temp") return SQLITE_OK;
        if (schema == "main" && view && guard->views.count(pellor::UpperCase(view))) {
          return SQLITE_OK;
        }
        // count(*) over a shared view is answered from the table's own
        // row count, announced as a read of no column outside the view.
        // Company views always filter, so this never happens for them.
        if (schema == "main" && !view && a2 && !*a2 && a1 && guard->shared.count(pellor::UpperCase(a1))) {
          return SQLITE_OK;
        }
        return guard->Deny("reading table " + std::string(a1 ? a1 : "?") +
                           " outside the company's view");
      }
      case SQLITE_FUNCTION:
        if (a2 && (InSet(AllowedFunctions(), a2) || pellor::SameText(a2, "like"))) return SQLITE_OK;
        return guard->Deny("function " + std::string(a2 ? a2 : "?"));
      default:
        return guard->Deny(SqliteActionName(action));
    }
  }

  static int Progress(void* self) {
    auto* guard = static_cast<Guard*>(self);
    if (guard->active && Clock::now() > guard->deadline) {
      guard->timedOut = true;
      return 1;
    }
    return 0;
  }

 private:
  int Deny(std::string reason) {
    if (denied.empty()) denied = std::move(reason);
    return SQLITE_DENY;
  }
};

SqlGateway::SqlGateway(std::unique_ptr<Connection> confined, const Catalogue& catalogue,
                       GatewayOptions options)
    : connection_(std::move(confined)),
      catalogue_(catalogue),
      options_(options),
      guard_(std::make_unique<Guard>()) {
  if (connection_->GetBackend() == Backend::kSqlite) {
    SetUpSqlite();
  } else {
    SetUpPostgres();
  }
}

SqlGateway::~SqlGateway() {
  if (auto* sqlite = dynamic_cast<SqliteConnection*>(connection_.get())) {
    sqlite3_set_authorizer(sqlite->Handle(), nullptr, nullptr);
    sqlite3_progress_handler(sqlite->Handle(), 0, nullptr, nullptr);
  }
}

Backend SqlGateway::GetBackend() const { return connection_->GetBackend(); }

void SqlGateway::SetUpSqlite() {
  auto* sqlite = dynamic_cast<SqliteConnection*>(connection_.get());
  if (!sqlite) throw pellor::EDatabaseError("the SQL gateway needs its own SQLite connection");
  connection_->Execute("CREATE TEMP TABLE pellor_ctx (company TEXT NOT NULL)");
  connection_->Execute("INSERT INTO temp.pellor_ctx (company) VALUES ('')");
  for (const TableDef& table : catalogue_.Tables()) {
    if (table.scope == TableScope::kPrivate) continue;
    std::string sql = "CREATE TEMP VIEW " + table.name + " AS SELECT * FROM main." + table.name;
    if (table.scope == TableScope::kCompany) {
      sql += " WHERE COMPANY = (SELECT company FROM temp.pellor_ctx)";
    }
    connection_->Execute(sql);
    guard_->views.insert(pellor::UpperCase(table.name));
    if (table.scope == TableScope::kShared) guard_->shared.insert(pellor::UpperCase(table.name));
  }
  sqlite3_set_authorizer(sqlite->Handle(), &Guard::Authorize, guard_.get());
  sqlite3_progress_handler(sqlite->Handle(), 1000, &Guard::Progress, guard_.get());
  // A value built by the statement (replace() of replace() ...) is refused
  // by SQLite itself once it passes what an answer can carry, before it
  // takes the server's memory.
  sqlite3_limit(sqlite->Handle(), SQLITE_LIMIT_LENGTH,
                static_cast<int>(std::min<size_t>(options_.maxValueBytes, 1u << 30)));
}

void SqlGateway::SetUpPostgres() {
  Connection& c = *connection_;
  std::string role = kReaderRole;
  auto advice = [&](const std::string& what, const std::exception& error) {
    return pellor::EDatabaseError(what + ": " + error.what() + ". A database administrator can do it once: CREATE ROLE " +
                                  role + " NOLOGIN; GRANT " + role + " TO " +
                                  c.QueryValue("SELECT current_user").AsString() + ";");
  };
  if (c.QueryValue("SELECT count(*) FROM pg_roles WHERE rolname = ?", {role}).AsInteger() == 0) {
    try {
      c.Execute("CREATE ROLE " + role + " NOLOGIN");
    } catch (const pellor::EDatabaseError& error) {
      // Another server may have created it meanwhile.
      if (c.QueryValue("SELECT count(*) FROM pg_roles WHERE rolname = ?", {role}).AsInteger() == 0) {
        throw advice("cannot create the role " + role + " that client SQL runs as", error);
      }
    }
  }
  if (c.QueryValue("SELECT pg_has_role(current_user, ?, 'MEMBER')", {role}).AsInteger() == 0) {
    try {
      c.Execute("GRANT " + role + " TO CURRENT_USER");
    } catch (const pellor::EDatabaseError& error) {
      throw advice("cannot make the server's user a member of " + role, error);
    }
  }
  std::string schema = c.QueryValue("SELECT quote_ident(current_schema())").AsString();
  c.Execute("CREATE TEMP TABLE pellor_ctx (company VARCHAR(10) COLLATE \"C\" NOT NULL)");
  c.Execute("INSERT INTO pg_temp.pellor_ctx (company) VALUES ('')");
  for (const TableDef& table : catalogue_.Tables()) {
    if (table.scope == TableScope::kPrivate) continue;
    std::string sql = "CREATE TEMP VIEW " + table.name + " AS SELECT * FROM " + schema + "." + table.name;
    if (table.scope == TableScope::kCompany) {
      sql += " WHERE COMPANY = (SELECT company FROM pg_temp.pellor_ctx)";
    }
    c.Execute(sql);
    c.Execute("GRANT SELECT ON pg_temp." + table.name + " TO " + role);
  }
  // From here on the session itself is the confinement: every statement on
  // this connection runs as the reader, in a read-only transaction, under
  // the time limit. Set once here rather than around each statement, which
  // cost four round trips a page. They hold for every client statement
  // because nothing but this gateway uses the connection, the one change
  // the gateway makes as the session's own user (SetCompany) lowers the
  // role for its own transaction only, which ends the change whatever
  // happens, and a client statement cannot change a setting: it is one
  // SELECT (the extended protocol takes no second statement), SET, RESET
  // and set_config are refused, and the reader may call nothing else that
  // changes one.
  c.Execute("SET default_transaction_read_only = on");
  c.Execute("SET statement_timeout = " + std::to_string(options_.timeoutMs));
  timeoutMs_ = options_.timeoutMs;
  c.Execute(std::string("SET ROLE ") + role);
}

void SqlGateway::SetCompany(std::string_view company) {
  if (pellor::Trim(company).empty()) throw pellor::EDatabaseError("client SQL needs a company");
  if (company == company_) return;
  if (GetBackend() == Backend::kSqlite) {
    connection_->Execute("UPDATE temp.pellor_ctx SET company = ?", {std::string(company)});
  } else {
    // The reader may not write the context; its owner does, for this one
    // transaction (a temporary table may be written in a read-only one).
    Connection& c = *connection_;
    c.Execute("BEGIN");
    try {
      c.Execute("SET LOCAL ROLE NONE");
      c.Execute("UPDATE pg_temp.pellor_ctx SET company = ?", {std::string(company)});
      c.Execute("COMMIT");
    } catch (...) {
      RollBackQuietly(c);
      throw;
    }
  }
  company_ = std::string(company);
}

std::string SqlGateway::Rewrite(std::string_view text, Mode mode, bool allowPlaceholders) const {
  Rewriting r = Tokenize(text, mode != Mode::kStatement, allowPlaceholders, GetBackend() == Backend::kPostgres);
  if (r.Count() == 0) {
    if (!r.fragment) Refuse("an empty statement");
    return "";
  }
  if (!r.fragment) CheckOneSelect(r);
  TranslateTokens(r);
  MoveTopToLimit(r);
  return Join(r);
}

std::string SqlGateway::RewriteStatement(std::string_view clientSql, bool allowPlaceholders) const {
  return pellor::Trim(Rewrite(clientSql, Mode::kStatement, allowPlaceholders));
}

std::string SqlGateway::RewriteCondition(std::string_view clientCondition) const {
  return pellor::Trim(Rewrite(clientCondition, Mode::kCondition, false));
}

std::vector<OrderItem> SqlGateway::RewriteOrder(std::string_view clientOrder) const {
  std::string text = Rewrite(clientOrder, Mode::kOrder, false);
  std::vector<OrderItem> items;
  std::vector<Token> tokens = LexSql(text);
  size_t begin = 0;
  int depth = 0;
  auto flush = [&](size_t endOffset) {
    std::string_view piece = std::string_view(text).substr(begin, endOffset - begin);
    std::vector<Token> own;
    for (const Token& token : LexSql(piece)) {
      if (!IsTrivia(token)) own.push_back(token);
    }
    if (own.empty()) Refuse("an empty item in the order \"" + std::string(clientOrder) + "\"");
    OrderItem item;
    size_t exprEnd = piece.size();
    if (IsWord(own.back(), "ASC") || IsWord(own.back(), "DESC")) {
      item.descending = IsWord(own.back(), "DESC");
      exprEnd = own.back().offset;
      own.pop_back();
    }
    if (own.empty()) Refuse("a sort direction without an expression");
    for (const Token& token : own) {
      if (IsWord(token, "NULLS")) Refuse("NULLS FIRST/LAST in an order");
    }
    if (own.size() == 1 && own[0].kind == TokenKind::kNumber) {
      Refuse("sorting by column position " + std::string(own[0].text));
    }
    item.expression = pellor::Trim(piece.substr(0, exprEnd));
    items.push_back(std::move(item));
  };
  bool any = false;
  for (const Token& token : tokens) {
    if (!IsTrivia(token)) any = true;
    if (IsPunct(token, "(")) ++depth;
    if (IsPunct(token, ")")) --depth;
    if (depth == 0 && IsPunct(token, ",")) {
      flush(token.offset);
      begin = token.offset + 1;
    }
  }
  if (any) flush(text.size());
  return items;
}

std::unique_ptr<Cursor> SqlGateway::Query(std::string_view clientSql, std::string_view company,
                                          const std::vector<pellor::Variant>& params) {
  return QueryComposed(RewriteStatement(clientSql, !params.empty()), params, company);
}

std::unique_ptr<Cursor> SqlGateway::QueryComposed(std::string_view sql,
                                                  const std::vector<pellor::Variant>& params,
                                                  std::string_view company, int timeoutMs) {
  // Rows read whole, so that a confined statement is over when the gateway
  // returns and a later call (another company) cannot disturb it.
  std::vector<std::string> names;
  std::vector<std::vector<pellor::Variant>> rows;
  ReadComposed(
      sql, params, company, [&](std::vector<pellor::Variant>& row) { rows.push_back(std::move(row)); }, timeoutMs,
      &names);
  for (std::string& name : names) name = catalogue_.CanonicalColumnName(name);
  return std::make_unique<HeldRowsCursor>(std::move(names), std::move(rows));
}

Statement& SqlGateway::CachedStatement(std::string_view sql) {
  for (auto it = statements_.begin(); it != statements_.end(); ++it) {
    if (it->first == sql) {
      statements_.splice(statements_.begin(), statements_, it);
      return *statements_.front().second;
    }
  }
  std::unique_ptr<Statement> statement = connection_->Prepare(sql);
  if (statements_.size() >= kCachedStatements) statements_.pop_back();
  statements_.emplace_front(std::string(sql), std::move(statement));
  return *statements_.front().second;
}

void SqlGateway::ReadComposed(std::string_view sql, const std::vector<pellor::Variant>& params,
                              std::string_view company, const RowReader& onRow, int timeoutMs,
                              std::vector<std::string>* columnNames, bool limited) {
  SetCompany(company);
  const int limitMs = timeoutMs > 0 ? std::min(timeoutMs, options_.timeoutMs) : options_.timeoutMs;
  const std::string stopped = "client SQL stopped after " + std::to_string(limitMs) + " ms";
  auto run = [&](std::unique_ptr<Cursor> cursor) {
    if (columnNames) {
      columnNames->clear();
      for (int i = 0; i < cursor->ColumnCount(); ++i) columnNames->push_back(cursor->ColumnName(i));
    }
    ReadRows(*cursor, options_, onRow);
  };
  Connection& c = *connection_;
  if (GetBackend() == Backend::kSqlite) {
    Guard& guard = *guard_;
    guard.denied.clear();
    guard.timedOut = false;
    guard.deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    guard.active = true;
    struct Off {
      Guard& g;
      ~Off() { g.active = false; }
    } off{guard};
    try {
      // Prepared under the authorizer the first time and kept: what it
      // allowed then holds for every later run of the same text, and SQLite
      // prepares it again (under the authorizer) only if the schema moved.
      Statement& statement = CachedStatement(sql);
      statement.BindAll(params);
      run(statement.Query());
    } catch (const ESqlRefused&) {
      throw;
    } catch (const pellor::EDatabaseError& error) {
      if (!guard.denied.empty()) Refuse(guard.denied);
      if (sqlite3_errcode(static_cast<SqliteConnection&>(c).Handle()) == SQLITE_TOOBIG) {
        RefuseLongValue(options_.maxValueBytes);
      }
      if (guard.timedOut) throw EStatementTimedOut(stopped);
      throw;
    }
    return;
  }
  // The session runs as the reader, read-only (SetUpPostgres); only the
  // limit may differ from the last statement's.
  if (limitMs != timeoutMs_) {
    c.Execute("SET statement_timeout = " + std::to_string(limitMs));
    timeoutMs_ = limitMs;
  }
  try {
    Statement& statement = CachedStatement(sql);
    statement.BindAll(params);
    // A result its own LIMIT bounds comes in one message; any other a row
    // at a time, so that the budgets stop it before it is in memory.
    run(limited ? statement.Query() : statement.QueryRowByRow());
  } catch (const EStatementTimedOut&) {
    throw EStatementTimedOut(stopped);
  }
}

SqlGateway::ChosenWrite SqlGateway::ChooseWrite(std::string_view clientSql, std::string_view company) {
  WriteReader reader(clientSql);
  ClientWrite write = reader.Read();
  const TableDef& table = WritableTable(catalogue_, write);
  LeaveFlagToServer(write);
  std::string condition;
  if (!reader.AtEnd()) {
    condition = RewriteCondition(reader.Condition());
    if (condition.empty()) Refuse("WHERE without a condition");
  }
  ChosenWrite chosen;
  chosen.company = std::string(company);
  chosen.change = ChangeByKey(table, write);
  chosen.setValues = std::move(write.setValues);
  const std::string where = condition.empty() ? "" : "(" + condition + ") AND ";
  chosen.recheck = "SELECT FLAG FROM " + table.name + " WHERE " + where + KeyMatch(table);
  // The choice runs before any lock is taken: a slow condition must not
  // hold up the other writers. ApplyWrite checks each row again.
  std::unique_ptr<Cursor> rows = QueryComposed(
      "SELECT " + KeyList(table) + ", FLAG FROM " + table.name + (condition.empty() ? "" : " WHERE (" + condition + ")"),
      {}, company);
  while (rows->Next()) {
    std::vector<pellor::Variant> key;
    for (int i = 0; i + 1 < rows->ColumnCount(); ++i) key.push_back(rows->Value(i));
    chosen.rows.push_back({std::move(key), rows->Value(rows->ColumnCount() - 1)});
  }
  return chosen;
}

int64_t SqlGateway::ApplyWrite(Connection& writer, const ChosenWrite& write) {
  std::unique_ptr<WriteTransaction> own;
  if (!writer.InTransaction()) own = std::make_unique<WriteTransaction>(writer);
  std::unique_ptr<Statement> statement = writer.Prepare(write.change);
  int64_t changed = 0;
  for (const ChosenWrite::Row& row : write.rows) {
    pellor::Variant flag = row.flag;
    // A row changed since it was chosen is changed only if it still meets
    // the condition, at the version it holds now; another writer may move
    // it again meanwhile (PostgreSQL locks rows, not the database), so the
    // attempts are bounded.
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
      int index = 1;
      for (const pellor::Variant& value : write.setValues) statement->Bind(index++, value);
      for (const pellor::Variant& value : row.key) statement->Bind(index++, value);
      statement->Bind(index, flag);
      int64_t n = statement->Execute();
      if (n > 0) {
        changed += n;
        break;
      }
      std::unique_ptr<Cursor> now = QueryComposed(write.recheck, row.key, write.company);
      if (!now->Next()) break;  // gone, or no longer meets the condition
      if (attempt + 1 == kWriteAttempts) {
        throw ETransactionConflict("a row of the statement kept changing under other users' saves; try again");
      }
      flag = now->Value(0);
    }
  }
  if (own) own->Commit();
  return changed;
}

int64_t SqlGateway::ExecuteWrite(Connection& writer, std::string_view clientSql, std::string_view company) {
  return ApplyWrite(writer, ChooseWrite(clientSql, company));
}

}  // namespace suite::db
