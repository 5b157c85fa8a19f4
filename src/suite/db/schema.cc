/*
 * Reads a schema description written as SQL into a Catalogue, and brings a database up to that
 * catalogue. Catalogue::Parse lexes the whole text once to find the version directive. It then
 * splits the text into statements and gives each one to a Parser, which keeps the meaningful
 * tokens and sets aside the "pellor:" comment directives. ParseTable and ParseColumn build
 * TableDefs and check their keys and stamps, and each index statement is checked against the
 * tables already read. CreateStatementsFor renders tables and then their indexes for a backend,
 * and EnsureSchema compares the version stored in PELLOR_SCHEMA with the catalogue's before it
 * creates tables, adds missing ones or leaves them as they are.
 */
#include "suite/db/schema.h"

#include <algorithm>
#include <optional>

#include "platform/rtl/datetime.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "suite/db/embedded_data.h"
#include "suite/db/sql_lexer.h"

namespace suite::db {

namespace {

constexpr std::string_view kDirective = "pellor:";
constexpr const char* kVersionTable = "PELLOR_SCHEMA";

// The directive of a comment token ("shared", "schema version 1"), or empty.
std::string DirectiveOf(const Token& token) {
  // Only line comments carry directives; a block comment or any other token yields empty, which
  // callers read as no directive.
  if (token.kind != TokenKind::kComment || !token.text.starts_with("--")) return "";
  std::string body = pellor::Trim(token.text.substr(2));
  if (!pellor::StartsText(kDirective, body)) return "";
  // The text is lower-cased after the prefix is cut, so "-- pellor: Schema Version 3" gives
  // "schema version 3" and callers compare against lower-case words.
  return pellor::LowerCase(pellor::Trim(std::string_view(body).substr(kDirective.size())));
}

// Walks the meaningful tokens of one statement.
class Parser {
 public:
  // Trivia never reaches tokens_, so the Take and Expect methods see only meaningful tokens, while
  // directive comments found anywhere in the statement are kept for ParseTable.
  explicit Parser(std::string_view statement) : statement_(statement) {
    for (const Token& token : LexSql(statement)) {
      if (IsTrivia(token)) {
        if (std::string directive = DirectiveOf(token); !directive.empty()) {
          directives_.push_back(directive);
        }
      } else {
        tokens_.push_back(token);
      }
    }
  }

  const std::vector<std::string>& Directives() const { return directives_; }
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  const Token* Peek() const { return AtEnd() ? nullptr : &tokens_[pos_]; }

  // The position moves only on a match, so a failed TakeWord leaves it in place for the next
  // alternative to try.
  bool TakeWord(std::string_view word) {
    if (!AtEnd() && IsWord(tokens_[pos_], word)) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool TakePunct(std::string_view punct) {
    if (!AtEnd() && tokens_[pos_].kind == TokenKind::kPunct && tokens_[pos_].text == punct) {
      ++pos_;
      return true;
    }
    return false;
  }
  // The Expect forms turn a failed Take into an EDatabaseError through Fail, which never returns.
  void ExpectWord(std::string_view word) {
    if (!TakeWord(word)) Fail("expected " + std::string(word));
  }
  void ExpectPunct(std::string_view punct) {
    if (!TakePunct(punct)) Fail("expected \"" + std::string(punct) + "\"");
  }
  std::string Name() {
    if (AtEnd() || tokens_[pos_].kind != TokenKind::kWord) Fail("expected a name");
    return std::string(tokens_[pos_++].text);
  }
  int Integer() {
    if (AtEnd() || tokens_[pos_].kind != TokenKind::kNumber) Fail("expected a number");
    // A number token that TryStrToInt cannot read as an int is refused with its own message, after
    // the kind check has already passed.
    auto value = pellor::TryStrToInt(tokens_[pos_].text);
    if (!value) Fail("expected a whole number");
    ++pos_;
    return *value;
  }
  // A DEFAULT literal: a string, a number or a negative number.
  std::string Literal() {
    // A leading minus arrives as a separate punctuation token and is glued back on, so DEFAULT -1
    // gives "-1", while a minus before a string fails.
    std::string sign;
    if (TakePunct("-")) sign = "-";
    if (AtEnd() || (tokens_[pos_].kind != TokenKind::kString &&
                    tokens_[pos_].kind != TokenKind::kNumber)) {
      Fail("expected a literal after DEFAULT");
    }
    if (!sign.empty() && tokens_[pos_].kind != TokenKind::kNumber) Fail("expected a number");
    return sign + std::string(tokens_[pos_++].text);
  }
  // At least one name is required, because the loop reads a name before it looks for a comma, so
  // "()" fails at ")".
  std::vector<std::string> NameList() {
    ExpectPunct("(");
    std::vector<std::string> names;
    do {
      names.push_back(Name());
    } while (TakePunct(","));
    ExpectPunct(")");
    return names;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    // The message names the token where parsing stopped and quotes up to 60 characters of the
    // statement, starting from its first meaningful token so that leading comments do not fill the
    // excerpt.
    std::string near = AtEnd() ? "the end" : "\"" + std::string(tokens_[pos_].text) + "\"";
    size_t start = tokens_.empty() ? 0 : tokens_[0].offset;
    std::string head = pellor::Trim(statement_.substr(start, 60));
    throw pellor::EDatabaseError("schema description: " + what + " at " + near + " in \"" + head +
                                 "...\"");
  }

 private:
  std::string_view statement_;
  std::vector<Token> tokens_;
  std::vector<std::string> directives_;
  size_t pos_ = 0;
};

// Called after the column's name has been taken. It reads one type and then any number of NOT NULL
// and DEFAULT clauses in any order; a repeated DEFAULT keeps the last literal.
ColumnDef ParseColumn(Parser& parser, std::string name) {
  ColumnDef column;
  column.name = std::move(name);
  if (parser.TakeWord("VARCHAR")) {
    column.type = ColumnType::kVarchar;
    parser.ExpectPunct("(");
    // The size is only checked to be a whole number and is stored as written.
    column.size = parser.Integer();
    parser.ExpectPunct(")");
  } else if (parser.TakeWord("TEXT")) {
    column.type = ColumnType::kText;
  } else if (parser.TakeWord("INTEGER")) {
    column.type = ColumnType::kInteger;
  } else if (parser.TakeWord("DOUBLE")) {
    parser.ExpectWord("PRECISION");
    column.type = ColumnType::kDouble;
  } else {
    parser.Fail("unknown type of column " + column.name);
  }
  while (true) {
    if (parser.TakeWord("NOT")) {
      parser.ExpectWord("NULL");
      column.notNull = true;
    } else if (parser.TakeWord("DEFAULT")) {
      column.defaultSql = parser.Literal();
    } else {
      break;
    }
  }
  return column;
}

TableDef ParseTable(Parser& parser) {
  TableDef table;
  table.name = parser.Name();
  // Directives from anywhere in this statement decide the scope: with both present the later one
  // wins, and with neither the table stays kCompany.
  for (const std::string& directive : parser.Directives()) {
    if (directive == "shared") table.scope = TableScope::kShared;
    if (directive == "private") table.scope = TableScope::kPrivate;
  }
  parser.ExpectPunct("(");
  do {
    if (parser.TakeWord("PRIMARY")) {
      parser.ExpectWord("KEY");
      // A table may have only one PRIMARY KEY clause; apart from that, columns and the key may
      // come in any order.
      if (!table.primaryKey.empty()) parser.Fail("second primary key");
      table.primaryKey = parser.NameList();
    } else {
      std::string name = parser.Name();
      // FindColumn compares without regard to case, so MF001 and mf001 count as the same column.
      if (table.FindColumn(name)) parser.Fail("column " + name + " declared twice");
      table.columns.push_back(ParseColumn(parser, std::move(name)));
    }
  } while (parser.TakePunct(","));
  parser.ExpectPunct(")");
  // Any token after the closing parenthesis is refused rather than ignored.
  if (!parser.AtEnd()) parser.Fail("unexpected text after the table");

  // The checks below look at the finished table, so they cannot point at a token; they throw with
  // the table's name instead of going through Fail.
  auto fail = [&](const std::string& what) {
    throw pellor::EDatabaseError("schema description: table " + table.name + " " + what);
  };
  if (table.primaryKey.empty()) fail("has no primary key");
  for (const std::string& key : table.primaryKey) {
    if (!table.FindColumn(key)) fail("has the unknown key column " + key);
  }
  // Every table must declare all seven stamp columns, whatever its scope.
  for (const std::string& stamp : StampColumns()) {
    if (!table.FindColumn(stamp)) fail("lacks the stamp column " + stamp);
  }
  // primaryKey[0] exists here, because an empty key has already thrown above.
  if (table.scope == TableScope::kCompany && !pellor::SameText(table.primaryKey[0], "COMPANY")) {
    fail("is a company table but its primary key does not begin with COMPANY");
  }
  return table;
}

// Renders one column for CREATE TABLE. For example, a NOT NULL VARCHAR(20) named MF001 becomes
// "MF001 VARCHAR(20) COLLATE "C" NOT NULL" on PostgreSQL and the same text without COLLATE on
// SQLite.
std::string ColumnSql(const ColumnDef& column, Backend backend) {
  // PostgreSQL sorts and compares texts by the database's collation unless
  // told otherwise; "C" is byte order, which is what SQLite does.
  const char* collate = backend == Backend::kPostgres ? " COLLATE \"C\"" : "";
  std::string sql = column.name + " ";
  switch (column.type) {
    case ColumnType::kVarchar:
      sql += "VARCHAR(" + std::to_string(column.size) + ")" + collate;
      break;
    case ColumnType::kText:
      sql += std::string("TEXT") + collate;
      break;
    case ColumnType::kInteger:
      sql += "INTEGER";
      break;
    case ColumnType::kDouble:
      sql += "DOUBLE PRECISION";
      break;
  }
  if (column.notNull) sql += " NOT NULL";
  // defaultSql is appended exactly as it was parsed, so a string literal keeps its quotes.
  if (!column.defaultSql.empty()) sql += " DEFAULT " + column.defaultSql;
  return sql;
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  // The names "COMPANY" and "MF001" give "COMPANY, MF001".
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

bool TableExists(Connection& connection, const char* table) {
  // SQLite matches the name without regard to case; PostgreSQL keeps unquoted identifiers in lower
  // case, so there the name is lowered and looked up in the current schema only.
  if (connection.GetBackend() == Backend::kSqlite) {
    return connection
               .QueryValue("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? "
                           "COLLATE NOCASE",
                           {table})
               .AsInteger() > 0;
  }
  return connection
             .QueryValue("SELECT count(*) FROM information_schema.tables "
                         "WHERE table_schema = current_schema() AND table_name = lower(?)",
                         {table})
             .AsInteger() > 0;
}

// Notes that the database now holds `catalogue`'s version, and since when
// (SV002 the 17-digit time, CREATE_DATE its day).
void RecordVersion(Connection& writer, const Catalogue& catalogue) {
  // Each recorded version is inserted as a new row rather than updated in place, which is why
  // readers take max(SV001).
  const std::string now = pellor::DateTimeToStr17(pellor::Now());
  writer.Execute(std::string("INSERT INTO ") + kVersionTable +
                     " (SV001, SV002, CREATOR, CREATE_DATE, FLAG) VALUES (?, ?, 'SYSTEM', ?, 1)",
                 {catalogue.Version(), now, now.substr(0, 8)});
}

}  // namespace

const std::vector<std::string>& StampColumns() {
  static const std::vector<std::string> kStamps = {"COMPANY",  "CREATOR",   "USR_GROUP", "CREATE_DATE",
                                                   "MODIFIER", "MODI_DATE", "FLAG"};
  return kStamps;
}

// An exact match is tried before a case-blind one. In a parsed table both passes find the same
// column, because ParseTable uses this lookup to reject names that differ only in case.
const ColumnDef* TableDef::FindColumn(std::string_view column) const {
  // The server's own texts name columns as the schema spells them.
  for (const ColumnDef& def : columns) {
    if (def.name == column) return &def;
  }
  for (const ColumnDef& def : columns) {
    if (pellor::SameText(def.name, column)) return &def;
  }
  return nullptr;
}

// The whole text is lexed first for the version directive, so the directive may stand anywhere,
// even after the tables, and a later one overrides an earlier one. A version of 0 after this pass
// means no directive was found.
Catalogue Catalogue::Parse(std::string_view schemaSql) {
  Catalogue catalogue;
  for (const Token& token : LexSql(schemaSql)) {
    std::string directive = DirectiveOf(token);
    if (directive.starts_with("schema version")) {
      // substr(14) skips "schema version", so "schema version 3" yields 3; anything that is not a
      // positive int after it throws.
      auto version = pellor::TryStrToInt(pellor::Trim(directive.substr(14)));
      if (!version || *version <= 0) {
        throw pellor::EDatabaseError("schema description: bad version directive \"" +
                                     std::string(token.text) + "\"");
      }
      catalogue.version_ = *version;
    }
  }
  if (catalogue.version_ == 0) {
    throw pellor::EDatabaseError("schema description: no \"pellor: schema version\" directive");
  }
  for (const std::string& statement : SplitStatements(schemaSql)) {
    Parser parser(statement);
    // Every statement must begin with CREATE; anything that is not CREATE TABLE is read as CREATE
    // [UNIQUE] INDEX name ON table (columns).
    parser.ExpectWord("CREATE");
    if (parser.TakeWord("TABLE")) {
      TableDef table = ParseTable(parser);
      if (catalogue.FindTable(table.name)) parser.Fail("table " + table.name + " declared twice");
      catalogue.tables_.push_back(std::move(table));
      continue;
    }
    IndexDef index;
    index.unique = parser.TakeWord("UNIQUE");
    parser.ExpectWord("INDEX");
    index.name = parser.Name();
    parser.ExpectWord("ON");
    index.table = parser.Name();
    index.columns = parser.NameList();
    if (!parser.AtEnd()) parser.Fail("unexpected text after the index");
    // An index must come after the CREATE TABLE of its table, because it is checked only against
    // the tables read so far.
    const TableDef* table = catalogue.FindTable(index.table);
    if (!table) parser.Fail("index on the unknown table " + index.table);
    for (const std::string& column : index.columns) {
      if (!table->FindColumn(column)) parser.Fail("index on the unknown column " + column);
    }
    catalogue.indexes_.push_back(std::move(index));
  }
  // The version table must be part of the description itself, since EnsureSchema creates it from
  // here and RecordVersion writes into it.
  if (!catalogue.FindTable(kVersionTable)) {
    throw pellor::EDatabaseError(std::string("schema description: no table ") + kVersionTable);
  }
  return catalogue;
}

const Catalogue& Catalogue::Builtin() {
  // Parsed once, on first use. A function-local static is initialised only once even with
  // concurrent callers, and if Parse throws, the next call tries again.
  static const Catalogue catalogue = Parse(BuiltinSchemaSql());
  return catalogue;
}

const TableDef* Catalogue::FindTable(std::string_view name) const {
  for (const TableDef& table : tables_) {
    if (pellor::SameText(table.name, name)) return &table;
  }
  return nullptr;
}

std::string Catalogue::CanonicalColumnName(std::string_view name) const {
  // Tables are searched in declaration order, so a name that several tables share takes the first
  // table's spelling.
  for (const TableDef& table : tables_) {
    if (const ColumnDef* column = table.FindColumn(name)) return column->name;
  }
  return std::string(name);
}

std::vector<std::string> Catalogue::CreateStatements(Backend backend) const {
  return CreateStatementsFor(backend, [](const std::string&) { return true; });
}

std::vector<std::string> Catalogue::CreateStatementsFor(
    Backend backend, const std::function<bool(const std::string& table)>& wanted) const {
  std::vector<std::string> statements;
  // Holds the names of the tables rendered here, so indexes are emitted only for them; an index
  // whose table was filtered out, such as one that already exists during an upgrade, is left out.
  std::vector<std::string> created;
  for (const TableDef& table : tables_) {
    if (!wanted(table.name)) continue;
    created.push_back(table.name);
    std::string sql = "CREATE TABLE " + table.name + " (\n";
    for (const ColumnDef& column : table.columns) sql += "  " + ColumnSql(column, backend) + ",\n";
    sql += "  PRIMARY KEY (" + Join(table.primaryKey) + ")\n)";
    statements.push_back(std::move(sql));
  }
  // All CREATE TABLE statements come before any CREATE INDEX, so executing them in order finds
  // each index's table already there.
  for (const IndexDef& index : indexes_) {
    if (std::none_of(created.begin(), created.end(),
                     [&](const std::string& name) { return pellor::SameText(name, index.table); })) {
      continue;
    }
    statements.push_back(std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " +
                         index.name + " ON " + index.table + " (" + Join(index.columns) + ")");
  }
  return statements;
}

std::optional<int> StoredSchemaVersion(Connection& connection) {
  // A missing version table yields nothing rather than 0, so callers can tell a database without
  // this schema from one that records a version.
  if (!TableExists(connection, kVersionTable)) return std::nullopt;
  return connection.QueryValue(std::string("SELECT max(SV001) FROM ") + kVersionTable).AsInteger();
}

SchemaState EnsureSchema(Connection& writer, const Catalogue& catalogue, std::string_view seedSql) {
  // Every connection of a running site passes here; the check alone takes
  // no write lock, so a new client never waits behind another's save.
  if (StoredSchemaVersion(writer) == catalogue.Version()) return SchemaState::kReused;
  // Everything after this runs in one transaction; any throw leaves before Commit, so the version
  // row is never committed apart from its tables and seed rows.
  WriteTransaction transaction(writer);
  if (writer.GetBackend() == Backend::kPostgres) {
    // Two servers starting together on a new database: the second waits
    // here and then finds the tables. (SQLite's BEGIN IMMEDIATE does the
    // same.)
    writer.QueryValue("SELECT pg_advisory_xact_lock(7305190)");
  }
  // The check is repeated under the lock, because another server may have created or upgraded the
  // tables between the unlocked check and now.
  if (TableExists(writer, kVersionTable)) {
    int version = writer.QueryValue(std::string("SELECT max(SV001) FROM ") + kVersionTable).AsInteger();
    // A newer database is refused rather than used with a catalogue that lacks its tables.
    if (version > catalogue.Version()) {
      throw pellor::EDatabaseError("the database holds schema version " + std::to_string(version) +
                                   " but this server knows only version " +
                                   std::to_string(catalogue.Version()) + " (a newer server made it)");
    }
    if (version == catalogue.Version()) {
      transaction.Commit();
      return SchemaState::kReused;
    }
    // Versions so far only add tables: an older database gets the missing
    // ones, empty, and keeps every row it has. Seed rows are not added; a
    // site's data is its own.
    for (const std::string& statement : catalogue.CreateStatementsFor(writer.GetBackend(), [&](const std::string& table) {
           // This runs while the statements are built, inside the transaction, so only tables
           // absent from this database are created, together with their indexes.
           return !TableExists(writer, table.c_str());
         })) {
      writer.Execute(statement);
    }
    RecordVersion(writer, catalogue);
    transaction.Commit();
    return SchemaState::kUpgraded;
  }
  for (const std::string& statement : catalogue.CreateStatements(writer.GetBackend())) {
    writer.Execute(statement);
  }
  // Seed statements run only after all tables and indexes exist; a failing one is rethrown with
  // its first 80 characters so that the message shows which statement failed.
  for (const std::string& statement : SplitStatements(seedSql)) {
    try {
      writer.Execute(statement);
    } catch (const pellor::EDatabaseError& error) {
      std::string head = pellor::Trim(std::string_view(statement).substr(0, 80));
      throw pellor::EDatabaseError(std::string("seed data: ") + error.what() + " in \"" + head +
                                   "...\"");
    }
  }
  RecordVersion(writer, catalogue);
  transaction.Commit();
  return SchemaState::kCreated;
}

SchemaState EnsureSchema(Connection& writer) {
  return EnsureSchema(writer, Catalogue::Builtin(), BuiltinSeedSql());
}

}  // namespace suite::db
