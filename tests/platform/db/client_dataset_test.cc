/*
 * Tests the client dataset against an in-process factor server: the change log and its delta,
 * applying and reconciling updates between users, packet fetching, data requests, indexes,
 * aggregates, provider data checks and local datasets. Each fixture test gets a new five-row
 * server and one module bound to it, so tests share no rows. Row n has MF001 "F0000n" and MF005 n;
 * rows 0, 2 and 4 have MF004 "1", and rows 1 and 3 have "2".
 */
#include "platform/db/client_dataset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_fixture.h"
#include "platform/db/socket_connection.h"

namespace pellor {
namespace {

using testing::FactorModule;
using testing::FactorRow;
using testing::FactorServer;

// Reads the named field at the cursor's current row, so it depends on where navigation left the
// cursor.
std::string Col(TDataSet* ds, const char* name) { return ds->FieldByName(name)->AsString(); }

// What the program does before sending: a stamped FLAG (-n-1) made positive.
void EditName(TClientDataSet* cds, const std::string& name) {
  cds->Edit();
  cds->FieldByName("MF002")->SetAsString(name);
  double flag = cds->FieldByName("FLAG")->AsFloat();
  // Each call raises FLAG by one. Row 1 starts at 1, so two edits leave 3, and that is what the
  // delta carries.
  cds->FieldByName("FLAG")->SetAsFloat(flag + 1);
  cds->Post();
}

// server is declared before module because module takes it in its initializer, and members are
// built in declaration order.
class ClientDataSetTest : public ::testing::Test {
 protected:
  FactorServer server{5};
  FactorModule module{server};
  TClientDataSet* cds = module.cds;
};

TEST_F(ClientDataSetTest, ChangeLogKeepsOriginalsApartAndBuildsTheDelta) {
  cds->Open();
  cds->Next();
  EditName(cds, "renamed");
  // Posting an edit logs the row once and keeps its fetched values as OldValue.
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_EQ(cds->UpdateStatus(), usModified);
  EXPECT_EQ(cds->FieldByName("MF002")->OldValue(), Variant("Factor 1"));
  EditName(cds, "renamed again");  // the same row again: still one change
  EXPECT_EQ(cds->ChangeCount(), 1);

  cds->Append();
  cds->FieldByName("MF001")->SetAsString("NEW");
  cds->FieldByName("MF004")->SetAsString("1");
  cds->Post();
  // An appended row has no originals, so OldValue reads null.
  EXPECT_EQ(cds->UpdateStatus(), usInserted);
  EXPECT_TRUE(cds->FieldByName("MF002")->OldValue().IsNull());
  cds->First();
  cds->Delete();  // F00000
  // The three entries are the modified row 1, the inserted row and the deleted row 0.
  EXPECT_EQ(cds->ChangeCount(), 3);

  Delta delta = cds->GetDelta();
  // fieldNames fixes the column indexes used below: 1 is MF002 and 4 is FLAG.
  EXPECT_EQ(delta.fieldNames, (std::vector<std::string>{"MF001", "MF002", "MF004", "MF005", "FLAG"}));
  ASSERT_EQ(delta.changes.size(), 3u);
  // Changes come out in the order the rows first entered the log.
  EXPECT_EQ(delta.changes[0].kind, ukModify);
  EXPECT_EQ(delta.changes[0].originals[1], Variant("Factor 1"));
  EXPECT_EQ(delta.changes[0].values[1], Variant("renamed again"));
  EXPECT_EQ(delta.changes[0].values[4], Variant(3.0));
  // Only MF002 and FLAG differ from the originals, so only they are flagged.
  EXPECT_EQ(delta.changes[0].changed, (std::vector<bool>{false, true, false, false, true}));
  EXPECT_EQ(delta.changes[1].kind, ukInsert);
  EXPECT_EQ(delta.changes[1].values[0], Variant("NEW"));
  EXPECT_EQ(delta.changes[2].kind, ukDelete);
  EXPECT_EQ(delta.changes[2].originals[0], Variant("F00000"));
  // The wire shape reads back to the same delta.
  Delta back = DeltaFromVariant(cds->DeltaPacket());
  EXPECT_EQ(back.changes.size(), 3u);
  EXPECT_EQ(back.changes[0].changed, delta.changes[0].changed);

  // Deleting the new row leaves nothing of it in the log.
  cds->Last();
  EXPECT_EQ(Col(cds, "MF001"), "NEW");
  cds->Delete();
  // Deleting a row that was only inserted drops its insert entry instead of logging a delete, so
  // the count falls from 3 to 2.
  EXPECT_EQ(cds->ChangeCount(), 2);

  // Undoing the whole log restores all five rows and their fetched values, including FLAG 1 on row
  // 1.
  cds->CancelUpdates();
  EXPECT_EQ(cds->ChangeCount(), 0);
  EXPECT_EQ(cds->RecordCount(), 5);
  cds->First();
  EXPECT_EQ(Col(cds, "MF001"), "F00000");  // the deleted row is back in its place
  cds->Next();
  EXPECT_EQ(Col(cds, "MF002"), "Factor 1");
  EXPECT_EQ(cds->FieldByName("FLAG")->AsInteger(), 1);
}

TEST_F(ClientDataSetTest, RevertRecordAndMergeChangeLog) {
  cds->Open();
  EditName(cds, "a");
  cds->Next();
  EditName(cds, "b");
  // RevertRecord undoes only the current row (row 1), so row 0's edit stays logged.
  cds->RevertRecord();
  EXPECT_EQ(Col(cds, "MF002"), "Factor 1");
  EXPECT_EQ(cds->ChangeCount(), 1);
  // Merging makes the edited values the new originals: "a" becomes row 0's OldValue and its status
  // returns to unmodified.
  cds->MergeChangeLog();
  EXPECT_EQ(cds->ChangeCount(), 0);
  cds->First();
  EXPECT_EQ(Col(cds, "MF002"), "a");
  EXPECT_EQ(cds->UpdateStatus(), usUnmodified);
  EXPECT_EQ(cds->FieldByName("MF002")->OldValue(), Variant("a"));
}

TEST_F(ClientDataSetTest, ApplyUpdatesSendsTheLogAndMergesAcceptedRows) {
  cds->Open();
  cds->Next();
  EditName(cds, "saved");
  cds->Append();
  cds->FieldByName("MF001")->SetAsString("N01");
  cds->FieldByName("MF004")->SetAsString("2");
  cds->FieldByName("FLAG")->SetAsFloat(1);
  cds->Post();
  cds->First();
  cds->Delete();
  // The argument is the number of errors tolerated, and the result is the number of errors.
  // Accepted entries leave the log.
  EXPECT_EQ(cds->ApplyUpdates(0), 0);
  EXPECT_EQ(cds->ChangeCount(), 0);
  // One row was deleted and one inserted, so the server still holds five.
  EXPECT_EQ(server.provider->RowCount(), 5);
  // Rows are found by the key MF001 plus MF004. F00001 has MF004 "2".
  auto row = server.provider->FindRow({Variant("F00001"), Variant("2")});
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ((*row)[1], Variant("saved"));
  // The server stores the FLAG that EditName raised from 1 to 2.
  EXPECT_EQ((*row)[4], Variant(2.0));
  EXPECT_TRUE(server.provider->FindRow({Variant("N01"), Variant("2")}).has_value());
  EXPECT_FALSE(server.provider->FindRow({Variant("F00000"), Variant("1")}).has_value());
  // An empty log sends nothing and reports no errors.
  EXPECT_EQ(cds->ApplyUpdates(0), 0);  // nothing left to send
}

// Two modules on one server act as two users who both opened before either saved.
TEST_F(ClientDataSetTest, TheSecondUserToSaveARowIsRefusedAndTheFirstChangeSurvives) {
  FactorModule other(server);
  TClientDataSet* first = cds;
  TClientDataSet* second = other.cds;
  first->Open();
  second->Open();
  std::vector<std::string> reconciled;
  // Both handlers return whatever answer holds when they run, so the test can change the outcome
  // between applies.
  TReconcileAction answer = raSkip;
  auto handler = [&](TClientDataSet* ds, EReconcileError& e, TUpdateKind kind, TReconcileAction& action) {
    reconciled.push_back(ds->Name() + ": " + e.what() + " [" + e.Context() + "] kind " + std::to_string(kind) +
                         " code " + std::to_string(e.ErrorCode()));
    action = answer;
  };
  first->OnReconcileError = handler;
  second->OnReconcileError = handler;

  EditName(first, "first user");
  EditName(second, "second user");
  EXPECT_EQ(first->ApplyUpdates(0), 0);
  // The server already holds the first user's version, so the second user's modify fails with one
  // error and one handler call.
  EXPECT_EQ(second->ApplyUpdates(0), 1);
  EXPECT_EQ(reconciled, std::vector<std::string>{"cdsMain: Record not found or changed by another user [Modify] kind 0 code 1"});
  EXPECT_EQ((*server.provider->FindRow({Variant("F00000"), Variant("1")}))[1], Variant("first user"));
  // Skipped: the second user's change waits in the log.
  EXPECT_EQ(second->ChangeCount(), 1);
  EXPECT_EQ(Col(second, "MF002"), "second user");

  // Refreshing takes the server's row and drops the local change.
  answer = raRefresh;
  // Refresh still counts as an error, but it drops the logged change and loads the server's row,
  // including FLAG 2 from the first user's save.
  EXPECT_EQ(second->ApplyUpdates(0), 1);
  EXPECT_EQ(second->ChangeCount(), 0);
  EXPECT_EQ(Col(second, "MF002"), "first user");
  EXPECT_EQ(second->FieldByName("FLAG")->AsInteger(), 2);
  // Now the second user edits the current version and succeeds.
  EditName(second, "second user");
  EXPECT_EQ(second->ApplyUpdates(0), 0);
  EXPECT_EQ((*server.provider->FindRow({Variant("F00000"), Variant("1")}))[1], Variant("second user"));
}

// The other user saves row 1 first, so of this dataset's three edits only row 1's is stale.
TEST_F(ClientDataSetTest, MaxErrorsDecidesBetweenRollbackAndPartialApply) {
  FactorModule other(server);
  cds->Open();
  other.cds->Open();
  other.cds->Next();
  EditName(other.cds, "elsewhere");
  ASSERT_EQ(other.cds->ApplyUpdates(0), 0);

  EditName(cds, "good 1");  // row 0
  cds->Next();
  EditName(cds, "stale");  // row 1, changed meanwhile by the other user
  cds->Next();
  EditName(cds, "good 2");  // row 2
  int reconciles = 0;
  cds->OnReconcileError = [&](TClientDataSet*, EReconcileError&, TUpdateKind, TReconcileAction&) { ++reconciles; };

  // With zero errors tolerated, the single stale row rolls back the whole batch. The handler still
  // runs once, row 0 stays "Factor 0" on the server, and all three entries remain.
  EXPECT_EQ(cds->ApplyUpdates(0), 1);  // no error tolerated: nothing applied
  EXPECT_EQ(reconciles, 1);
  EXPECT_EQ(cds->ChangeCount(), 3);
  EXPECT_EQ((*server.provider->FindRow({Variant("F00000"), Variant("1")}))[1], Variant("Factor 0"));

  // Tolerating any number lets rows 0 and 2 through. Only the stale row 1 stays logged, and the
  // other user's value survives.
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);  // any number tolerated: the good rows go
  EXPECT_EQ(cds->ChangeCount(), 1);
  EXPECT_EQ((*server.provider->FindRow({Variant("F00000"), Variant("1")}))[1], Variant("good 1"));
  EXPECT_EQ((*server.provider->FindRow({Variant("F00002"), Variant("1")}))[1], Variant("good 2"));
  EXPECT_EQ((*server.provider->FindRow({Variant("F00001"), Variant("2")}))[1], Variant("elsewhere"));

  // Cancelling the refused row undoes it locally.
  cds->OnReconcileError = [](TClientDataSet*, EReconcileError&, TUpdateKind, TReconcileAction& a) { a = raCancel; };
  // raCancel still reports the error but drops the entry and restores the row's originals locally.
  EXPECT_EQ(cds->ApplyUpdates(-1), 1);
  EXPECT_EQ(cds->ChangeCount(), 0);
  cds->First();
  cds->Next();
  EXPECT_EQ(Col(cds, "MF002"), "Factor 1");
}

// F00003 with MF004 "2" already exists, so this insert collides on the key.
TEST_F(ClientDataSetTest, AnInsertWithAnExistingKeyIsAKeyViolation) {
  cds->Open();
  TUpdateKind seen = ukModify;
  cds->OnReconcileError = [&](TClientDataSet*, EReconcileError& e, TUpdateKind kind, TReconcileAction&) {
    seen = kind;
    EXPECT_EQ(e.ErrorCode(), kApplyErrorKeyViolation);
  };
  cds->Append();
  cds->FieldByName("MF001")->SetAsString("F00003");
  cds->FieldByName("MF004")->SetAsString("2");
  cds->Post();
  EXPECT_EQ(cds->ApplyUpdates(0), 1);
  EXPECT_EQ(seen, ukInsert);
  // The failed insert adds nothing to the server.
  EXPECT_EQ(server.provider->RowCount(), 5);
}

// 20000 rows with 40 per packet, and no fetching on demand, so only explicit calls fetch more.
TEST(ClientDataSetPackets, TheFirstPacketReadsOnlyWhatItShows) {
  FactorServer server(20000);
  FactorModule module(server);
  TClientDataSet* cds = module.cds;
  cds->SetPacketRecords(40);
  cds->SetFetchOnDemand(false);
  server.provider->ResetRowsRead();
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), 40);
  // The provider counts rows read, and opening reads exactly one packet.
  EXPECT_EQ(server.provider->RowsRead(), 40u);
  EXPECT_FALSE(cds->AllFetched());

  // Without fetching on demand, navigation stops at the fetched rows.
  cds->Last();
  // Last stops at the fetched end instead of fetching.
  EXPECT_EQ(cds->RecNo(), 40);
  // GetNextPacket returns how many rows arrived.
  EXPECT_EQ(cds->GetNextPacket(), 40);
  EXPECT_EQ(cds->RecordCount(), 80);
  EXPECT_EQ(cds->RecNo(), 40);  // the cursor stays on its row
  EXPECT_FALSE(cds->Eof());
  cds->Next();
  // MF001 numbers start at F00000, so the 41st row is F00040.
  EXPECT_EQ(Col(cds, "MF001"), "F00040");
  // The provider reports its full count even though 80 rows were fetched.
  EXPECT_EQ(cds->ProviderRecordCount(), 20000);

  cds->FetchAll();
  EXPECT_TRUE(cds->AllFetched());
  EXPECT_EQ(cds->RecordCount(), 20000);
  // Once everything is fetched, another packet brings nothing.
  EXPECT_EQ(cds->GetNextPacket(), 0);
  cds->Last();
  EXPECT_EQ(Col(cds, "MF001"), "F19999");
}

TEST(ClientDataSetPackets, FetchOnDemandFetchesWhenNavigationRunsOut) {
  FactorServer server(100);
  FactorModule module(server);
  TClientDataSet* cds = module.cds;
  cds->SetPacketRecords(10);
  cds->Open();
  // Nine moves reach the tenth and last fetched row without a fetch.
  for (int i = 0; i < 9; ++i) cds->Next();
  EXPECT_EQ(cds->RecordCount(), 10);
  cds->Next();  // past the last fetched row: the next packet comes
  EXPECT_EQ(cds->RecordCount(), 20);
  EXPECT_EQ(Col(cds, "MF001"), "F00010");
  cds->Last();
  EXPECT_EQ(cds->RecordCount(), 100);
  EXPECT_TRUE(cds->Eof());
  cds->Close();

  // Locate looks at every row, fetching what is outstanding.
  cds->Open();
  EXPECT_TRUE(cds->Locate("MF001", Variant("F00077")));
  // RecNo counts from 1, so F00077 sits at record 78.
  EXPECT_EQ(cds->RecNo(), 78);
  cds->Close();

  // Packet size 0 opens with the definitions only; the next packet brings the rest.
  cds->SetPacketRecords(0);
  cds->SetFetchOnDemand(false);
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), 0);
  EXPECT_EQ(cds->FieldCount(), 5);
  // Packet size 0 fetches no rows at open, and this call then fetches all 100 rows.
  EXPECT_EQ(cds->GetNextPacket(), 100);
  EXPECT_TRUE(cds->Bof());
  EXPECT_EQ(Col(cds, "MF001"), "F00000");
  cds->Close();

  // A packet size of -1 fetches every row at open.
  cds->SetPacketRecords(-1);
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), 100);
  EXPECT_TRUE(cds->AllFetched());
}

TEST_F(ClientDataSetTest, DataRequestSetsTheConditionAndOrderOfTheNextOpen) {
  // The request is an array holding a condition and then an order. Rows 2 and 4 have MF004 "1" and
  // MF005 of at least 2, and descending order puts 4 first.
  cds->DataRequest(Variant::ArrayOf({Variant(u"HRSMF.MF004 = '1' and MF005 >= 2"), Variant("MF005 DESC")}));
  cds->Open();
  std::vector<std::string> numbers;
  for (cds->First(); !cds->Eof(); cds->Next()) numbers.push_back(Col(cds, "MF001"));
  EXPECT_EQ(numbers, (std::vector<std::string>{"F00004", "F00002"}));
  cds->Close();
  // A request that is not such an array is refused at once.
  EXPECT_THROW(cds->DataRequest(Variant("something else")), EDatabaseError);
  cds->DataRequest(Variant::ArrayOf({Variant("NOSUCH = 1"), Variant("")}));
  // A bad column fails only when the request is used at Open, and the dataset stays closed.
  EXPECT_THROW(cds->Open(), EDatabaseError);
  EXPECT_FALSE(cds->Active());
}

TEST_F(ClientDataSetTest, OrdersByFieldNamesAndNamedIndexes) {
  cds->Open();
  // Builds each row as MF001's last character plus MF004: "21" is F00002 with MF004 "1".
  auto order = [&] {
    std::string s;
    for (cds->First(); !cds->Eof(); cds->Next()) s += Col(cds, "MF001").back() + Col(cds, "MF004") + " ";
    return s;
  };
  cds->SetIndexFieldNames("MF004;MF001");
  // Sorting by MF004 and then MF001 puts rows 0, 2 and 4 (MF004 "1") before rows 1 and 3.
  EXPECT_EQ(order(), "01 21 41 12 32 ");
  cds->AddIndex("byNumberDesc", "MF001", TIndexOptions{ixDescending});
  cds->SetIndexName("byNumberDesc");
  EXPECT_EQ(order(), "41 32 21 12 01 ");
  // Selecting a named index clears the field-name ordering.
  EXPECT_TRUE(cds->IndexFieldNames().empty());
  // A posted row moves to its place.
  cds->First();
  cds->Edit();
  cds->FieldByName("MF001")->SetAsString("A");
  cds->Post();
  // Under descending order "A" sorts after every "F0000n", so the edited row moves to record 5.
  EXPECT_EQ(cds->RecNo(), 5);
  cds->SetIndexName("");
  // Without an index the rows return to fetched order, with the edited F00004 still in fifth
  // place.
  EXPECT_EQ(order(), "01 12 21 32 A1 ");  // the fetched order again
  EXPECT_THROW(cds->SetIndexFieldNames("NOSUCH"), EDatabaseError);
  EXPECT_THROW(cds->SetIndexName("missing"), EDatabaseError);

  // Case-insensitive order of texts.
  cds->Edit();
  cds->FieldByName("MF002")->SetAsString("apple");
  cds->Post();
  cds->AddIndex("byName", "MF002", TIndexOptions{ixCaseInsensitive});
  cds->SetIndexName("byName");
  cds->First();
  // Case-sensitively, "apple" would follow the "Factor" names, because uppercase letters sort
  // first. Case-insensitively "a" precedes "f", so it comes first.
  EXPECT_EQ(Col(cds, "MF002"), "apple");
}

TEST_F(ClientDataSetTest, AggregatesOverAllRows) {
  auto* sum = TComponent::Create<TAggregateField>(module.owner.get());
  sum->SetFieldName("TOTAL");
  sum->SetExpression("SUM(MF005)");
  sum->SetActive(true);
  sum->SetDataSet(cds);
  // The aggregate is added to persistent fields made for all five columns, with MF005 and FLAG as
  // floats.
  for (const char* name : {"MF001", "MF002", "MF004", "MF005", "FLAG"}) {
    auto* f = CreateFieldOfType(name == std::string("MF005") || name == std::string("FLAG") ? ftFloat : ftString,
                                *module.owner);
    f->SetFieldName(name);
    f->SetSize(20);
    f->SetDataSet(cds);
  }
  cds->SetAggregatesActive(true);
  cds->Open();
  EXPECT_EQ(sum->Value(), Variant(10.0));  // 0+1+2+3+4
  // A new expression takes effect without reopening the dataset.
  sum->SetExpression("MAX(MF001)");
  EXPECT_EQ(sum->AsString(), "F00004");
  // An aggregate is computed, so assigning to it is refused.
  EXPECT_THROW(sum->SetAsFloat(1), EDatabaseError);
}

TEST_F(ClientDataSetTest, ProviderTextsAreConvertedAndMalformedRowsRefused) {
  // The provider's rows hold wide strings and an integer MF005, which the dataset must convert.
  auto provider = std::make_shared<TMemoryProvider>(testing::FactorDefs(), "MF001", "FLAG");
  provider->AddRow({Variant(u"W1"), Variant(u"中文"), Variant("1"), Variant(1), Variant(1)});
  server.server->RegisterProvider("pvdWide", provider);
  cds->SetProviderName("pvdWide");
  cds->Open();
  EXPECT_EQ(Col(cds, "MF002"), Cp936("中文"));
  // The value takes the field's float type, not the integer the provider sent.
  EXPECT_EQ(cds->FieldByName("MF005")->Value().Type(), VarType::kFloat);
  cds->Close();

  // A server that sends rows of the wrong width.
  class TBadServer : public TDispatchObject {
   public:
    TBadServer() : TDispatchObject("Bad") {
      AddMethod(kAsOpen, 4, 4, [](VarArgs&) {
        ProviderOpenResult r;
        r.cursor = 1;
        r.fieldDefs = testing::FactorDefs();
        // The single row holds one value where five fields are defined.
        r.packet.rows = Variant::ArrayOf({Variant::ArrayOf({Variant("only one value")})});
        r.packet.allFetched = true;
        return OpenResultToVariant(r);
      });
      AddMethod(kAsClose, 2, 2, [](VarArgs&) { return Variant(); });
    }
  };
  module.connection->SetAppServer(Variant(DispatchPtr(std::make_shared<TBadServer>())));
  try {
    cds->Open();
    // Open must throw; reaching FAIL means the malformed row was accepted.
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "cdsMain: Malformed provider data: a row does not hold 5 values");
  }
  // The failed open leaves the dataset closed.
  EXPECT_FALSE(cds->Active());
}

TEST_F(ClientDataSetTest, LocalDatasetsAndTheSocketConnection) {
  // CreateDataSet keeps rows only here; applying has nowhere to go.
  auto* local = TComponent::Create<TClientDataSet>(module.owner.get());
  // Defining fields and calling CreateDataSet gives a dataset with no provider behind it.
  local->FieldDefs().Add("K", ftInteger);
  local->CreateDataSet();
  local->Append();
  local->FieldByName("K")->SetAsInteger(1);
  local->Post();
  // A local dataset logs changes like a fetched one.
  EXPECT_EQ(local->ChangeCount(), 1);
  // There is no provider, so applying throws.
  EXPECT_THROW(local->ApplyUpdates(0), EDatabaseError);
  // Emptying clears both the rows and the change log.
  local->EmptyDataSet();
  EXPECT_TRUE(local->IsEmpty());
  EXPECT_EQ(local->ChangeCount(), 0);
  local->SetReadOnly(true);
  EXPECT_THROW(local->Append(), EDatabaseError);

  // The socket connection with an in-process server serves as RemoteServer.
  auto* socket = TComponent::Create<TSocketConnection>(module.owner.get());
  // The socket connection serves the same in-process server, so pvdMain returns its five rows.
  socket->SetAppServer(server.AppServer());
  auto* viaSocket = TComponent::Create<TClientDataSet>(module.owner.get());
  viaSocket->SetProviderName("pvdMain");
  EXPECT_THROW(viaSocket->SetRemoteServer(local), EDatabaseError);  // a dataset is no connection
  viaSocket->SetRemoteServer(socket);
  viaSocket->Open();
  EXPECT_EQ(viaSocket->RecordCount(), 5);
}

}  // namespace
}  // namespace pellor
