#include <gtest/gtest.h>

#include "db_test_support.h"
#include "platform/rtl/errors.h"
#include "suite/db/embedded_data.h"
#include "suite/db/schema.h"

namespace suite::db::testing {
namespace {

using SchemaTest = DbTest;

int64_t CountRows(Connection& connection, const std::string& table) {
  return connection.QueryValue("SELECT count(*) FROM " + table).AsInt64();
}

TEST_P(SchemaTest, FirstStartCreatesAndSeedsLaterStartsReuse) {
  // Seeded by SetUp: a believable company and a second one.
  EXPECT_EQ(CountRows(*writer_, "HRSMF"), 26);
  EXPECT_GE(writer_->QueryValue("SELECT count(*) FROM HRSMF WHERE COMPANY = ? AND MF004 = '2'",
                                {kCompanyA})
                .AsInt64(),
            10);
  EXPECT_EQ(writer_->QueryValue("SELECT MG003 FROM ADMMG WHERE MG001 = 'E' AND MG002 = '000002'")
                .AsString(),
            "[%s]资料已存在，不可重复!");
  writer_->Execute("UPDATE HRSMF SET MF003 = 'kept' WHERE COMPANY = ? AND MF001 = 'A01'", {kCompanyA});

  // A second start on the same database: nothing is created or seeded again.
  std::unique_ptr<Connection> again = Open();
  EXPECT_EQ(EnsureSchema(*again), SchemaState::kReused);
  EXPECT_EQ(CountRows(*again, "HRSMF"), 26);
  EXPECT_EQ(CountRows(*again, "PELLOR_SCHEMA"), 1);
  EXPECT_EQ(again->QueryValue("SELECT MF003 FROM HRSMF WHERE COMPANY = ? AND MF001 = 'A01'", {kCompanyA})
                .AsString(),
            "kept");
  if (GetParam() == Backend::kSqlite) {
    EXPECT_EQ(again->QueryValue("PRAGMA journal_mode").AsString(), "wal");
  }
}

TEST_P(SchemaTest, ADatabaseOfAnotherVersionIsRefused) {
  writer_->Execute("UPDATE PELLOR_SCHEMA SET SV001 = 99");
  try {
    EnsureSchema(*Open());
    FAIL() << "a version 99 database was accepted";
  } catch (const pellor::EDatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("schema version 99"), std::string::npos) << error.what();
  }
}

// A site may run several databases: what a connection reports names its own.
TEST_P(SchemaTest, ConnectionsNameTheirDatabase) {
  const std::string location = writer_->Location();
  EXPECT_EQ(Open()->Location(), location);
  if (GetParam() != Backend::kSqlite) return;
  ASSERT_EQ(location.rfind("SQLite file ", 0), 0u) << location;
  try {
    writer_->Execute("SELECT NOSUCH FROM HRSMF");
    FAIL() << "an unknown column was accepted";
  } catch (const pellor::EDatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("(database file " + location.substr(12) + ")"), std::string::npos)
        << error.what();
  }
}

// A statement run again and again (PostgreSQL prepares it on the server
// under a name from its second run) keeps answering across transactions,
// rolled-back ones included, and a statement let go inside a failed
// transaction does not disturb the connection afterwards.
TEST_P(SchemaTest, StatementsRunAgainAcrossTransactionsAndFailures) {
  std::unique_ptr<Statement> count = writer_->Prepare("SELECT count(*) FROM HRSMF WHERE COMPANY = ?");
  auto run = [&] {
    count->BindAll({pellor::Variant("CSOqrl54")});
    auto cursor = count->Query();
    return cursor->Next() ? cursor->Value(0).AsInt64() : -1;
  };
  const int64_t rows = run();
  ASSERT_GT(rows, 0);
  {
    WriteTransaction transaction(*writer_);
    EXPECT_EQ(run(), rows);
    writer_->Execute("DELETE FROM HRSMF WHERE COMPANY = ?", {pellor::Variant("CSOqrl54")});
    EXPECT_EQ(run(), 0);
  }  // rolled back
  EXPECT_EQ(run(), rows);
  {
    WriteTransaction transaction(*writer_);
    std::unique_ptr<Statement> other = writer_->Prepare("SELECT count(*) FROM ADMMB WHERE MB001 = ?");
    for (int i = 0; i < 3; ++i) {
      other->BindAll({pellor::Variant("PEVF07")});
      other->Query();
    }
    EXPECT_THROW(writer_->Execute("SELECT NOSUCH FROM HRSMF"), pellor::EDatabaseError);
    other.reset();  // let go while the transaction may have failed
  }
  EXPECT_EQ(run(), rows);
  std::unique_ptr<Statement> again = writer_->Prepare("SELECT count(*) FROM ADMMB WHERE MB001 = ?");
  for (int i = 0; i < 3; ++i) {
    again->BindAll({pellor::Variant("PEVF07")});
    auto cursor = again->Query();
    ASSERT_TRUE(cursor->Next());
    EXPECT_EQ(cursor->Value(0).AsInt64(), 1);
  }
}

// A write transaction begun together with its first query (one round trip
// to PostgreSQL) is a transaction like any other, whether the query runs
// unnamed or prepared: it rolls back, it commits, and a first query that
// fails leaves the connection usable.
TEST_P(SchemaTest, ATransactionBegunWithItsFirstQueryActsAsOne) {
  const pellor::Variant company("CSOqrl54");
  auto count = [&] { return writer_->QueryValue("SELECT count(*) FROM HRSMF WHERE COMPANY = ?", {company}).AsInt64(); };
  const int64_t rows = count();
  ASSERT_GT(rows, 0);
  for (int run = 0; run < 3; ++run) {  // unnamed first, then by its name
    WriteTransaction transaction(*writer_, WriteTransaction::kBegunByCaller);
    std::unique_ptr<Statement> first = writer_->Prepare("SELECT count(*) FROM HRSMF WHERE COMPANY = ?");
    first->BindAll({company});
    std::unique_ptr<Cursor> cursor = std::move(writer_->BeginWriteWithAll({{first.get(), {}}}).front());
    ASSERT_TRUE(cursor->Next()) << run;
    EXPECT_EQ(cursor->Value(0).AsInt64(), rows) << run;
    EXPECT_TRUE(writer_->InTransaction()) << run;
    writer_->Execute("DELETE FROM HRSMF WHERE COMPANY = ? AND MF001 = 'A01'", {company});
    if (run == 2) transaction.Commit();
  }  // the first two roll back
  EXPECT_EQ(count(), rows - 1);
  EXPECT_FALSE(writer_->InTransaction());
  EXPECT_THROW(
      {
        WriteTransaction transaction(*writer_, WriteTransaction::kBegunByCaller);
        std::unique_ptr<Statement> failing = writer_->Prepare("SELECT NOSUCH FROM HRSMF");
        writer_->BeginWriteWithAll({{failing.get(), {}}});
      },
      pellor::EDatabaseError);
  EXPECT_FALSE(writer_->InTransaction());
  EXPECT_EQ(count(), rows - 1);
}

// A run of statements begun with the transaction (one round trip to
// PostgreSQL per few hundred) runs each with its own values, in order, and
// answers each one's rows; more than one round trip's worth lands whole.
// A statement that fails raises its error, nothing after it runs, and the
// rollback takes back what ran before it.
TEST_P(SchemaTest, AStatementRunBegunWithTheTransactionActsAsOne) {
  const pellor::Variant company("BATCH01");
  auto count = [&] { return writer_->QueryValue("SELECT count(*) FROM HRSMF WHERE COMPANY = ?", {company}).AsInt64(); };
  std::unique_ptr<Statement> insert =
      writer_->Prepare("INSERT INTO HRSMF (COMPANY, MF001, MF002, MF004) VALUES (?, ?, ?, '1')");
  std::unique_ptr<Statement> counter = writer_->Prepare("SELECT count(*) FROM HRSMF WHERE COMPANY = ?");
  auto key = [](int n) { return pellor::Variant("K" + std::to_string(n)); };
  {
    std::vector<Connection::BatchEntry> entries{{counter.get(), {company}}};
    for (int n = 0; n < 600; ++n)
      entries.push_back({insert.get(), {company, key(n), pellor::Variant("因素" + std::to_string(n))}});
    entries.push_back({counter.get(), {company}});
    WriteTransaction transaction(*writer_, WriteTransaction::kBegunByCaller);
    std::vector<std::unique_ptr<Cursor>> rows = writer_->BeginWriteWithAll(entries);
    ASSERT_EQ(rows.size(), entries.size());
    ASSERT_TRUE(rows.front()->Next());
    EXPECT_EQ(rows.front()->Value(0).AsInt64(), 0);
    EXPECT_FALSE(rows[1]->Next());  // an INSERT answers no rows
    ASSERT_TRUE(rows.back()->Next());
    EXPECT_EQ(rows.back()->Value(0).AsInt64(), 600);
    transaction.Commit();
  }
  EXPECT_EQ(count(), 600);
  EXPECT_EQ(writer_->QueryValue("SELECT MF002 FROM HRSMF WHERE COMPANY = ? AND MF001 = 'K599'", {company}).AsString(),
            "因素599");

  // K5 is taken: the run stops there, and the rows before it go back.
  for (int failingAt : {0, 3, 300}) {
    std::vector<Connection::BatchEntry> entries;
    for (int n = 0; n < 400; ++n) {
      entries.push_back({insert.get(), {company, n == failingAt ? key(5) : key(1000 + n), pellor::Variant("x")}});
    }
    {
      WriteTransaction transaction(*writer_, WriteTransaction::kBegunByCaller);
      EXPECT_THROW(writer_->BeginWriteWithAll(entries), pellor::EDatabaseError) << failingAt;
    }
    EXPECT_FALSE(writer_->InTransaction()) << failingAt;
    EXPECT_EQ(count(), 600) << failingAt;
  }
  // The connection works on, and a run of nothing is a transaction still.
  WriteTransaction transaction(*writer_, WriteTransaction::kBegunByCaller);
  EXPECT_TRUE(writer_->BeginWriteWithAll({}).empty());
  EXPECT_TRUE(writer_->InTransaction());
  writer_->Execute("DELETE FROM HRSMF WHERE COMPANY = ?", {company});
  transaction.Commit();
  EXPECT_EQ(count(), 0);
}

// PostgreSQL keeps the statements it prepared by text for the whole
// connection: a text prepared through one Statement runs by its name through
// the next, and texts beyond those kept are forgotten (closed once no
// transaction is open) without disturbing the ones that come back.
TEST_P(SchemaTest, TextsRepeatAcrossStatementsAndBeyondThoseKept) {
  auto count = [&](const std::string& sql, const char* company) {
    std::unique_ptr<Statement> statement = writer_->Prepare(sql);
    statement->BindAll({pellor::Variant(company)});
    auto cursor = statement->Query();
    return cursor->Next() ? cursor->Value(0).AsInt64() : -1;
  };
  const std::string first = "SELECT count(*) FROM HRSMF WHERE COMPANY = ?";
  const int64_t rowsA = count(first, "CSOqrl54");
  const int64_t rowsB = count(first, "HZ0002");
  ASSERT_GT(rowsA, rowsB);
  EXPECT_EQ(count(first, "CSOqrl54"), rowsA);
  {
    WriteTransaction transaction(*writer_);
    for (int i = 0; i < 100; ++i) {
      const std::string sql = first + " AND " + std::to_string(i) + " = " + std::to_string(i);
      EXPECT_EQ(count(sql, "HZ0002"), rowsB) << sql;
      EXPECT_EQ(count(sql, "HZ0002"), rowsB) << sql;
    }
    transaction.Commit();
  }
  EXPECT_EQ(count(first, "CSOqrl54"), rowsA);
  EXPECT_EQ(count(first, "HZ0002"), rowsB);
  EXPECT_EQ(count(first, "HZ0002"), rowsB);
}

// A connection may keep the statements of its convenience calls; a text
// queried again while a cursor of it is still being read must not disturb
// that cursor.
TEST_P(SchemaTest, ATextQueriedWhileItsCursorIsReadLeavesThatCursorAlone) {
  const std::string sql = "SELECT MF001 FROM HRSMF WHERE COMPANY = ? ORDER BY MF001, MF004";
  std::unique_ptr<Cursor> outer = writer_->Query(sql, {pellor::Variant("CSOqrl54")});
  int64_t outerRows = 0;
  while (outer->Next()) {
    ++outerRows;
    std::unique_ptr<Cursor> inner = writer_->Query(sql, {pellor::Variant("HZ0002")});
    int64_t innerRows = 0;
    while (inner->Next()) ++innerRows;
    EXPECT_EQ(innerRows, CountRows(*writer_, "HRSMF WHERE COMPANY = 'HZ0002'"));
  }
  EXPECT_EQ(outerRows, CountRows(*writer_, "HRSMF WHERE COMPANY = 'CSOqrl54'"));
  EXPECT_GT(outerRows, 1);
}

TEST_P(SchemaTest, AnOlderDatabaseGetsTheTablesItLacksAndKeepsItsRows) {
  writer_->Execute("DROP TABLE CMSMV");
  writer_->Execute("UPDATE HRSMF SET MF003 = 'kept' WHERE COMPANY = ? AND MF001 = 'A01'", {kCompanyA});
  writer_->Execute("UPDATE PELLOR_SCHEMA SET SV001 = ?", {Catalogue::Builtin().Version() - 1});

  std::unique_ptr<Connection> again = Open();
  EXPECT_EQ(EnsureSchema(*again), SchemaState::kUpgraded);
  EXPECT_EQ(CountRows(*again, "CMSMV"), 0);  // created, but seed rows are not the site's data
  EXPECT_EQ(again->QueryValue("SELECT MF003 FROM HRSMF WHERE COMPANY = ? AND MF001 = 'A01'", {kCompanyA})
                .AsString(),
            "kept");
  EXPECT_EQ(EnsureSchema(*again), SchemaState::kReused);
}

TEST_P(SchemaTest, AFailingSeedLeavesNoHalfMadeDatabase) {
  std::unique_ptr<Connection> fresh = NewDatabase();
  EXPECT_THROW(EnsureSchema(*fresh, Catalogue::Builtin(),
                            "INSERT INTO HRSMF (MF001, MF004, COMPANY) VALUES ('X1', '1', 'C1');\n"
                            "INSERT INTO NO_SUCH_TABLE VALUES (1);"),
               pellor::EDatabaseError);
  // Nothing of the first try is left, so the next start begins afresh.
  EXPECT_EQ(EnsureSchema(*fresh), SchemaState::kCreated);
  EXPECT_EQ(CountRows(*fresh, "HRSMF"), 26);
}

PELLOR_DB_BACKENDS(SchemaTest);

TEST(CatalogueTest, EvaluationFactorTableIsDeclaredAsTheProgramSeesIt) {
  const TableDef* table = Catalogue::Builtin().FindTable("hrsmf");
  ASSERT_NE(table, nullptr);
  std::vector<std::string> names;
  for (const ColumnDef& column : table->columns) names.push_back(column.name);
  std::vector<std::string> expected = {"MF001", "MF002", "MF004", "MF005", "MF006", "MF003", "COMPANY",
                                       "CREATOR", "USR_GROUP", "CREATE_DATE", "MODIFIER", "MODI_DATE",
                                       "FLAG"};
  for (auto [first, last] : {std::pair{1, 6}, {51, 56}, {7, 12}, {57, 62}}) {
    for (int i = first; i <= last; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "UDF%02d", i);
      expected.push_back(name);
    }
  }
  EXPECT_EQ(names, expected);
  EXPECT_EQ(table->primaryKey, (std::vector<std::string>{"COMPANY", "MF001", "MF004"}));
  EXPECT_EQ(table->FindColumn("mf002")->size, 20);
  EXPECT_EQ(table->FindColumn("MF005")->type, ColumnType::kDouble);
  EXPECT_EQ(Catalogue::Builtin().FindTable("ADMMB")->scope, TableScope::kShared);
  EXPECT_EQ(Catalogue::Builtin().FindTable("PELLOR_SCHEMA")->scope, TableScope::kPrivate);
  EXPECT_EQ(Catalogue::Builtin().CanonicalColumnName("keyvalues"), "KeyValues");
}

TEST(CatalogueTest, RefusesDescriptionsThatBreakItsRules) {
  const std::string stamps =
      "COMPANY VARCHAR(10) NOT NULL, CREATOR VARCHAR(10), USR_GROUP VARCHAR(10), "
      "CREATE_DATE VARCHAR(17), MODIFIER VARCHAR(10), MODI_DATE VARCHAR(17), FLAG DOUBLE PRECISION";
  const std::string version = "-- pellor: schema version 3\n";
  const std::string versionTable =
      "-- pellor: private\nCREATE TABLE PELLOR_SCHEMA (SV001 INTEGER, " + stamps + ", PRIMARY KEY (SV001));\n";
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {versionTable, "no \"pellor: schema version\""},
      {version + versionTable + "CREATE TABLE T1 (A INTEGER, " + stamps + ");", "T1 has no primary key"},
      {version + versionTable + "CREATE TABLE T1 (A INTEGER, PRIMARY KEY (A));", "lacks the stamp column COMPANY"},
      {version + versionTable + "CREATE TABLE T1 (A INTEGER, " + stamps + ", PRIMARY KEY (A));",
       "primary key does not begin with COMPANY"},
      {version + versionTable + "CREATE TABLE T1 (A BLOB, " + stamps + ", PRIMARY KEY (COMPANY));",
       "unknown type of column A"},
      {version + versionTable + "CREATE INDEX I1 ON T9 (A);", "unknown table T9"},
      {version + "CREATE TABLE T1 (" + stamps + ", PRIMARY KEY (COMPANY));", "no table PELLOR_SCHEMA"},
  };
  for (const Case& c : cases) {
    try {
      Catalogue::Parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const pellor::EDatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos)
          << "expected \"" << c.error << "\", got: " << error.what();
    }
  }
  Catalogue ok = Catalogue::Parse(version + versionTable + "CREATE TABLE T1 (A INTEGER, " + stamps +
                                  ", PRIMARY KEY (COMPANY, A));");
  EXPECT_EQ(ok.Version(), 3);
  EXPECT_EQ(ok.FindTable("T1")->scope, TableScope::kCompany);
}

}  // namespace
}  // namespace suite::db::testing
