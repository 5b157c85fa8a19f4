/*
 * Exercises the counter service against a seeded database, driving it through DispatchCall the way
 * the broker does, mostly via the GETCOUNTER entry whose first argument names the operation. Each
 * test builds a session context, wraps the service made from it in a Variant, and checks answers
 * as Variant row arrays turned into UTF-8 texts by Texts, and failures as "ClassName: message"
 * strings caught by ErrorOf. Side effects are checked through writer_, which sees every company's
 * rows: it counts 26 HRSMF rows, while the service answers 22 for company A. The context is shared
 * with the service, so changing it after creation, as with the client code page, changes how later
 * calls are read and answered. A plain test at the end checks MergeUserDefine on its own, without
 * a database.
 */
#include "suite/workcenter/counter_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../db/db_test_support.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/strutils.h"
#include "platform/xml/xml.h"

namespace suite::testing {
namespace {

using db::testing::kCompanyA;
using db::testing::kCompanyB;
using pellor::Cp936;
using pellor::DispatchCall;
using pellor::VarArgs;
using pellor::Variant;

// Rows of an answer as UTF-8 texts ("NULL" for null), read the way the
// module reads them: element i of the answer is row i, element j of a row
// the j-th listed field.
std::vector<std::vector<std::string>> Texts(const Variant& answer) {
  // Null cells become "NULL" so a null and an empty text stay distinct when whole rows are
  // compared; every other value goes through ClientTextToUtf8, so expected rows can be written as
  // UTF-8 literals.
  std::vector<std::vector<std::string>> rows;
  for (const Variant& row : answer.Elements()) {
    std::vector<std::string> texts;
    for (const Variant& value : row.Elements()) texts.push_back(value.IsNull() ? "NULL" : ClientTextToUtf8(value));
    rows.push_back(std::move(texts));
  }
  return rows;
}

// What an action raised: "ClassName: message", or "nothing".
std::string ErrorOf(const std::function<void()>& action) {
  // Only pellor::Exception is caught, so any other exception escapes and fails the test; a call
  // that raises nothing yields "nothing", so comparing against an expected error also catches
  // calls that wrongly succeed.
  try {
    action();
  } catch (const pellor::Exception& error) {
    return std::string(error.ClassName()) + ": " + error.what();
  }
  return "nothing";
}

// Gives each test a service for company A under the session's user, plus helpers that build the
// argument arrays of GETCOUNTER and its operations.
class CounterTest : public db::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // With the backend skipped or setup already failed there is no database to open, so context_
    // and service_ stay empty; gtest then does not run the body.
    if (IsSkipped() || HasFatalFailure()) return;
    context_ = NewContext(kCompanyA, "KV");
    // Held as a Variant so tests reach the service only through DispatchCall, as the broker does.
    service_ = Variant(CreateCounterService(context_));
  }

  // Each context gets its own writer and gateway; company and user are what the service checks
  // every call's company and user arguments against, as the refusals below show.
  std::shared_ptr<CompanySession> NewContext(const std::string& company, const std::string& user) {
    auto context = std::make_shared<CompanySession>();
    context->writer = Open();
    context->gateway = OpenGateway();
    context->company = company;
    context->userId = user;
    return context;
  }

  // GETCOUNTER as the broker sends it: the context array names the
  // session's company and a database.
  Variant Call(const std::string& operation, std::vector<Variant> arguments,
               const std::string& company = kCompanyA) {
    // The context array carries the company twice, first as company ID and then as database name,
    // the shape the service demands.
    return DispatchCall(service_, "GETCOUNTER",
                        {Variant(operation), Variant::ArrayOf(arguments),
                         Variant::ArrayOf({Variant(company), Variant(company)})});
  }
  Variant Simple(const std::string& sql, const std::string& fields) {
    // Converts the statement to the client's code page with Cp936 and passes the session's own
    // company, so cases differ only in statement and field list.
    return Call("SimpleSql", {Variant(Cp936(sql)), Variant(fields), Variant(kCompanyA), Variant("N")});
  }
  Variant GetUserDefine(const std::string& user, const std::string& program, const std::string& key) {
    return Call("GetUserDefine", {Variant(kCompanyA), Variant(user), Variant(program), Variant(key)});
  }
  Variant SetUserDefine(const std::string& user, const std::string& program, const std::string& path,
                        const Variant& value) {
    return Call("SetUserDefine", {Variant(kCompanyA), Variant(user), Variant(program), Variant(path), value});
  }
  // The text of an element of the option document GetUserDefine answers.
  std::string Option(const std::string& program, const std::string& key, const std::string& xpath) {
    // Reads as the session's user; a missing element gives "<missing>" instead of a crash, so the
    // failed expectation shows what was found.
    Variant answer = GetUserDefine("KV", program, key);
    pellor::XmlDocument document = pellor::XmlDocument::FromText(ClientTextToUtf8(answer));
    pellor::XmlNode node = document.SelectSingleNode(xpath);
    return node ? node.Text() : "<missing>";
  }

  // Shared with service_, so a change made here reaches the service's later calls.
  std::shared_ptr<CompanySession> context_;
  Variant service_;
};

// Every statement the module composes for a server query, with the field
// list it sends, as the seed answers it.
TEST_P(CounterTest, TheModulesStatementsAnswerRowsInFieldListOrder) {
  // Three cases share this statement and differ only in the condition spliced between it and
  // tlTail; with 1=1 both user fields come back, ordered by TL011.
  const std::string tl = " SELECT TL006,TL013,TL012 FROM $$ADMTK ADMTK  LEFT JOIN $$ADMTL ADMTL ON TK001 = TL001 AND "
                         "TL010 = 'Y'  WHERE ";
  const std::string tlTail = " AND TK003 = 'Y' AND TL005 = 'Z01' AND TL003 = 'PEVF07' ORDER BY TL011 ";
  struct Case {
    std::string sql;
    std::string fields;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"SELECT MB002,MB011,MB012,MB013 FROM ADMMB WHERE MB001='PEVF07'", "MB002,MB011,MB012,MB013",
       {{"评价因素建立作业", "Evaluation Factors", "評價因素建立作業", "PEVF07C"}}},
      {"select top 1 MF001,MF003,MF004,MF005,MF006 from $$CMSMF CMSMF where MF001='RMB'",
       "MF001,MF003,MF004,MF005,MF006", {{"RMB", "4", "2", "4", "2"}}},
      {tl + " TL012 <> '' " + tlTail, "TL006,TL013,TL012", {{"UDF51", "HRQ002", "HRSMF.MF004;"}}},
      {tl + " TL012 = '' " + tlTail, "TL006,TL013,TL012", {{"UDF01", "HRQ001", ""}}},
      {tl + " 1=1 " + tlTail, "TL006,TL013,TL012",
       {{"UDF01", "HRQ001", ""}, {"UDF51", "HRQ002", "HRSMF.MF004;"}}},
      {"SELECT MR004,MR005 FROM ADMMR WHERE MR001= 'PEVF07'", "MR004,MR005", {{"MF001", "MF001"}}},
      {"SELECT * FROM ADMMR AS ADMMR  WHERE MR001='PEVF07' and (MR004='MF001' or MR005='MF001')  order by MR011",
       "MR002,MR003,MR004,MR005,MR006,MR007,MR008,MR009,MR010,MR011",
       {{"1", "", "MF001", "MF001", "PEVI08", "MG003", "MG003", "", "", "1"}}},
      {"SELECT NH003 FROM $$ADMNH WHERE NH001 = 'PEVF07'", "NH003",
       {{"<colormanager><head><component name=\"gdHead\" enable=\"Y\"><condition value=\"MF004='1'\" colorx=\"0\" "
         "bkcolor=\"15794160\" msg=\"笔试\"/><condition value=\"MF004='2'\" colorx=\"255\" bkcolor=\"16777215\" "
         "msg=\"面试\"/><condition value=\"MF005&gt;=80\" colorx=\"16711680\" bkcolor=\"13434879\" "
         "msg=\"高标准\"/></component></head></colormanager>"}}},
      {"select NT001,NT002 from WARRANT where UPPER(NT001) like '%HRF07%' order by NT002", "NT002",
       {{"标准格式"}, {"简要格式"}}},
      {" SELECT DISTINCT KeyValues FROM ATTACH WHERE Parent = 'PEVF07' AND CompanyID = 'CSOqrl54'", "KeyValues",
       {{"A08||1"}}},
      {" SELECT MQ001,MQ002,MQ003 \r FROM $$ADMMQ AS ADMMQ   \r WHERE MQ001='PEVF07' AND (MQ002='1' OR "
       "MQ002='****') ",
       "MQ003", {{"1"}}},
      {" SELECT MC001,MC002,MC006 \r FROM $$EFSMC AS EFSMC    \r WHERE MC001='PEVF07' AND (MC002='1' OR "
       "MC002='****') ",
       "MC006", {{"1"}}},
      {" SELECT top  1  MQ003,MQ004 \r FROM  $$ADMMQ  \r WHERE MQ001='PEVF07' AND (MQ002='1' OR MQ002='****') \r"
       " ORDER  BY  MQ002 DESC  ",
       "MQ003,MQ004", {{"1", "20240101"}}},
      {" SELECT top  1  MC006,MC009 \r FROM  $$EFSMC \r WHERE MC001='PEVF07' AND (MC002='1' OR MC002='****') \r"
       " ORDER  BY  MC002 DESC  ",
       "MC006,MC009", {{"1", "20240101"}}},
      {"  SELECT  MR005,MR004,MR007 \r  FROM $$ADMMR \r  WHERE  MR001='PEVF07' AND MR002='1'", "MR005,MR004,MR007",
       {{"MF001", "MF001", "MG003"}}},
      {" SELECT   MF002 FROM  CSOqrl54..HRSMF  HRSMF  WHERE MF001='A02'", "MF002", {{"英语能力"}}},
  };
  // SCOPED_TRACE labels any failure with its statement, so the failing case can be told apart in
  // the table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Texts(Simple(c.sql, c.fields)), c.rows);
  }
  // Both spellings, and a wide statement text.
  Variant answer = Call("SimpleSQL", {Variant(u"SELECT MB002 FROM ADMMB WHERE MB001='PEVF07'"), Variant("MB002"),
                                      Variant(kCompanyA), Variant("N")});
  // The wide statement and the "SimpleSQL" spelling still answer in the client's Cp936 code page,
  // as the comparison with a Cp936 value shows.
  EXPECT_EQ(answer[0][0], Variant(Cp936("评价因素建立作业")));
  // Nothing found is no array at all.
  EXPECT_TRUE(Simple("SELECT MB002 FROM ADMMB WHERE MB001='NOSUCH'", "MB002").IsEmpty());
}

TEST_P(CounterTest, RowsKeepTheDatabasesTypesAndTheClientsCodePage) {
  // An empty field list returns the whole select list in its order, so indexes 0 to 4 are MF001,
  // MF005, UDF01, UDF51 and FLAG; ORDER BY MF001 puts A03 first and A08 second.
  Variant rows = Simple("SELECT MF001,MF005,UDF01,UDF51,FLAG FROM HRSMF WHERE MF004='1' AND MF001 IN ('A03','A08') "
                        "ORDER BY MF001",
                        "");
  // ASSERT stops here so the indexing below never reads past the two rows.
  ASSERT_EQ(rows.Count(), 2);
  // A03's UDF01 is null and arrives as a null Variant, not as an empty text.
  EXPECT_EQ(rows[0][2].Type(), pellor::VarType::kNull);
  EXPECT_EQ(rows[1][1].AsFloat(), 80.0);
  EXPECT_EQ(rows[1][2], Variant(Cp936("生产部")));
  // UDF51 keeps a float type (0.5), and MR011 below keeps an integer type, instead of being sent
  // as text.
  EXPECT_EQ(rows[1][3].Type(), pellor::VarType::kFloat);
  EXPECT_DOUBLE_EQ(rows[1][3].AsFloat(), 0.5);
  Variant order = Simple("SELECT MR011 FROM ADMMR", "MR011");
  EXPECT_EQ(order[0][0].Type(), pellor::VarType::kInteger);

  // A client working in code page 950 sends and reads Big5.
  context_->clientCodePage = pellor::kCodePageBig5;
  // The Big5 bytes are built from UTF-8 through a wide string; the answer must be exactly these
  // bytes, not Cp936.
  const std::string big5Name = pellor::WideToAnsi(pellor::Utf8ToWide("評價因素建立作業"), pellor::kCodePageBig5);
  Variant name = Call("SimpleSql", {Variant("SELECT MB012 FROM ADMMB WHERE MB012='" + big5Name + "'"),
                                    Variant("MB012"), Variant(kCompanyA), Variant("N")});
  EXPECT_EQ(name[0][0], Variant(big5Name));
}

TEST_P(CounterTest, FieldListPicksColumnsByNameOrWholeSelectListByPosition) {
  // List names may carry spaces and a table prefix, and they pick columns in the list's order, not
  // the select's, so MB011 comes first. The next check gets 22 from COUNT(*), company A's share of
  // the 26 HRSMF rows writer_ sees, under names matched only by position.
  EXPECT_EQ(Texts(Simple("SELECT MB002,MB011 FROM ADMMB WHERE MB001='PEVF07'", "MB011, ADMMB.MB002")),
            (std::vector<std::vector<std::string>>{{"Evaluation Factors", "评价因素建立作业"}}));
  // An expression column is named by the list's position.
  EXPECT_EQ(Texts(Simple("SELECT COUNT(*), MAX(MF005) FROM HRSMF", "CNT,TOPSCORE")),
            (std::vector<std::vector<std::string>>{{"22", "80"}}));
  // With an empty list each row is the whole select list, and the two rows come in MB001 order.
  EXPECT_EQ(Texts(Simple("SELECT MB001 FROM ADMMB ORDER BY MB001", "")),
            (std::vector<std::vector<std::string>>{{"PEVF07"}, {"PEVI08"}}));
  // A list name that matches no result column is an error, not a null column; MB099 is absent from
  // a select of MB002 and MB011.
  EXPECT_EQ(ErrorOf([&] { Simple("SELECT MB002,MB011 FROM ADMMB", "MB002,MB099,MB011"); }),
            "EDispatchError: SimpleSql: the result has no column MB099");
}

TEST_P(CounterTest, QueriesSeeOnlyTheSessionsCompanyAndNeverWrite) {
  // Company A's A02 answers its own text. Company B's service, asked the same statement, answers a
  // different one, so the session decides which rows are seen, not the statement.
  EXPECT_EQ(Texts(Simple("SELECT MF002 FROM HRSMF WHERE MF001='A02'", "MF002")),
            (std::vector<std::vector<std::string>>{{"英语能力"}}));
  auto contextB = NewContext(kCompanyB, "WANGQIANG");
  Variant serviceB(CreateCounterService(contextB));
  // Only two arguments are sent, without company or the fourth one; SimpleSql accepts 2 to 4.
  Variant answer = DispatchCall(serviceB, "GETCOUNTER",
                                {Variant("SimpleSql"),
                                 Variant::ArrayOf({Variant("SELECT MF002 FROM HRSMF WHERE MF001='A02'"),
                                                   Variant("MF002")}),
                                 Variant::ArrayOf({Variant(kCompanyB), Variant(kCompanyB)})});
  EXPECT_EQ(Texts(answer), (std::vector<std::vector<std::string>>{{"外贸英语"}}));

  // A company A service called with company B's context is refused before any statement runs.
  EXPECT_EQ(ErrorOf([&] { Call("SimpleSql", {Variant("SELECT MF002 FROM HRSMF"), Variant("MF002")}, kCompanyB); }),
            "EDispatchError: SimpleSql: the company HZ0002 is not the company CSOqrl54 of this session");
  // rfind(prefix, 0) == 0 checks only that the message starts with ESqlRefused and leaves the rest
  // free. A DELETE is refused on its own and also when stacked after a SELECT.
  EXPECT_EQ(ErrorOf([&] { Simple("DELETE FROM HRSMF", ""); }).rfind("ESqlRefused", 0), 0u);
  EXPECT_EQ(ErrorOf([&] { Simple("SELECT MF002 FROM HRSMF; DELETE FROM HRSMF", ""); }).rfind("ESqlRefused", 0), 0u);
  // All 26 rows of both companies remain after the refused statements.
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM HRSMF").AsInteger(), 26);
}

TEST_P(CounterTest, MalformedCallsRaiseClearErrors) {
  // Calls GETCOUNTER directly, bypassing Call, so cases can send argument shapes Call never
  // builds.
  auto counter = [&](VarArgs args) { DispatchCall(service_, "GETCOUNTER", std::move(args)); };
  const Variant context = Variant::ArrayOf({Variant(kCompanyA), Variant(kCompanyA)});
  const Variant sql = Variant::ArrayOf({Variant("SELECT MB001 FROM ADMMB"), Variant("MB001")});
  struct Case {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { counter({Variant("NoSuchThing"), sql, context}); },
       "EDispatchError: GETCOUNTER: unknown operation \"NoSuchThing\""},
      {[&] { counter({Variant("SimpleSql"), Variant("SELECT MB001 FROM ADMMB"), context}); },
       "EDispatchError: SimpleSql: the arguments must be a one-dimensional array"},
      {[&] { counter({Variant("SimpleSql"), Variant::ArrayOf({Variant("SELECT 1")}), context}); },
       "EDispatchError: SimpleSql: takes 2 to 4 arguments, not 1"},
      {[&] { counter({Variant("SimpleSql"), Variant::ArrayOf({Variant(7), Variant("")}), context}); },
       "EDispatchError: SimpleSql: the SQL text must be a text, not Integer"},
      {[&] { counter({Variant("SimpleSql"), sql, Variant(kCompanyA)}); },
       "EDispatchError: GETCOUNTER: the context must be the array (company ID, database name)"},
      {[&] { counter({Variant("SimpleSql"), sql, Variant::ArrayOf({Variant(std::string(kCompanyA).substr(0, 3))})}); },
       "EDispatchError: SimpleSql: the company CSO is not the company CSOqrl54 of this session"},
      {[&] { Call("TransactionSQL", {}); }, "EDispatchError: TransactionSQL: takes 1 to 2 arguments, not 0"},
      {[&] { Call("GetUserDefine", {Variant(kCompanyA), Variant("KV"), Variant("PEVF07")}); },
       "EDispatchError: GetUserDefine: takes 4 arguments, not 3"},
      {[&] { DispatchCall(service_, "GetSysInfo", {Variant(kCompanyB)}); },
       "EDispatchError: GetSysInfo: the company HZ0002 is not the company CSOqrl54 of this session"},
  };
  // Each malformed call must raise exactly its text; a call that succeeds yields "nothing" and
  // fails the comparison.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), c.error);

  // A service without a company to work for answers nobody.
  auto lost = NewContext("", "");
  Variant service(CreateCounterService(lost));
  EXPECT_EQ(ErrorOf([&] { DispatchCall(service, "GetSysInfo", {Variant("")}); }),
            "EDispatchError: GetSysInfo: the service has no company to work for");
}

TEST_P(CounterTest, TransactionSqlChangesOnlyTheCompanysRowsAllOrNothing) {
  // The attachment clean-up after deleting a record, with its empty second
  // argument.
  const std::string remove =
      " DELETE FROM ATTACH  WHERE Parent = 'PEVF07'        AND CompanyID = 'CSOqrl54'        AND KeyValues = 'A08||1' ";
  // The answer counts changed rows, here the one attachment row; an empty second argument is
  // accepted.
  EXPECT_EQ(Call("TransactionSQL", {Variant(remove), Variant("")}), Variant(1));
  // ATTACH is empty afterwards, checked across all companies.
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM ATTACH").AsInteger(), 0);

  // A01 exists in both companies; only the session's changes.
  EXPECT_EQ(Call("TransactionSQL", {Variant(Cp936("UPDATE HRSMF SET MF003 = '已复核' WHERE MF001 = 'A01'"))}),
            Variant(1));
  // Read through writer_ with an explicit company: company A's A01 got the new text, while company
  // B's A01 kept its own, though the statement named no company.
  EXPECT_EQ(writer_->QueryValue("SELECT MF003 FROM HRSMF WHERE COMPANY = ? AND MF001 = 'A01'", {Variant(kCompanyA)}),
            Variant("已复核"));
  EXPECT_EQ(writer_->QueryValue("SELECT MF003 FROM HRSMF WHERE COMPANY = ? AND MF001 = 'A01'", {Variant(kCompanyB)}),
            Variant("贸易公司"));

  // Several statements run in one transaction: a refused one undoes the rest.
  Variant batch = Variant::ArrayOf({Variant("UPDATE HRSMF SET MF005 = 99 WHERE MF001 = 'A02'"),
                                    Variant("DROP TABLE HRSMF")});
  // DROP TABLE is refused, and the UPDATE of A02 before it in the same batch is undone, so MF005
  // still reads 60.
  EXPECT_EQ(ErrorOf([&] { Call("TransactionSQL", {batch}); }).rfind("ESqlRefused", 0), 0u);
  EXPECT_EQ(writer_->QueryValue("SELECT MF005 FROM HRSMF WHERE COMPANY = ? AND MF001 = 'A02'", {Variant(kCompanyA)})
                .AsFloat(),
            60.0);
  batch = Variant::ArrayOf({Variant("UPDATE HRSMF SET MF005 = 99 WHERE MF001 = 'A02'"),
                            Variant("DELETE FROM HRSMF WHERE MF001 = 'A03'")});
  // With both statements allowed, the batch answers 2 and both take effect.
  EXPECT_EQ(Call("TransactionSQL", {batch}), Variant(2));
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM HRSMF WHERE MF005 = 99 OR MF001 = 'A03'").AsInteger(), 1);
}

// The server advances FLAG on every row a client's write changes, so that a
// save of the version read before it is refused; a client's own FLAG counts
// for nothing, and a text longer than its column is refused as the provider
// refuses it.
TEST_P(CounterTest, TransactionSqlAdvancesFlagAndKeepsColumnSizes) {
  // FLAG of company A's row with the given MF001 and MF004='1', read straight from the database.
  auto flag = [&](const char* number) {
    return writer_
        ->QueryValue("SELECT FLAG FROM HRSMF WHERE COMPANY = ? AND MF001 = ? AND MF004 = '1'",
                     {Variant(kCompanyA), Variant(number)})
        .AsInteger();
  };
  // Written through writer_, not the service, so this change does not advance FLAG; A02 starts at
  // 999.
  writer_->Execute("UPDATE HRSMF SET FLAG = 999 WHERE COMPANY = ? AND MF001 = 'A02'", {Variant(kCompanyA)});
  const int64_t before = flag("A01");
  EXPECT_EQ(Call("TransactionSQL", {Variant("UPDATE HRSMF SET MF003 = 'x', FLAG = 500 WHERE MF001 IN ('A01', 'A02')")}),
            Variant(2));
  // A01 advances by one despite the client's FLAG = 500; A02, starting from 999, is expected to
  // read 0, not 1000.
  EXPECT_EQ(flag("A01"), before + 1);
  EXPECT_EQ(flag("A02"), 0);
  // A statement that sets only FLAG still counts as a write: the 7 is ignored and FLAG advances
  // again.
  EXPECT_EQ(Call("TransactionSQL", {Variant("UPDATE HRSMF SET FLAG = 7 WHERE MF001 = 'A01'")}), Variant(1));
  EXPECT_EQ(flag("A01"), before + 2);

  // 21 characters against a 20-character MF002: the whole statement is refused with the shown
  // message, and no row is left with a longer text.
  EXPECT_EQ(ErrorOf([&] {
              Call("TransactionSQL", {Variant("UPDATE HRSMF SET MF002 = '" + std::string(21, 'x') + "' WHERE 1 = 1")});
            }),
            "ESqlRefused: SQL refused: the value of MF002 is longer than 20 characters");
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM HRSMF WHERE LENGTH(MF002) > 20").AsInteger(), 0);
}

TEST_P(CounterTest, QueryUdfDataRunsTheNamedValueQueryWithItsValuesBound) {
  // QueryUDFData takes the value query's name, an empty second argument, the company, "N" and the
  // array of values to bind.
  auto udf = [&](const std::string& name, std::vector<Variant> values) {
    return Call("QueryUDFData",
                {Variant(name), Variant(""), Variant(kCompanyA), Variant("N"), Variant::ArrayOf(values)});
  };
  // HRQ001 takes no values; HRQ002 takes one, and "1" and "2" answer 0.4 and 0.6.
  EXPECT_EQ(Texts(udf("HRQ001", {})), (std::vector<std::vector<std::string>>{{"人力资源部"}}));
  EXPECT_DOUBLE_EQ(udf("HRQ002", {Variant("1")})[0][0].AsFloat(), 0.4);
  EXPECT_DOUBLE_EQ(udf("HRQ002", {Variant("2")})[0][0].AsFloat(), 0.6);
  // A value that looks like SQL is only a value.
  EXPECT_DOUBLE_EQ(udf("HRQ002", {Variant("1' OR '1'='1")})[0][0].AsFloat(), 0.6);
  // An empty name answers an empty Variant rather than raising an error.
  EXPECT_TRUE(udf("", {}).IsEmpty());

  // Values are counted strictly: the empty entry after the last ";" of a
  // related-field list ("HRSMF.MF004;") is no value.
  EXPECT_EQ(ErrorOf([&] { udf("HRQ002", {}); }),
            "EDispatchError: QueryUDFData: the value query HRQ002 takes 1 values, not 0");
  // An empty text still counts as a value: two entries against HRQ002's one slot are refused, and
  // so is one empty entry against HRQ001's zero.
  EXPECT_EQ(ErrorOf([&] { udf("HRQ002", {Variant("1"), Variant("")}); }),
            "EDispatchError: QueryUDFData: the value query HRQ002 takes 1 values, not 2");
  EXPECT_EQ(ErrorOf([&] { udf("HRQ001", {Variant("")}); }),
            "EDispatchError: QueryUDFData: the value query HRQ001 takes 0 values, not 1");
  // An unknown name is an error, unlike the empty name above.
  EXPECT_EQ(ErrorOf([&] { udf("HRQ999", {}); }), "EDispatchError: QueryUDFData: there is no value query named HRQ999");
  // A stored value query is client SQL too: it cannot write.
  writer_->Execute("INSERT INTO ADMTQ (TQ001, TQ003, TQ004, COMPANY) VALUES ('BAD', 'DELETE FROM HRSMF', 0, ?)",
                   {Variant(kCompanyA)});
  // The row inserted directly declares 0 values, so the count check passes and it is the stored
  // DELETE that gets refused; all 26 rows remain.
  EXPECT_EQ(ErrorOf([&] { udf("BAD", {}); }).rfind("ESqlRefused", 0), 0u);
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM HRSMF").AsInteger(), 26);
}

// Under that strict count each seeded user field's related fields, its
// non-empty ";" entries, are exactly what its value query takes.
TEST_P(CounterTest, EverySeededUserFieldSendsItsValueQueryTheValuesItTakes) {
  // Pairs each user field with the value query of the same name and company: TL006 names the
  // field, TL012 holds its related-field list, and TQ004 the number of values the query takes.
  std::unique_ptr<db::Cursor> fields = writer_->Query(
      "SELECT ADMTL.TL006, ADMTL.TL012, ADMTQ.TQ004 FROM ADMTL JOIN ADMTQ ON ADMTQ.TQ001 = ADMTL.TL013 "
      "AND ADMTQ.COMPANY = ADMTL.COMPANY WHERE ADMTL.TL013 <> ''");
  int checked = 0;
  while (fields->Next()) {
    SCOPED_TRACE(fields->Value(0).AsString());
    int related = 0;
    // "HRSMF.MF004;" splits into "HRSMF.MF004" and "", and only the first counts, giving HRQ002's
    // 1; an empty TL012 gives HRQ001's 0.
    for (const std::string& entry : pellor::SplitString(fields->Value(1).AsString(), ";")) {
      if (!pellor::Trim(entry).empty()) ++related;
    }
    EXPECT_EQ(related, fields->Value(2).AsInteger());
    ++checked;
  }
  // The join must find two fields, so the loop cannot pass on an empty result.
  EXPECT_EQ(checked, 2);
}

TEST_P(CounterTest, UserOptionsWrittenByTheOptionsDialogReadBack) {
  // Seeded: the program's own colour option, and number settings for all
  // programs, answered as stored.
  EXPECT_EQ(Option("PEVF07", "InputSettings003", "/InputSettings003/IsColorManage"), "True");
  // Asked under PEVF07, the all-programs text comes back exactly as stored, including the
  // whitespace between elements.
  EXPECT_EQ(ClientTextToUtf8(GetUserDefine("KV", "PEVF07", "NumberFieldsSetting")),
            "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>True</QuantityFieldAutoZero>  "
            "<QuantityFieldThousand>True</QuantityFieldThousand>  <MoneyFieldAutoZero>True</MoneyFieldAutoZero>  "
            "<MoneyFieldThousand>True</MoneyFieldThousand></NumberFieldsSetting>");
  // A key with nothing stored answers an empty text, not an empty document.
  EXPECT_EQ(GetUserDefine("KV", "PEVF07", "InputSettings001"), Variant(""));

  // The dialog writes a general option for all programs; a program reads it.
  EXPECT_EQ(SetUserDefine("KV", kAllPrograms, "InputSettings001/IsFocusPageOne", Variant("False")), Variant(true));
  EXPECT_EQ(Option("PEVF07", "InputSettings001", "/InputSettings001/IsFocusPageOne"), "False");
  // Writing the same path again replaces the value instead of adding a second element.
  SetUserDefine("KV", kAllPrograms, "InputSettings001/IsFocusPageOne", Variant("True"));
  EXPECT_EQ(Option("PEVF07", "InputSettings001", "/InputSettings001/IsFocusPageOne"), "True");

  // The whole number fragment, laid over what is kept.
  const std::string fragment =
      "<NumberFieldsSetting Enabled=\"True\">  <QuantityFieldAutoZero>False</QuantityFieldAutoZero>  "
      "<QuantityFieldThousand>True</QuantityFieldThousand>  <MoneyFieldAutoZero>False</MoneyFieldAutoZero>  "
      "<MoneyFieldThousand>True</MoneyFieldThousand></NumberFieldsSetting>";
  // The "." path takes an XML fragment whose root names the key and merges it over what is stored,
  // as the MergeUserDefine cases at the end show.
  SetUserDefine("KV", kAllPrograms, ".", Variant(fragment));
  EXPECT_EQ(Option("PEVF07", "NumberFieldsSetting", "/NumberFieldsSetting/QuantityFieldAutoZero"), "False");
  EXPECT_EQ(Option("PEVF07", "NumberFieldsSetting", "/NumberFieldsSetting/MoneyFieldThousand"), "True");
  // Still one ADMMU row for the key: the stored row was updated rather than duplicated.
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM ADMMU WHERE MU003 = 'NumberFieldsSetting'").AsInteger(), 1);

  // A program's own option wins over the one for all programs, for that
  // program only; its other options still come from all programs.
  SetUserDefine("KV", kAllPrograms, "InputSettings004/FastInputEnabled", Variant("True"));
  SetUserDefine("KV", kAllPrograms, "InputSettings004/Other", Variant("A"));
  // A boolean false is stored and read back as the text "False".
  SetUserDefine("KV", "PEVF07", "InputSettings004/FastInputEnabled", Variant(false));
  EXPECT_EQ(Option("PEVF07", "InputSettings004", "/InputSettings004/FastInputEnabled"), "False");
  EXPECT_EQ(Option("PEVF07", "InputSettings004", "/InputSettings004/Other"), "A");
  // PEVI08 has no InputSettings004 of its own and reads the all-programs value.
  EXPECT_EQ(Option("PEVI08", "InputSettings004", "/InputSettings004/FastInputEnabled"), "True");

  // Texts travel in the client's code page and are kept as UTF-8.
  SetUserDefine("KV", "PEVF07", "Memo/Text", Variant(Cp936("笔试<面试>")));
  EXPECT_EQ(GetUserDefine("KV", "PEVF07", "Memo"), Variant(Cp936("<Memo><Text>笔试&lt;面试&gt;</Text></Memo>")));
  EXPECT_EQ(writer_->QueryValue("SELECT MU004 FROM ADMMU WHERE MU003 = 'Memo'"),
            Variant("<Memo><Text>笔试&lt;面试&gt;</Text></Memo>"));
  // CREATOR records the session's user.
  EXPECT_EQ(writer_->QueryValue("SELECT CREATOR FROM ADMMU WHERE MU003 = 'Memo'"), Variant("KV"));
}

TEST_P(CounterTest, UserOptionsBelongToTheSessionsUser) {
  struct Case {
    std::function<void()> call;
    std::string error;
  } cases[] = {
      {[&] { GetUserDefine("ZHANGWEI", "PEVF07", "InputSettings003"); },
       "EDispatchError: GetUserDefine: the user ZHANGWEI is not the user KV of this session"},
      {[&] { SetUserDefine("ZHANGWEI", "PEVF07", "InputSettings003/IsColorManage", Variant("False")); },
       "EDispatchError: SetUserDefine: the user ZHANGWEI is not the user KV of this session"},
      {[&] {
         Call("GetUserDefine", {Variant(kCompanyB), Variant("KV"), Variant("PEVF07"), Variant("InputSettings003")});
       },
       "EDispatchError: GetUserDefine: the company HZ0002 is not the company CSOqrl54 of this session"},
      {[&] { SetUserDefine("KV", "PEVF07", "InputSettings001//IsFocusPageOne", Variant("True")); },
       "EDispatchError: SetUserDefine: the key path \"InputSettings001//IsFocusPageOne\" has the step \"\", which "
       "is no element name"},
      {[&] { SetUserDefine("KV", "PEVF07", ".", Variant("<NumberFieldsSetting>")); },
       "EDispatchError: SetUserDefine: the value for \".\" is no XML: "},
      {[&] { SetUserDefine("KV", "PEVF07", "A/B", Variant::ArrayOf({Variant("x")})); },
       "EDispatchError: SetUserDefine: the value must be a single value"},
      {[&] { SetUserDefine("KV", "PEVF07PEVF07PEVF07PEVF07", "A/B", Variant("x")); },
       "EDispatchError: SetUserDefine: the program code \"PEVF07PEVF07PEVF07PEVF07\" is not 1 to 20 characters long"},
  };
  // Only a prefix is compared, because some messages, such as the one for a value that is no XML,
  // continue past the shown text.
  for (const Case& c : cases) {
    const std::string error = ErrorOf(c.call);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
  // None of the refused writes changed the seeded option.
  EXPECT_EQ(Option("PEVF07", "InputSettings003", "/InputSettings003/IsColorManage"), "True");
}

TEST_P(CounterTest, GetSysInfoAnswersTheCompanysParametersAsNameValueColumns) {
  // Read as the broker's LoadSysParams reads it: row i is (0, i) and (1, i).
  auto params = [](const Variant& table) {
    std::map<std::string, Variant> byName;
    for (int row = 0; row <= table.HighBound(2); ++row) byName[table.At(0, row).AsString()] = table.At(1, row);
    return byName;
  };
  Variant table = DispatchCall(service_, "GetSysInfo", {Variant(kCompanyA)});
  ASSERT_EQ(table.Dims(), 2);
  ASSERT_EQ(table.HighBound(1), 1);
  // High bounds of 1 and 13 mean two columns and 14 parameters.
  ASSERT_EQ(table.HighBound(2), 13);
  std::map<std::string, Variant> a = params(table);
  EXPECT_EQ(a["SYS002"], Variant("/"));
  // Names keep their stored case, and the map is case-sensitive, so "sys068" must be looked up in
  // lower case.
  EXPECT_EQ(a["sys068"], Variant("3"));
  EXPECT_EQ(a["QRN002"], Variant(Cp936("青岚精密")));

  // Company B's service answers the same 14 names with its own values.
  auto contextB = NewContext(kCompanyB, "WANGQIANG");
  Variant serviceB(CreateCounterService(contextB));
  std::map<std::string, Variant> b = params(DispatchCall(serviceB, "GetSysInfo", {Variant(kCompanyB)}));
  EXPECT_EQ(b.size(), 14u);
  EXPECT_EQ(b["SYS002"], Variant("-"));
  EXPECT_EQ(b["QRN002"], Variant(Cp936("青岚贸易")));

  // A company with no parameters answers an empty Variant, not an empty table.
  auto empty = NewContext("NOWHERE", "KV");
  Variant serviceNone(CreateCounterService(empty));
  EXPECT_TRUE(DispatchCall(serviceNone, "GetSysInfo", {Variant("NOWHERE")}).IsEmpty());
}

PELLOR_DB_BACKENDS(CounterTest);

// Checks MergeUserDefine without a service: it takes the stored XML, a key path and a value, and
// answers the new stored text.
TEST(MergeUserDefineTest, SetsOneOptionAndKeepsTheOthers) {
  struct Case {
    std::string stored;
    std::string path;
    std::string value;
    std::string expected;
  } cases[] = {
      {"", "K/A", "1", "<K><A>1</A></K>"},
      {"<K><A>1</A><B>2</B></K>", "K/A", "3", "<K><A>3</A><B>2</B></K>"},
      {"<K><A>1</A></K>", "K/X/Y", "v", "<K><A>1</A><X><Y>v</Y></X></K>"},
      {"<K><A>1</A></K>", "K", "v", "<K>v</K>"},
      {"<Other><A>1</A></Other>", "K/A", "2", "<K><A>2</A></K>"},
      {"<K><A>1</A>", "K/A", "2", "<K><A>2</A></K>"},
      {"<K><A>1</A><B>2</B></K>", ".", "<K E=\"True\">  <A>3</A>  <C><D>4</D></C></K>",
       "<K E=\"True\"><A>3</A><B>2</B><C><D>4</D></C></K>"},
      {"<K><A>1</A></K>", ".", "<J><A>3</A></J>", "<J><A>3</A></J>"},
      {"", "K/A", "a&b", "<K><A>a&amp;b</A></K>"},
  };
  // Cases, in order: an empty store builds the path; a set element is replaced and its siblings
  // kept; missing steps are created; the root path replaces its whole content; a store with
  // another root, or one left unclosed, is rebuilt from the path; "." merges a fragment, taking
  // its attributes, dropping whitespace and keeping siblings it does not name, or replaces
  // everything when its root differs; & is escaped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored + " | " + c.path + " | " + c.value);
    EXPECT_EQ(MergeUserDefine(c.stored, c.path, c.value), c.expected);
  }
  // These paths have an empty step, a space, markup, a leading digit, an attribute or an index,
  // none of which is an element name, so each must throw.
  for (const char* path : {"", "/A", "K/", "K/A B", "K/<x>", "K/1A", "K/@E", "K/A[1]"}) {
    EXPECT_THROW(MergeUserDefine("", path, "v"), pellor::EDispatchError) << path;
  }
  // With "." the value must parse as XML, so plain text throws.
  EXPECT_THROW(MergeUserDefine("", ".", "plain text"), pellor::EDispatchError);
}

}  // namespace
}  // namespace suite::testing
