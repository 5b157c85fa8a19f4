/*
 * Tests the application server through its dispatch interface, once for each database backend the
 * file's last line instantiates. Each test gets a server from NewServer for a user and company,
 * then drives it in one of two ways: raw DispatchCall of named methods and provider calls, or a
 * Client data module whose TClientDataSet reaches the server over a TLocalConnection. Results are
 * checked in the answers and also in the stored HRSMF rows, read through the fixture's writer_ so
 * the server's own filtering plays no part. The server keeps session state between calls
 * (connection, data request, rights read, prepared statements), so within one test the order of
 * calls matters.
 */
#include "suite/appserver/app_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "server_test_support.h"
#include "platform/db/client_dataset.h"
#include "platform/db/memory_provider.h"
#include "platform/dispatch/class_factory.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "platform/rtl/registry.h"

namespace suite::testing {
namespace {

using pellor::TClientDataSet;
using pellor::TComponent;
using pellor::TLocalConnection;

// A client's data module: a connection to the server and "cdsMain" on
// "pvdMain", which has asked for every row (unless `queried` is false) as a
// program does when its user queries.
struct Client {
  // Root component for the connection and dataset created in the constructor; Client never deletes
  // those two raw pointers itself. Declared before them so it exists when the constructor body
  // runs.
  std::unique_ptr<TComponent> owner = TComponent::CreateUnowned<TComponent>();
  TLocalConnection* connection;
  TClientDataSet* cds;

  // The connection must have its server before the dataset is pointed at it, because DataRequest
  // on the last line already travels through the connection to the server. The request with no
  // condition and no order is what later openings read as "every row of the company".
  explicit Client(const Variant& server, bool queried = true) {
    connection = TComponent::Create<TLocalConnection>(owner.get());
    connection->SetAppServer(server);
    cds = TComponent::Create<TClientDataSet>(owner.get());
    cds->SetName("cdsMain");
    cds->SetProviderName("pvdMain");
    cds->SetRemoteServer(connection);
    if (queried) cds->DataRequest(Variant::ArrayOf({Variant(""), Variant("")}));
  }
  // Reads the field of the current record, so the result depends on where Find or First last left
  // the cursor.
  std::string Text(const char* field) { return cds->FieldByName(field)->AsString(); }
  // Searches on MF001 and MF004 together, the two columns SvrData reports as M11_KEY, and moves
  // the cursor to the match; false when no row matches.
  bool Find(const char* number, const char* category) {
    return cds->Locate("MF001;MF004", Variant::ArrayOf({Variant(number), Variant(category)}));
  }
  // Adds one to FLAG the way a counting client would. The server sets FLAG itself on every save,
  // so this increment does not decide the stored value; the change stays in the delta until
  // ApplyUpdates.
  void Edit(const std::string& name) {
    cds->Edit();
    cds->FieldByName("MF002")->SetAsString(name);
    cds->FieldByName("FLAG")->SetAsFloat(cds->FieldByName("FLAG")->AsFloat() + 1);
    cds->Post();
  }
};

// Shared fixture for the parametrised tests; NewServer, DispatchCall, ConnectArgs, the company
// constants and writer_ come from ServerTest.
class AppServerTest : public ServerTest {
 protected:
  // A value of the stored row, read past the server.
  Variant Stored(const std::string& column, const std::string& company, const std::string& number,
                 const std::string& category) {
    // The column name is pasted into the SQL text while the three key values are bound. With no
    // matching row the result is blank, which the tests use to prove a row was never written.
    return writer_->QueryValue("SELECT " + column + " FROM HRSMF WHERE COMPANY = ? AND MF001 = ? AND MF004 = ?",
                               {Variant(company), Variant(number), Variant(category)});
  }
};

TEST_P(AppServerTest, ConnectAcceptsOnlyKnownUsersAndCompanies) {
  Variant server = NewServer("");
  // Before a Connect every call is refused.
  for (const char* method : {"SvrData", "GetRecCount"}) {
    // ADD_FAILURE is reached only if the call returns. The catch then pins the exact refusal text,
    // not just the exception type.
    try {
      DispatchCall(server, method);
      ADD_FAILURE() << method << " answered before Connect";
    } catch (const pellor::EDispatchError& e) {
      EXPECT_STREQ(e.what(), "not connected");
    }
  }
  // For WhatIs and the provider's open call, only the exception type is checked, not its message.
  EXPECT_THROW(DispatchCall(server, "WhatIs", {Variant("TODAY")}), pellor::EDispatchError);
  EXPECT_THROW(DispatchCall(server, pellor::kAsOpen, {Variant("pvdMain"), Variant(), Variant(), Variant(-1)}),
               pellor::EDispatchError);

  // A user of the suite with no rights anywhere.
  writer_->Execute("INSERT INTO QRNMA (MA001, MA002, MA003) VALUES ('NORIGHTS', 'x', ?)", {Variant(kCompanyA)});
  // The expected codes derived from the cases: 0 accepted, 1 malformed arguments (not a
  // user/company pair, or a pair with a blank user), 2 unknown user, 3 unknown company, 4 a known
  // user without rights in that company.
  struct Case {
    Variant args;
    int expected;
  } cases[] = {
      {ConnectArgs("NOBODY", kCompanyA), 2},
      {ConnectArgs("KV", "NOWHERE"), 3},
      {ConnectArgs("NORIGHTS", kCompanyA), 4},
      {ConnectArgs("KV", kCompanyB), 4},  // his group has rights in his own company only
      {Variant("PEVF07"), 1},
      {Variant::ArrayOf({Variant("PEVF07"), Variant("KV")}), 1},
      {ConnectArgs("", kCompanyA), 1},
      {ConnectArgs("KV", kCompanyA), 0},
      {ConnectArgs("WANGQIANG", kCompanyB), 0},
  };
  // All cases run against the same server, so each accepted Connect replaces the session. The loop
  // ends on an accepted Connect in kCompanyB, which is why SvrData answers right after it.
  for (const Case& c : cases) {
    EXPECT_EQ(DispatchCall(server, "Connect", {c.args}).AsInteger(), c.expected);
  }
  EXPECT_NO_THROW(DispatchCall(server, "SvrData"));
  // A refused Connect ends the session that was open: every further call,
  // the providers' included, is answered "not connected".
  DispatchCall(server, pellor::kAsDataRequest, {Variant("pvdMain"), Variant::ArrayOf({Variant(""), Variant("")})});
  pellor::ProviderOpenResult opened = pellor::OpenResultFromVariant(
      DispatchCall(server, pellor::kAsOpen, {Variant("pvdMain"), Variant(), Variant(), Variant(0)}));
  // Refused as an unknown user (code 2). Every call in the list that follows must now fail,
  // although the session had worked a moment before.
  EXPECT_EQ(DispatchCall(server, "Connect", {ConnectArgs("NOBODY", kCompanyA)}).AsInteger(), 2);
  const Variant request = Variant::ArrayOf({Variant(""), Variant("")});
  // The list covers the server's own methods and provider calls on three providers. The main
  // provider's cursor is included, so no part of the dispatch surface stays open after a refusal.
  struct Call {
    const char* method;
    std::vector<Variant> args;
  } calls[] = {
      {"SvrData", {}},
      {"WhatIs", {Variant("TODAY")}},
      {"GetRecCount", {}},
      {"SetTopRow", {Variant(3)}},
      {"GetFormat", {Variant(kCompanyA), Variant("PEVF07")}},
      {"GetBaseLimitedRecs", {Variant("M11_"), Variant(""), Variant(0)}},
      {"LoadTable", {Variant::ArrayOf({Variant("KV"), Variant("PEVF07")})}},
      {pellor::kAsGetFieldDefs, {Variant("pvdMain")}},
      {pellor::kAsDataRequest, {Variant("pvdMain"), request}},
      {pellor::kAsOpen, {Variant("pvdMain"), Variant(), Variant(), Variant(-1)}},
      {pellor::kAsGetRecordCount, {Variant("pvdMain"), Variant(opened.cursor)}},
      {pellor::kAsOpen, {Variant("pvdColor"), Variant(), Variant(), Variant(-1)}},
      {pellor::kAsOpen, {Variant("pvdConSave"), Variant(), Variant(), Variant(-1)}},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.method);
    try {
      DispatchCall(server, call.method, call.args);
      ADD_FAILURE() << "answered after a refused Connect";
    } catch (const pellor::EDispatchError& e) {
      EXPECT_STREQ(e.what(), "not connected");
    }
  }
}

// SvrData answers CRLF-terminated KEY=VALUE lines. Each expected line is searched with its CRLF,
// so the value must run right up to the end of the line.
TEST_P(AppServerTest, SvrDataAndWhatIsDescribeTheProgramAndTheUser) {
  Variant server = NewServer("ZHANGWEI");
  std::string data = DispatchCall(server, "SvrData").AsString();
  for (const char* line : {"M11_TABLE=HRSMF\r\n", "M11_KEY=MF001,MF004\r\n", "MAX_RECORD=20\r\n",
                           "USER_GROUP=HR\r\n", "GROUP_LIST='HR','GUEST'\r\n",
                           "POWER_DATA=PEVF07,Y,Y,YYNYYYYYYNNN,YYNNYYN,NNNNNNN\r\n",
                           "EX_POWER=btnPrint=Y;btnExport=Y\r\n", "BaseLimited=N\r\n"}) {
    EXPECT_NE(data.find(line), std::string::npos) << line << " missing in\n" << data;
  }
  // A user's own rights row wins over the group's.
  Variant lifang = NewServer("LIFANG");
  data = DispatchCall(lifang, "SvrData").AsString();
  EXPECT_NE(data.find("POWER_DATA=PEVF07,N,N,NNNNNYRRNNNN,NNNNNNN,NNNNNNN\r\n"), std::string::npos) << data;
  EXPECT_NE(data.find("EX_POWER=btnPrint=Y;btnExport=N\r\n"), std::string::npos) << data;
  // The rights are those of the connected company.
  Variant other = NewServer("WANGQIANG", kCompanyB);
  data = DispatchCall(other, "SvrData").AsString();
  EXPECT_NE(data.find("POWER_DATA=PEVF07,Y,N,YYYYYYYYYNNN,YYYYYYN,NNNNNNN\r\n"), std::string::npos) << data;

  // Builds the local date as YYYYMMDD. tm_year counts from 1900 and tm_mon from 0, so a 14th of
  // March 2xxx gives year+1900 and month 2+1=3. The buffer is larger than the nine bytes this
  // needs.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[48];
  std::snprintf(today, sizeof today, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  // The key is given in lower case here and in upper case in the connect test, so WhatIs matches
  // its key without regard to case.
  EXPECT_EQ(DispatchCall(server, "WhatIs", {Variant("today")}).AsString(), today);
  // Compared with the db library's constant, not with a literal.
  EXPECT_EQ(DispatchCall(server, "WhatIs", {Variant("SQLTYPE")}).AsInteger(), db::kSqlTypePipes);
}

// Company A holds 22 factor rows. With packets of 5 the first open fetches only 5, and FetchAll
// pulls the other 17.
TEST_P(AppServerTest, TheMainProviderShowsTheFactorsOfTheCompanyOnly) {
  Variant server = NewServer("ZHANGWEI");
  Client client(server);
  client.cds->SetPacketRecords(5);
  client.cds->Open();
  EXPECT_EQ(client.cds->RecordCount(), 5);
  EXPECT_FALSE(client.cds->AllFetched());
  client.cds->FetchAll();
  EXPECT_EQ(client.cds->RecordCount(), 22);
  // GetRecCount agrees with the rows of the last opening: 22 here, 2 after the filtered open
  // below, and 0 before any data request in the next test.
  EXPECT_EQ(DispatchCall(server, "GetRecCount").AsInteger(), 22);
  std::set<std::string> companies;
  // Collects the COMPANY of every fetched row. A set holding only kCompanyA shows the server adds
  // the company filter itself.
  for (client.cds->First(); !client.cds->Eof(); client.cds->Next()) companies.insert(client.Text("COMPANY"));
  EXPECT_EQ(companies, std::set<std::string>{kCompanyA});
  ASSERT_TRUE(client.Find("A01", "1"));
  EXPECT_EQ(client.Text("MF002"), pellor::Cp936("专业知识"));
  EXPECT_EQ(client.cds->FieldByName("MF005")->AsFloat(), 60);
  // The field size of 20 matches the column width that the apply test's "longer than 20
  // characters" refusal enforces.
  EXPECT_EQ(client.cds->FieldByName("MF002")->Size(), 20);

  Variant other = NewServer("WANGQIANG", kCompanyB);
  Client trade(other);
  trade.cds->Open();
  // Company B holds 4 rows, so HRSMF holds 26 in all, the count the condition test checks after
  // its attempts.
  EXPECT_EQ(trade.cds->RecordCount(), 4);
  ASSERT_TRUE(trade.Find("A02", "1"));
  EXPECT_EQ(trade.Text("MF002"), pellor::Cp936("外贸英语"));

  // A condition and order as the module sends them, in its code page.
  client.cds->Close();
  // PacketRecords -1 fetches all rows in one packet, so RecordCount is final without FetchAll.
  client.cds->SetPacketRecords(-1);
  // The condition arrives in the client's code page. The server must convert it before matching
  // text stored in the database's own encoding, or the LIKE would find nothing.
  client.cds->DataRequest(Variant::ArrayOf({Variant(pellor::Cp936("MF004 = '2' AND MF003 LIKE '%岗位%'")),
                                            Variant("MF001 DESC")}));
  client.cds->Open();
  ASSERT_EQ(client.cds->RecordCount(), 2);
  client.cds->First();
  EXPECT_EQ(client.Text("MF001"), "B10");
  EXPECT_EQ(DispatchCall(server, "GetRecCount").AsInteger(), 2);

  // SetTopRow limits the next opening only.
  client.cds->Close();
  client.cds->DataRequest(Variant::ArrayOf({Variant(""), Variant("")}));
  DispatchCall(server, "SetTopRow", {Variant(3)});
  client.cds->Open();
  EXPECT_EQ(client.cds->RecordCount(), 3);
  client.cds->Close();
  client.cds->Open();
  EXPECT_EQ(client.cds->RecordCount(), 22);
}

// A program's grid starts empty: until the connection's first data request
// an opening that names no query selects nothing, and a new Connect starts
// over.
TEST_P(AppServerTest, TheMainProviderAnswersNoRowsBeforeTheFirstDataRequest) {
  Variant server = NewServer("ZHANGWEI");
  // false skips the constructor's DataRequest, like a program opened before its user has queried.
  Client client(server, false);
  client.cds->Open();
  EXPECT_EQ(client.cds->RecordCount(), 0);
  EXPECT_TRUE(client.cds->AllFetched());
  EXPECT_EQ(DispatchCall(server, "GetRecCount").AsInteger(), 0);
  client.cds->Close();
  client.cds->DataRequest(Variant::ArrayOf({Variant(""), Variant("")}));
  client.cds->Open();
  EXPECT_EQ(client.cds->RecordCount(), 22);
  EXPECT_EQ(DispatchCall(server, "GetRecCount").AsInteger(), 22);

  // A fresh Connect on the same server forgets the data request made above. The reopen gets 0 rows
  // although the dataset itself has not changed, so this state lives on the server.
  ASSERT_EQ(DispatchCall(server, "Connect", {ConnectArgs("KV", kCompanyA)}).AsInteger(), 0);
  client.cds->Close();
  client.cds->Open();
  EXPECT_EQ(client.cds->RecordCount(), 0);
  EXPECT_EQ(DispatchCall(server, "GetRecCount").AsInteger(), 0);
}

// Each refused condition tries to step outside a plain WHERE fragment: a second statement,
// unbalanced parentheses, a UNION, or a subquery on another table. Conditions that only name
// another company are run but return nothing, because the company filter still applies around
// them.
TEST_P(AppServerTest, AConditionCannotWriteOrReachAnotherCompany) {
  Variant server = NewServer("ZHANGWEI");
  Client client(server);
  struct Case {
    const char* condition;
    int rows;  // -1: refused
  } cases[] = {
      {"1=1; DELETE FROM HRSMF", -1},
      {"MF001 = 'A01') OR (1=1", -1},
      {"1=1 UNION SELECT * FROM HRSMF", -1},
      {"MF001 IN (SELECT MA001 FROM main.QRNMA)", -1},
      {"COMPANY = 'HZ0002'", 0},
      {"EXISTS (SELECT 1 FROM HRSMF H WHERE H.COMPANY = 'HZ0002')", 0},
      {"MF001 = 'A01'", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    // Closing first makes the next Open fetch again under the new request, rather than keep the
    // rows already held.
    client.cds->Close();
    client.cds->DataRequest(Variant::ArrayOf({Variant(c.condition), Variant("")}));
    if (c.rows < 0) {
      EXPECT_THROW(client.cds->Open(), pellor::EDatabaseError);
    } else {
      client.cds->Open();
      EXPECT_EQ(client.cds->RecordCount(), c.rows);
    }
  }
  // 22 + 4 = 26 rows, the same as seeded, so the DELETE attempt wrote nothing.
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM HRSMF").AsInteger(), 26);
}

TEST_P(AppServerTest, TheSecondSaveOfAFactorIsRefusedAndTheFirstSurvives) {
  Variant server1 = NewServer("ZHANGWEI");
  Variant server2 = NewServer("KV");
  // Two servers under different users read the same row. Their later saves carry the same original
  // FLAG, so only the first save can match the stored row.
  Client first(server1), second(server2);
  first.cds->Open();
  second.cds->Open();
  std::vector<std::string> reconciled;
  // The handler only records the error and leaves the action as it is. The refused A03 change
  // therefore stays in the second client's delta and is sent again by both ApplyUpdates calls
  // below.
  second.cds->OnReconcileError = [&](TClientDataSet*, pellor::EReconcileError& e, pellor::TUpdateKind kind,
                                     pellor::TReconcileAction&) {
    reconciled.push_back(std::string(e.what()) + " [" + e.Context() + "] " + std::to_string(e.ErrorCode()));
  };
  ASSERT_TRUE(first.Find("A03", "1"));
  ASSERT_TRUE(second.Find("A03", "1"));
  first.Edit(pellor::Cp936("计算机应用"));
  second.Edit("second");
  // ApplyUpdates returns the number of refused rows: 0 for the first client, 1 for the second.
  EXPECT_EQ(first.cds->ApplyUpdates(0), 0);
  EXPECT_EQ(second.cds->ApplyUpdates(0), 1);
  EXPECT_EQ(reconciled, std::vector<std::string>{"Record not found or changed by another user [Modify] " +
                                                 std::to_string(pellor::kApplyErrorChanged)});
  EXPECT_EQ(Stored("MF002", kCompanyA, "A03", "1").AsString(), "计算机应用");
  // A03's FLAG started at 2 and the server moved it to 3, whatever the edit sent.
  EXPECT_EQ(Stored("FLAG", kCompanyA, "A03", "1").AsInteger(), 3);

  // With no error allowed, a delta with one stale row writes nothing.
  ASSERT_TRUE(second.Find("A04", "1"));
  second.Edit("fresh");
  // The delta now holds the stale A03 change and the new A04 change. With maxErrors 0, the one
  // error rolls everything back, so A04 is still unchanged afterwards.
  EXPECT_EQ(second.cds->ApplyUpdates(0), 1);
  EXPECT_EQ(Stored("MF002", kCompanyA, "A04", "1").AsString(), "逻辑推理");
  // With any number allowed the good row goes and the stale one stays out.
  EXPECT_EQ(second.cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(Stored("MF002", kCompanyA, "A04", "1").AsString(), "fresh");
  EXPECT_EQ(Stored("MF002", kCompanyA, "A03", "1").AsString(), "计算机应用");
}

// FLAG is the server's: a save moves it one on (999 to 0) whatever the
// client sent, so a client that does not count it cannot overwrite a newer
// version blindly, and deletes and saves of a row gone are refused.
TEST_P(AppServerTest, TheServerAdvancesFlagOnEverySave) {
  // Sets A04 to the top of the FLAG range before anyone opens, so the third case shows the wrap
  // from 999 to 0.
  writer_->Execute("UPDATE HRSMF SET FLAG = 999 WHERE COMPANY = ? AND MF001 = 'A04'", {Variant(kCompanyA)});
  Variant server1 = NewServer("KV");
  Variant server2 = NewServer("ZHANGWEI");
  Variant server3 = NewServer("KV");
  // The third client opens before the first deletes A05, so it still holds that row when it tries
  // its own delete at the end.
  Client first(server1), second(server2), third(server3);
  first.cds->Open();
  second.cds->Open();
  third.cds->Open();
  struct Case {
    const char* number;
    double clientFlag;  // what the client sends as the new FLAG
    int64_t stored;     // FLAG afterwards
  } cases[] = {
      {"A01", 1, 2},    // not counted by the client
      {"A03", 90, 3},   // counted wrongly
      {"A04", 1000, 0}, // past 999 the count starts again
  };
  // In each round the first client saves its own FLAG value and the stored FLAG becomes the old
  // one plus one. The second client's original FLAG is then out of date, so its save is refused
  // and the first client's MF002 survives.
  for (const Case& c : cases) {
    ASSERT_TRUE(first.Find(c.number, "1"));
    ASSERT_TRUE(second.Find(c.number, "1"));
    first.cds->Edit();
    first.cds->FieldByName("MF002")->SetAsString("first");
    first.cds->FieldByName("FLAG")->SetAsFloat(c.clientFlag);
    first.cds->Post();
    EXPECT_EQ(first.cds->ApplyUpdates(0), 0) << c.number;
    EXPECT_EQ(Stored("FLAG", kCompanyA, c.number, "1").AsInteger(), c.stored) << c.number;
    second.cds->Edit();
    second.cds->FieldByName("MF002")->SetAsString("second");
    second.cds->Post();
    EXPECT_EQ(second.cds->ApplyUpdates(0), 1) << c.number;
    // Drops the refused change; otherwise it would stay in the delta and be sent again, adding one
    // more error to each following round.
    second.cds->CancelUpdates();
    EXPECT_EQ(Stored("MF002", kCompanyA, c.number, "1").AsString(), "first") << c.number;
  }
  // A row another user deleted can be neither saved nor deleted again.
  ASSERT_TRUE(first.Find("A05", "1"));
  ASSERT_TRUE(second.Find("A05", "1"));
  first.cds->Delete();
  EXPECT_EQ(first.cds->ApplyUpdates(0), 0);
  second.Edit("late");
  EXPECT_EQ(second.cds->ApplyUpdates(0), 1);
  ASSERT_TRUE(third.Find("A05", "1"));
  third.cds->Delete();
  // Deleting a row that is already gone counts as a refusal, not as a harmless no-op.
  EXPECT_EQ(third.cds->ApplyUpdates(0), 1);
}

// The server enforces the rights it hands out in POWER_DATA: ZHANGWEI's
// group may add and change but not delete, LIFANG may do none of the three;
// ZHAOLEI's base data are limited to the written-test factors (MF004 '1'),
// which is all he reads, and a row outside it, or moved out of it, is
// refused with nothing written.
TEST_P(AppServerTest, AppliesKeepTheUsersRightsAndBaseDataLimit) {
  // Each call sends a one-change delta to a fresh server for the named user, with maxErrors -1. It
  // returns the first error's message and code joined by a space, or an empty string when the
  // change was applied.
  auto apply = [&](const std::string& user, pellor::DeltaChange change) {
    pellor::Delta delta;
    delta.fieldNames = {"MF001", "MF004", "MF002", "FLAG"};
    change.rowId = 1;
    delta.changes.push_back(std::move(change));
    pellor::ApplyResult result = pellor::ApplyResultFromVariant(DispatchCall(
        NewServer(user), pellor::kAsApplyUpdates, {Variant("pvdMain"), pellor::DeltaToVariant(delta), Variant(-1)}));
    return result.errors.empty() ? std::string() : result.errors[0].message + " " + std::to_string(result.errors[0].errorCode);
  };
  // Values follow delta.fieldNames: MF001, MF004, MF002, then FLAG 1.0.
  auto row = [](const char* number, const char* category, const char* name) {
    return std::vector<Variant>{Variant(number), Variant(category), Variant(name), Variant(1.0)};
  };
  auto insert = [&](const char* number, const char* category) {
    pellor::DeltaChange c;
    c.kind = pellor::ukInsert;
    c.values = row(number, category, "new");
    return c;
  };
  // Originals carry the key with a blank name. MF002 is always marked changed and MF004 only when
  // the category moves; FLAG is never marked.
  auto modify = [&](const char* number, const char* category, const char* newCategory) {
    pellor::DeltaChange c;
    c.kind = pellor::ukModify;
    c.originals = row(number, category, "");
    c.values = row(number, newCategory, "changed");
    c.changed = {false, std::string(category) != newCategory, true, false};
    return c;
  };
  auto remove = [&](const char* number, const char* category) {
    pellor::DeltaChange c;
    c.kind = pellor::ukDelete;
    c.originals = row(number, category, "");
    return c;
  };
  const std::string noDelete = "You have no right to delete records in this program 4";
  const std::string outside = "The record lies outside your base-data limit 4";
  struct Case {
    const char* user;
    pellor::DeltaChange change;
    std::string refusal;  // empty: applied
  } cases[] = {
      {"ZHANGWEI", remove("A06", "1"), noDelete},
      {"LIFANG", insert("N01", "1"), "You have no right to add records in this program 4"},
      {"LIFANG", modify("A06", "1", "1"), "You have no right to change records in this program 4"},
      {"ZHANGWEI", insert("N02", "1"), ""},
      {"ZHAOLEI", modify("B01", "2", "2"), outside},
      {"ZHAOLEI", modify("A07", "1", "2"), outside},
      {"ZHAOLEI", insert("N03", "2"), outside},
      {"ZHAOLEI", insert("N04", "1"), ""},
      {"ZHAOLEI", modify("A07", "1", "1"), ""},
  };
  // The cases run in order against the database they share, so the later lines check the combined
  // result. For example, the move of A07 to category 2 is refused before A07 is changed in place
  // in category 1.
  for (Case& c : cases) EXPECT_EQ(apply(c.user, c.change), c.refusal) << c.user;
  EXPECT_TRUE(Stored("MF002", kCompanyA, "N01", "1").IsBlank());
  EXPECT_EQ(Stored("MF002", kCompanyA, "N02", "1").AsString(), "new");
  EXPECT_TRUE(Stored("MF002", kCompanyA, "N03", "2").IsBlank());
  EXPECT_EQ(Stored("MF002", kCompanyA, "N04", "1").AsString(), "new");
  // B01 lies in category 2, outside the limited user's base data, so its refused modify left the
  // stored name unchanged.
  EXPECT_NE(Stored("MF002", kCompanyA, "B01", "2").AsString(), "changed");
  EXPECT_EQ(Stored("MF002", kCompanyA, "A07", "1").AsString(), "changed");
  // No row exists under A07 in category 2, so the refused move wrote nothing, not even a partial
  // row.
  EXPECT_TRUE(Stored("MF002", kCompanyA, "A07", "2").IsBlank());

  // The second argument of the open carries a condition. It would match every category-2 row plus
  // A01, but the base-data limit removes the category-2 rows, leaving only A01 in category 1.
  pellor::ProviderOpenResult read = pellor::OpenResultFromVariant(
      DispatchCall(NewServer("ZHAOLEI"), pellor::kAsOpen,
                   {Variant("pvdMain"), Variant("MF004 = '2' OR MF001 = 'A01'"), Variant(), Variant(-1)}));
  EXPECT_EQ(read.packet.rows.Count(), 1);
}

// Rights an administrator changes while a client works hold from the
// client's next call on, for saves and for what SvrData hands out, though
// the server keeps the rights it read between calls.
TEST_P(AppServerTest, RightsChangedMeanwhileHoldFromTheNextCall) {
  Variant server = NewServer("ZHANGWEI");
  // Inserts one row on the same server each time. Any change in the answers therefore comes from
  // the rights in the database, not from a new session.
  auto insert = [&](const char* number) {
    pellor::Delta delta;
    delta.fieldNames = {"MF001", "MF004", "MF002"};
    pellor::DeltaChange change;
    change.kind = pellor::ukInsert;
    change.rowId = 1;
    change.values = {Variant(number), Variant("1"), Variant("new")};
    delta.changes.push_back(change);
    pellor::ApplyResult result = pellor::ApplyResultFromVariant(DispatchCall(
        server, pellor::kAsApplyUpdates, {Variant("pvdMain"), pellor::DeltaToVariant(delta), Variant(-1)}));
    // Only the message is returned here, so the expected text has no trailing code.
    return result.errors.empty() ? std::string() : result.errors[0].message;
  };
  // Writes the group's rights row for this program in company A directly, bypassing the server,
  // the way an administrator's tool would.
  auto setHrPower = [&](const char* power) {
    writer_->Execute("UPDATE ADMMF SET MF004 = ? WHERE COMPANY = ? AND MF001 = 'HR' AND MF002 = 'G' AND MF003 = 'PEVF07'",
                     {Variant(power), Variant(kCompanyA)});
  };
  // The two rights strings differ in one letter only, the ninth of the fourth part; the insert is
  // refused after the switch to the N.
  const char* mayAdd = "PEVF07,Y,Y,YYNYYYYYYNNN,YYNNYYN,NNNNNNN";
  const char* mayNotAdd = "PEVF07,Y,Y,YYNYYYYYNNNN,YYNNYYN,NNNNNNN";
  auto power = [&] { return DispatchCall(server, "SvrData").AsString(); };

  setHrPower(mayAdd);
  EXPECT_EQ(insert("N05"), "");
  EXPECT_NE(power().find(std::string("POWER_DATA=") + mayAdd), std::string::npos);
  setHrPower(mayNotAdd);
  EXPECT_EQ(insert("N06"), "You have no right to add records in this program");
  EXPECT_NE(power().find(std::string("POWER_DATA=") + mayNotAdd), std::string::npos);
  setHrPower(mayAdd);
  EXPECT_EQ(insert("N07"), "");
  EXPECT_TRUE(Stored("MF002", kCompanyA, "N06", "1").IsBlank());
  EXPECT_EQ(Stored("MF002", kCompanyA, "N07", "1").AsString(), "new");
}

// One server object saves delta after delta: the server keeps what it
// worked out for a delta's fields, so each save must land under the fields
// its own delta names, and after a second Connect in the company that
// Connect named.
TEST_P(AppServerTest, EachSaveLandsUnderItsOwnFieldsAndTheLatestConnect) {
  // One server serves every insert, so whatever it caches for a delta's fields is reused unless it
  // follows each new field list.
  Variant server = NewServer("WANGQIANG", kCompanyB);
  auto insert = [&](std::vector<std::string> fields, std::vector<Variant> values) {
    pellor::Delta delta;
    delta.fieldNames = std::move(fields);
    pellor::DeltaChange change;
    change.kind = pellor::ukInsert;
    change.rowId = 1;
    change.values = std::move(values);
    delta.changes.push_back(change);
    pellor::ApplyResult result = pellor::ApplyResultFromVariant(DispatchCall(
        server, pellor::kAsApplyUpdates, {Variant("pvdMain"), pellor::DeltaToVariant(delta), Variant(-1)}));
    return result.errors.empty() ? std::string() : result.errors[0].message;
  };
  EXPECT_EQ(insert({"MF001", "MF004", "MF002"}, {Variant("N11"), Variant("1"), Variant("first")}), "");
  // The same three columns in another order. If the server kept the order of the first delta,
  // "second" would be stored as the key and the row lookup below would find nothing.
  EXPECT_EQ(insert({"MF002", "MF001", "MF004"}, {Variant("second"), Variant("N12"), Variant("2")}), "");
  EXPECT_EQ(insert({"MF001", "MF004", "MF002"}, {Variant("N13"), Variant("1"), Variant("third")}), "");
  // The duplicate key shows that the third insert did land under N13 in company B.
  EXPECT_EQ(insert({"MF001", "MF004", "MF002"}, {Variant("N13"), Variant("1"), Variant("again")}),
            "Key violation: a row with this key exists");
  // ConnectArgs without a company connects in kCompanyA, as the checks below show: N14 is found
  // there and not in company B.
  ASSERT_EQ(DispatchCall(server, "Connect", {ConnectArgs("ZHANGWEI")}).AsInteger(), 0);
  EXPECT_EQ(insert({"MF001", "MF004", "MF002"}, {Variant("N14"), Variant("1"), Variant("fourth")}), "");

  EXPECT_EQ(Stored("MF002", kCompanyB, "N11", "1").AsString(), "first");
  EXPECT_EQ(Stored("MF002", kCompanyB, "N12", "2").AsString(), "second");
  EXPECT_EQ(Stored("MF002", kCompanyB, "N13", "1").AsString(), "third");
  EXPECT_EQ(Stored("MF002", kCompanyA, "N14", "1").AsString(), "fourth");
  EXPECT_TRUE(Stored("MF002", kCompanyB, "N14", "1").IsBlank());
}

// The writer a server keeps from save to save lets go of the statements it
// prepared past a bound (an UPDATE for each set of changed columns); saves
// of every kind go on after it did, the inserts' statements prepared anew.
TEST_P(AppServerTest, SavesGoOnAfterTheKeptStatementsAreLetGo) {
  Variant server = NewServer("ZHANGWEI");
  // MF001, MF004, MF002, then the texts UDF01..UDF12 and the numbers UDF51..UDF62.
  std::vector<std::string> fields = {"MF001", "MF004", "MF002"};
  // Names UDF01 to UDF09 with a zero, then UDF10 to UDF12.
  for (int i = 1; i <= 12; ++i) fields.push_back((i < 10 ? "UDF0" : "UDF") + std::to_string(i));
  for (int i = 51; i <= 62; ++i) fields.push_back("UDF" + std::to_string(i));
  // Index of UDF51 in fields: 3 key and name columns plus 12 text columns put the first number at
  // 15; the list ends at index 26.
  const size_t firstNumber = 15;
  // Sends with maxErrors 0, so any error means nothing is written and the first error's message is
  // returned.
  auto apply = [&](pellor::DeltaChange change) {
    pellor::Delta delta;
    delta.fieldNames = fields;
    change.rowId = 1;
    delta.changes.push_back(std::move(change));
    pellor::ApplyResult result = pellor::ApplyResultFromVariant(
        DispatchCall(server, pellor::kAsApplyUpdates, {Variant("pvdMain"), pellor::DeltaToVariant(delta), Variant(0)}));
    return result.errors.empty() ? std::string() : result.errors[0].message;
  };
  auto insert = [&](const char* number) {
    pellor::DeltaChange change;
    change.kind = pellor::ukInsert;
    // Every column except the key and the name is sent as null.
    change.values.assign(fields.size(), Variant::Null());
    change.values[0] = Variant(number);
    change.values[1] = Variant("1");
    change.values[2] = Variant("start");
    return apply(change);
  };
  ASSERT_EQ(insert("N21"), "");
  // Mirrors the stored row. Each modify sends it as originals before changing it, so every UPDATE
  // finds its row unchanged.
  std::vector<Variant> row(fields.size(), Variant::Null());
  row[0] = Variant("N21");
  row[1] = Variant("1");
  row[2] = Variant("start");
  // Each UDF column alone, then each text one with the name: 36 UPDATEs.
  std::vector<std::vector<size_t>> sets;
  // 24 single-column sets plus 12 pairs of MF002 with a text column gives 36 sets. Each set of
  // changed columns is different, so each needs its own UPDATE statement.
  for (size_t j = 3; j < fields.size(); ++j) sets.push_back({j});
  for (size_t j = 3; j < firstNumber; ++j) sets.push_back({2, j});
  for (const std::vector<size_t>& set : sets) {
    pellor::DeltaChange change;
    change.kind = pellor::ukModify;
    change.originals = row;
    change.changed.assign(fields.size(), false);
    for (size_t j : set) {
      // A text column gets "<name>-<size of set>" and a number column gets its own index. After
      // the pairs, MF002 holds "MF002-2", UDF12 holds "UDF12-2" and UDF62 holds 26.
      row[j] =
          j >= firstNumber ? Variant(static_cast<double>(j)) : Variant(fields[j] + "-" + std::to_string(set.size()));
      change.changed[j] = true;
    }
    change.values = row;
    ASSERT_EQ(apply(change), "") << fields[set.back()];
  }
  // An insert after the kept statements were released must still work, and the duplicate that
  // follows must still be refused as a key violation.
  EXPECT_EQ(insert("N22"), "");
  EXPECT_EQ(insert("N22"), "Key violation: a row with this key exists");

  EXPECT_EQ(Stored("MF002", kCompanyA, "N21", "1").AsString(), "MF002-2");
  EXPECT_EQ(Stored("UDF12", kCompanyA, "N21", "1").AsString(), "UDF12-2");
  EXPECT_EQ(Stored("UDF62", kCompanyA, "N21", "1").AsFloat(), 26.0);
  EXPECT_EQ(Stored("MF002", kCompanyA, "N22", "1").AsString(), "start");
}

TEST_P(AppServerTest, InsertsAreCheckedForKeysAndCompany) {
  Variant server = NewServer("WANGQIANG", kCompanyB);
  Client client(server);
  client.cds->Open();
  std::vector<int> codes;
  // raCancel drops each refused row from the delta, so the next ApplyUpdates sends only the row
  // appended after it.
  client.cds->OnReconcileError = [&](TClientDataSet*, pellor::EReconcileError& e, pellor::TUpdateKind,
                                     pellor::TReconcileAction& action) {
    codes.push_back(e.ErrorCode());
    action = pellor::raCancel;
  };
  auto insert = [&](const char* number, const char* category, const char* company) {
    client.cds->Append();
    client.cds->FieldByName("MF001")->SetAsString(number);
    client.cds->FieldByName("MF004")->SetAsString(category);
    client.cds->FieldByName("MF002")->SetAsString("new");
    if (company != nullptr) client.cds->FieldByName("COMPANY")->SetAsString(company);
    client.cds->FieldByName("FLAG")->SetAsFloat(1);
    client.cds->Post();
  };
  // A company is left unset here; the server fills it in.
  insert("A02", "1", nullptr);  // exists in this company
  EXPECT_EQ(client.cds->ApplyUpdates(0), 1);
  insert("A09", "1", kCompanyA);  // written for another company
  EXPECT_EQ(client.cds->ApplyUpdates(0), 1);
  // A key taken in the same company gives a key violation. Naming another company gives an
  // invalid-row code instead.
  EXPECT_EQ(codes, (std::vector<int>{pellor::kApplyErrorKeyViolation, pellor::kApplyErrorInvalid}));
  EXPECT_EQ(Stored("MF002", kCompanyB, "A02", "1").AsString(), "外贸英语");
  EXPECT_TRUE(Stored("MF002", kCompanyB, "A09", "1").IsBlank());
  EXPECT_EQ(Stored("MF002", kCompanyA, "A09", "1").AsString(), "质量管理体系");

  // A key another company uses is free here; the server stamps the company.
  insert("A03", "1", nullptr);
  EXPECT_EQ(client.cds->ApplyUpdates(0), 0);
  EXPECT_EQ(Stored("MF002", kCompanyB, "A03", "1").AsString(), "new");
  EXPECT_EQ(Stored("MF002", kCompanyA, "A03", "1").AsString(), "计算机操作");

  // Moving a row to another company is refused too.
  ASSERT_TRUE(client.Find("A01", "1"));
  client.cds->Edit();
  client.cds->FieldByName("COMPANY")->SetAsString(kCompanyA);
  client.cds->Post();
  codes.clear();
  EXPECT_EQ(client.cds->ApplyUpdates(0), 1);
  EXPECT_EQ(codes, std::vector<int>{pellor::kApplyErrorInvalid});
  EXPECT_EQ(Stored("MF002", kCompanyB, "A01", "1").AsString(), "专业知识");
  // Company B had 4 rows and gained A03. The refused move of A01 neither removed a row nor added
  // one.
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM HRSMF WHERE COMPANY = ?", {Variant(kCompanyB)}).AsInteger(), 5);
}

TEST_P(AppServerTest, ARefusedRowIsAnsweredWithItsReasonAndTheOthersStay) {
  Variant server = NewServer("KV");
  pellor::Delta delta;
  delta.fieldNames = {"MF001", "MF004", "MF002", "MF005", "FLAG"};
  // Changes pile up in one delta and are sent twice below, first with a limit of one error and
  // then with no limit.
  auto insert = [&](int64_t rowId, const char* number, const std::string& name, Variant score) {
    pellor::DeltaChange change;
    change.kind = pellor::ukInsert;
    change.rowId = rowId;
    change.values = {Variant(number), Variant("1"), Variant(name), score, Variant(1.0)};
    delta.changes.push_back(change);
  };
  insert(1, "N01", "ok", Variant(50.0));
  // 21 characters against the column width of 20.
  insert(2, "N02", std::string(21, 'x'), Variant(50.0));  // longer than the column
  insert(3, "N03", "bad score", Variant("many"));
  pellor::DeltaChange stale;
  stale.kind = pellor::ukDelete;
  stale.rowId = 4;
  // The delete's originals give FLAG 7 while A01 is stored with FLAG 1, so the server sees the row
  // as changed by another user.
  stale.originals = {Variant("A01"), Variant("1"), Variant(), Variant(), Variant(7.0)};
  delta.changes.push_back(stale);

  // Over the limit: nothing stays.
  pellor::ApplyResult result = pellor::ApplyResultFromVariant(DispatchCall(
      server, pellor::kAsApplyUpdates, {Variant("pvdMain"), pellor::DeltaToVariant(delta), Variant(1)}));
  EXPECT_FALSE(result.committed);
  EXPECT_TRUE(Stored("MF002", kCompanyA, "N01", "1").IsBlank());

  result = pellor::ApplyResultFromVariant(DispatchCall(
      server, pellor::kAsApplyUpdates, {Variant("pvdMain"), pellor::DeltaToVariant(delta), Variant(-1)}));
  EXPECT_TRUE(result.committed);
  // Errors come back in delta order with their rowIds. The good row, rowId 1, is missing from
  // them.
  ASSERT_EQ(result.errorCount, 3);
  EXPECT_EQ(result.errors[0].rowId, 2);
  EXPECT_EQ(result.errors[0].errorCode, pellor::kApplyErrorInvalid);
  EXPECT_EQ(result.errors[0].message, "The value of MF002 is longer than 20 characters");
  EXPECT_EQ(result.errors[1].rowId, 3);
  EXPECT_EQ(result.errors[1].errorCode, pellor::kApplyErrorInvalid);
  EXPECT_EQ(result.errors[2].rowId, 4);
  EXPECT_EQ(result.errors[2].errorCode, pellor::kApplyErrorChanged);
  // The server's current row comes back with the refusal, in delta order.
  ASSERT_EQ(result.errors[2].currentValues.Count(), 5);
  EXPECT_EQ(result.errors[2].currentValues[2].AsString(), pellor::Cp936("专业知识"));
  EXPECT_EQ(result.errors[2].currentValues[4].AsInteger(), 1);
  EXPECT_EQ(Stored("MF002", kCompanyA, "N01", "1").AsString(), "ok");
  // The delta carried no COMPANY; the server stamped the connected company.
  EXPECT_EQ(Stored("COMPANY", kCompanyA, "N01", "1").AsString(), kCompanyA);
  EXPECT_TRUE(Stored("MF002", kCompanyA, "N02", "1").IsBlank());
  EXPECT_FALSE(Stored("MF002", kCompanyA, "A01", "1").IsBlank());
}

// New rows go to the database all at once; one under a key already taken
// fails there, and the delta is written again row by row, so the refusal
// still names its row and reason, and maxErrors still decides what stays.
TEST_P(AppServerTest, ANewRowUnderATakenKeyIsRefusedAloneAmongNewRows) {
  Variant server = NewServer("KV");
  pellor::Delta delta;
  delta.fieldNames = {"MF001", "MF004", "MF002"};
  // rowIds 1, 2 and 3, so the taken key A01 is row 2.
  int64_t rowId = 0;
  for (const char* number : {"N05", "A01", "N06"}) {
    pellor::DeltaChange change;
    change.kind = pellor::ukInsert;
    change.rowId = ++rowId;
    change.values = {Variant(number), Variant("1"), Variant("new")};
    delta.changes.push_back(change);
  }
  // The same delta is sent twice. The maxErrors 0 pass writes nothing, which is why N05 and N06
  // are still free on the -1 pass.
  for (int maxErrors : {0, -1}) {
    pellor::ApplyResult result = pellor::ApplyResultFromVariant(DispatchCall(
        server, pellor::kAsApplyUpdates, {Variant("pvdMain"), pellor::DeltaToVariant(delta), Variant(maxErrors)}));
    EXPECT_EQ(result.committed, maxErrors < 0) << maxErrors;
    ASSERT_EQ(result.errors.size(), 1u) << maxErrors;
    EXPECT_EQ(result.errors[0].rowId, 2);
    EXPECT_EQ(result.errors[0].errorCode, pellor::kApplyErrorKeyViolation);
    // The refusal carries the stored A01 row, with MF002 at index 2, in the client's code page.
    EXPECT_EQ(result.errors[0].currentValues[2].AsString(), pellor::Cp936("专业知识"));
    EXPECT_EQ(Stored("MF002", kCompanyA, "N05", "1").IsBlank(), maxErrors == 0) << maxErrors;
    EXPECT_EQ(Stored("MF002", kCompanyA, "N06", "1").IsBlank(), maxErrors == 0) << maxErrors;
  }
  EXPECT_EQ(Stored("MF002", kCompanyA, "A01", "1").AsString(), "专业知识");
}

TEST(AppServerClass, RegisteredClassCreatesAndSeedsItsDatabase) {
  // A directory named after the process id keeps runs in parallel processes apart.
  std::string root = (std::filesystem::temp_directory_path() /
                      ("pellor_appserver_" + std::to_string(::getpid())))
                         .string();
  RegisterSuiteClasses(AppServerOptions{root});
  {
    Variant server(pellor::CreateObject("ZevUD01E.Class1"));
    EXPECT_EQ(server.AsDispatch()->DispatchClassName(), kAppServerClassName);
    EXPECT_EQ(DispatchCall(server, "Connect", {ConnectArgs("KV", kCompanyA)}).AsInteger(), 0);
    DispatchCall(server, pellor::kAsDataRequest, {Variant("pvdMain"), Variant::ArrayOf({Variant(""), Variant("")})});
    pellor::ProviderOpenResult opened = pellor::OpenResultFromVariant(
        DispatchCall(server, pellor::kAsOpen, {Variant("pvdMain"), Variant(), Variant(), Variant(-1)}));
    // The class created by name behaves like NewServer's servers: KV in company A sees all 22
    // rows, in one packet since the count was -1.
    EXPECT_EQ(opened.packet.rows.Count(), 22);
    EXPECT_TRUE(opened.packet.allFetched);
  }
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(root) / "pellor.db"));
  UnregisterSuiteClasses();
  EXPECT_FALSE(pellor::IsClassRegistered(kAppServerClassName));
  std::filesystem::remove_all(root);
}

TEST(AppServerClass, WithoutARootTheServerPathOfTheSettingsStoreIsUsed) {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("pellor_appserver_store_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string store = (dir / "registry.ini").string();
  // getenv's pointer may be invalidated by the setenv that follows, so the value is copied into a
  // string first and restored from that copy at the end.
  const char* saved = std::getenv("PELLOR_REGISTRY");
  std::string previous = saved != nullptr ? saved : "";
  ::setenv("PELLOR_REGISTRY", store.c_str(), 1);
  // With no root given and no store file yet, building the server throws a database error.
  EXPECT_THROW(TAppServer(AppServerOptions{}), pellor::EDatabaseError);  // no store yet
  {
    // Scoped so the TRegistry object is gone before the server built below reads the store.
    pellor::TRegistry registry(store);
    registry.OpenKey(pellor::kPellorRegistryKey);
    registry.WriteString("ServerPath", (dir / "server").string() + "/");
  }
  {
    // Only constructing the server is needed: it creates the database under the ServerPath read
    // from the store, a directory the test itself never created.
    TAppServer server{AppServerOptions{}};
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "server" / "pellor.db"));
  if (saved != nullptr) {
    ::setenv("PELLOR_REGISTRY", previous.c_str(), 1);
  } else {
    ::unsetenv("PELLOR_REGISTRY");
  }
  std::filesystem::remove_all(dir);
}

// Instantiates the parametrised AppServerTest cases; a TEST_P without an instantiation never runs.
PELLOR_DB_BACKENDS(AppServerTest);

}  // namespace
}  // namespace suite::testing
