/*
 * Exercises the dataset state machine through a client dataset fed by a fixture server holding
 * three rows (MF001 values F00000, F00001, F00002). HookAll records each event as "name/state" in
 * a shared log, and most tests clear that log just before the call under test, so each assertion
 * compares the exact event order of one action. The tests cover opening and closing, inserting,
 * editing, posting, cancelling and deleting, cursor flags, calculated and look-up fields,
 * searching, bookmarks, nested control disabling, and handlers bound by name from a data module.
 */
#include "platform/db/dataset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_fixture.h"
#include "platform/classes/properties.h"
#include "platform/db/client_dataset.h"
#include "platform/db/data_source.h"

namespace pellor {
namespace {

using testing::FactorModule;
using testing::FactorServer;
using Log = std::vector<std::string>;

// Indexes kDataSetStateNames by the enum value, so log entries carry the enum spellings such as
// dsBrowse.
std::string StateName(TDataSetState state) { return std::string(kDataSetStateNames[state]); }

// Logs every dataset event with the state it fired in.
void HookAll(TDataSet* ds, Log& log) {
  // The outer lambda makes one handler per event name. The inner one captures log by reference, so
  // the log must stay alive as long as the dataset can fire the handlers.
  auto hook = [&log](const char* name) {
    // The state is read when the event fires, so "BeforeOpen/dsInactive" next to
    // "AfterOpen/dsBrowse" shows which side of the state change each event falls on.
    return [&log, name](TDataSet* d) { log.push_back(std::string(name) + "/" + StateName(d->State())); };
  };
  ds->BeforeOpen = hook("BeforeOpen");
  ds->AfterOpen = hook("AfterOpen");
  ds->BeforeClose = hook("BeforeClose");
  ds->AfterClose = hook("AfterClose");
  ds->BeforeInsert = hook("BeforeInsert");
  ds->AfterInsert = hook("AfterInsert");
  ds->BeforeEdit = hook("BeforeEdit");
  ds->AfterEdit = hook("AfterEdit");
  ds->BeforePost = hook("BeforePost");
  ds->AfterPost = hook("AfterPost");
  ds->BeforeCancel = hook("BeforeCancel");
  ds->AfterCancel = hook("AfterCancel");
  ds->BeforeDelete = hook("BeforeDelete");
  ds->AfterDelete = hook("AfterDelete");
  ds->BeforeScroll = hook("BeforeScroll");
  ds->AfterScroll = hook("AfterScroll");
  // Tests that need their own behaviour assign a handler after HookAll, which replaces the logging
  // one for that event.
  ds->OnNewRecord = hook("OnNewRecord");
}

// Members are built in declaration order: the three-row server, then the module bound to it, then
// cds taken from the module. Reordering them would read module.cds before the module exists.
class DataSetTest : public ::testing::Test {
 protected:
  FactorServer server{3};
  FactorModule module{server};
  TClientDataSet* cds = module.cds;
  Log log;

  // MF001 identifies a row in the assertions below.
  std::string Current() { return cds->FieldByName("MF001")->AsString(); }
};

TEST_F(DataSetTest, OpenAndCloseFireTheirEventsAroundTheStateChange) {
  HookAll(cds, log);
  cds->Open();
  // Opening onto rows fires AfterScroll because the cursor lands on the first row. The empty open
  // below fires no scroll.
  EXPECT_EQ(log, (Log{"BeforeOpen/dsInactive", "AfterOpen/dsBrowse", "AfterScroll/dsBrowse"}));
  EXPECT_TRUE(cds->Bof());
  EXPECT_FALSE(cds->Eof());
  EXPECT_EQ(cds->RecordCount(), 3);
  EXPECT_EQ(cds->FieldCount(), 5);  // default fields from the provider's definitions
  EXPECT_EQ(cds->FieldByName("mf001")->DataType(), ftString);
  EXPECT_EQ(cds->FieldByName("MF001")->Size(), 6);
  EXPECT_TRUE(cds->FieldByName("MF001")->Required());
  log.clear();
  cds->Close();
  EXPECT_EQ(log, (Log{"BeforeClose/dsBrowse", "AfterClose/dsInactive"}));
  EXPECT_EQ(cds->FieldCount(), 0);  // default fields go with the data
  // A closed dataset has no record count to report and throws instead.
  EXPECT_THROW(cds->RecordCount(), EDatabaseError);

  // An empty result opens without a scroll.
  cds->DataRequest(Variant::ArrayOf({Variant("1=2"), Variant("MF001")}));
  log.clear();
  cds->Open();
  EXPECT_EQ(log, (Log{"BeforeOpen/dsInactive", "AfterOpen/dsBrowse"}));
  EXPECT_TRUE(cds->IsEmpty());
  EXPECT_TRUE(cds->Bof() && cds->Eof());
}

TEST_F(DataSetTest, NewRecordStampsAndDefaultsBeforeAfterInsertAndStaysUnmodified) {
  cds->Open();
  cds->Last();
  HookAll(cds, log);
  // Replaces the logging OnNewRecord from HookAll. It writes FLAG and MF004 while the state is
  // already dsInsert.
  cds->OnNewRecord = [this](TDataSet* d) {
    log.push_back("OnNewRecord/" + StateName(d->State()));
    d->FieldByName("FLAG")->SetAsString("-1");   // stamp
    d->FieldByName("MF004")->SetAsString("1");   // default
  };
  cds->FieldByName("MF004")->OnChange = [this](TField* f) { log.push_back("MF004.OnChange=" + f->AsString()); };
  cds->Append();
  EXPECT_EQ(log, (Log{"BeforeInsert/dsBrowse", "BeforeScroll/dsBrowse", "OnNewRecord/dsInsert",
                      "MF004.OnChange=1", "AfterInsert/dsInsert", "AfterScroll/dsInsert"}));
  // Values written in OnNewRecord do not mark the record modified. The navigation test relies on
  // this when it cancels an untouched appended row.
  EXPECT_FALSE(cds->Modified());
  // An unposted record has no record number. The browse rows still count it: 4 rows, and it is the
  // active one at zero-based index 3.
  EXPECT_EQ(cds->RecNo(), -1);
  EXPECT_EQ(cds->BrowseRowCount(), 4);
  EXPECT_EQ(cds->BrowseActiveRow(), 3);

  log.clear();
  cds->FieldByName("MF001")->SetAsString("N1");
  EXPECT_TRUE(cds->Modified());
  cds->Post();
  // Post moves from dsInsert to dsBrowse without any scroll event.
  EXPECT_EQ(log, (Log{"BeforePost/dsInsert", "AfterPost/dsBrowse"}));
  EXPECT_EQ(cds->RecordCount(), 4);
  EXPECT_EQ(Current(), "N1");
  EXPECT_EQ(cds->FieldByName("FLAG")->AsInteger(), -1);
}

TEST_F(DataSetTest, SilentAbortInBeforePostKeepsTheRecordAndRequiredFieldsAreCheckedAfterIt) {
  cds->Open();
  HookAll(cds, log);
  bool refuse = true;
  // Throwing EAbort from BeforePost stops the post silently. Post rethrows it, and no row is
  // added.
  cds->BeforePost = [&](TDataSet*) {
    log.push_back("BeforePost");
    if (refuse) throw EAbort();
  };
  cds->Append();
  cds->FieldByName("MF002")->SetAsString("x");
  log.clear();
  EXPECT_THROW(cds->Post(), EAbort);
  EXPECT_EQ(log, (Log{"BeforePost"}));
  // The record stays in insert mode with its typed values, so a second Post can be tried.
  EXPECT_EQ(cds->State(), dsInsert);
  EXPECT_EQ(cds->RecordCount(), 3);

  // The provider's definitions make MF001 required: checked after BeforePost.
  refuse = false;
  log.clear();
  try {
    cds->Post();
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'MF001' must have a value");
  }
  EXPECT_EQ(log, (Log{"BeforePost"}));
  EXPECT_EQ(cds->State(), dsInsert);

  // OnPostError may turn the failure into the silent abort.
  cds->OnPostError = [](TDataSet*, EDatabaseError&, TDataAction& action) { action = daAbort; };
  EXPECT_THROW(cds->Post(), EAbort);
  cds->FieldByName("MF001")->SetAsString("N2");
  cds->FieldByName("MF004")->SetAsString("1");
  cds->Post();
  EXPECT_EQ(cds->State(), dsBrowse);
}

TEST_F(DataSetTest, NavigationPostsAModifiedRecordAndCancelsAnUntouchedNewOne) {
  cds->Open();
  HookAll(cds, log);
  cds->Edit();
  cds->FieldByName("MF002")->SetAsString("changed");
  log.clear();
  cds->Next();
  // Leaving a modified record posts it first. The scroll events fire only after the state is back
  // to browse.
  EXPECT_EQ(log, (Log{"BeforePost/dsEdit", "AfterPost/dsBrowse", "BeforeScroll/dsBrowse", "AfterScroll/dsBrowse"}));
  cds->First();
  EXPECT_EQ(cds->FieldByName("MF002")->AsString(), "changed");

  cds->Append();  // nothing typed
  log.clear();
  cds->First();
  // Only the first event is checked: an appended row with nothing typed is cancelled, not posted,
  // so the count stays 3.
  EXPECT_EQ(log.front(), "BeforeCancel/dsInsert");
  EXPECT_EQ(cds->RecordCount(), 3);

  // Next on the last row tries to move and reaches Eof: both scroll events.
  // Once at Eof only BeforeScroll fires (a handler may fetch more there).
  cds->Last();
  // Last, then Prior, then Next leaves the cursor on the last row with Eof still false. Only a
  // later attempt to move past the row sets Eof.
  cds->Prior();
  cds->Next();
  log.clear();
  // MoveBy returns how many rows it actually moved, 0 here.
  EXPECT_EQ(cds->MoveBy(1), 0);
  EXPECT_EQ(log, (Log{"BeforeScroll/dsBrowse", "AfterScroll/dsBrowse"}));
  EXPECT_TRUE(cds->Eof());
  log.clear();
  EXPECT_EQ(cds->MoveBy(1), 0);
  EXPECT_EQ(log, (Log{"BeforeScroll/dsBrowse"}));
}

// Each step runs on the state left by the one before. Last sets Eof, but reaching the last row
// with Next does not. Next at Eof stays put. MoveBy(-5) stops at the first row and sets Bof.
// SetRecNo clears both flags.
TEST_F(DataSetTest, CursorPositionsAndFlags) {
  cds->Open();
  struct Step {
    std::function<void()> act;
    int recNo;
    bool bof, eof;
  } steps[] = {
      {[&] { cds->First(); }, 1, true, false},
      {[&] { cds->Next(); }, 2, false, false},
      {[&] { cds->Last(); }, 3, false, true},
      {[&] { cds->Next(); }, 3, false, true},
      {[&] { cds->Prior(); }, 2, false, false},
      {[&] { cds->MoveBy(-5); }, 1, true, false},
      {[&] { cds->SetRecNo(3); }, 3, false, false},
  };
  int i = 0;
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(cds->RecNo(), s.recNo) << "step " << i;
    EXPECT_EQ(cds->Bof(), s.bof) << "step " << i;
    EXPECT_EQ(cds->Eof(), s.eof) << "step " << i;
    ++i;
  }
}

TEST_F(DataSetTest, EditCancelAndDeleteSequences) {
  cds->Open();
  HookAll(cds, log);
  // Worked numbers: the second row's FLAG is 1, so Edit stores -(1 + 1) = -2, and Cancel restores
  // the stored 1.
  cds->AfterEdit = [this](TDataSet* d) {
    log.push_back("AfterEdit/" + StateName(d->State()));
    d->FieldByName("FLAG")->SetAsFloat(-(d->FieldByName("FLAG")->AsFloat() + 1));
  };
  cds->Next();
  log.clear();
  cds->Edit();
  EXPECT_EQ(log, (Log{"BeforeEdit/dsBrowse", "AfterEdit/dsEdit"}));
  EXPECT_EQ(cds->FieldByName("FLAG")->AsInteger(), -2);
  log.clear();
  cds->Cancel();
  EXPECT_EQ(log, (Log{"BeforeCancel/dsEdit", "AfterCancel/dsBrowse"}));
  EXPECT_EQ(cds->FieldByName("FLAG")->AsInteger(), 1);

  cds->Insert();  // before the second row
  log.clear();
  cds->Cancel();
  // Cancelling an insert fires BeforeScroll while still in dsInsert, then returns the cursor to
  // the row the insert was placed before (F00001).
  EXPECT_EQ(log, (Log{"BeforeCancel/dsInsert", "BeforeScroll/dsInsert", "AfterCancel/dsBrowse",
                      "AfterScroll/dsBrowse"}));
  EXPECT_EQ(Current(), "F00001");

  log.clear();
  cds->Delete();
  EXPECT_EQ(log, (Log{"BeforeDelete/dsBrowse", "BeforeScroll/dsBrowse", "AfterDelete/dsBrowse",
                      "AfterScroll/dsBrowse"}));
  EXPECT_EQ(Current(), "F00002");  // the next row takes the place
  cds->Delete();
  EXPECT_EQ(Current(), "F00000");  // the last row gone: the one before
  cds->Delete();
  EXPECT_TRUE(cds->IsEmpty());
  // Deleting from an empty dataset is refused.
  EXPECT_THROW(cds->Delete(), EDatabaseError);
  // Edit on an empty dataset inserts.
  cds->Edit();
  EXPECT_EQ(cds->State(), dsInsert);
}

// An exception from OnNewRecord discards the new record. The state, the current row and the count
// are left as they were before Append.
TEST_F(DataSetTest, FailingNewRecordReturnsToBrowse) {
  cds->Open();
  cds->Next();
  cds->OnNewRecord = [](TDataSet*) { throw EDatabaseError("no numbers left"); };
  EXPECT_THROW(cds->Append(), EDatabaseError);
  EXPECT_EQ(cds->State(), dsBrowse);
  EXPECT_EQ(Current(), "F00001");
  EXPECT_EQ(cds->RecordCount(), 3);
}

TEST_F(DataSetTest, CalculatedAndLookupFieldsFollowTheRecord) {
  // A persistent set of fields: two data fields, a calculated one, an
  // internal-calculated read-only one and a look-up into a second dataset.
  TComponent* dm = module.owner.get();
  // Sets the field name and kind before attaching, so each persistent field joins cds fully
  // described.
  auto make = [&](TField* f, const char* name, TFieldKind kind) {
    f->SetFieldName(name);
    f->SetFieldKind(kind);
    f->SetDataSet(cds);
    return f;
  };
  make(TComponent::Create<TStringField>(dm), "MF001", fkData);
  auto* score = make(TComponent::Create<TFloatField>(dm), "MF005", fkData);
  make(TComponent::Create<TStringField>(dm), "MF004", fkData);
  auto* doubled = make(TComponent::Create<TFloatField>(dm), "DOUBLE", fkCalculated);
  auto* selected = make(TComponent::Create<TStringField>(dm), "MultiSelected", fkInternalCalc);
  selected->SetReadOnly(true);
  // Index 0 moves this field to the front of the field list, which Fields(0) confirms after Open.
  selected->SetIndex(0);
  auto* kind = make(TComponent::Create<TStringField>(dm), "KINDNAME", fkLookup);

  auto* kinds = TComponent::Create<TClientDataSet>(dm);
  kinds->FieldDefs().Add("CODE", ftString, 1);
  kinds->FieldDefs().Add("NAME", ftString, 10);
  kinds->CreateDataSet();
  // Fills the look-up table with two code/name rows through the normal Append and Post path.
  for (auto [code, name] : {std::pair{"1", "written"}, std::pair{"2", "interview"}}) {
    kinds->Append();
    kinds->FieldByName("CODE")->SetAsString(code);
    kinds->FieldByName("NAME")->SetAsString(name);
    kinds->Post();
  }
  // KINDNAME shows the NAME of the kinds row whose CODE equals this record's MF004.
  kind->SetLookupDataSet(kinds);
  kind->SetKeyFields("MF004");
  kind->SetLookupKeyFields("CODE");
  kind->SetLookupResultField("NAME");

  std::vector<TDataSetState> states;
  // Records the state each calculation runs in. DOUBLE is twice MF005.
  cds->OnCalcFields = [&](TDataSet* d) {
    states.push_back(d->State());
    d->FieldByName("DOUBLE")->SetAsFloat(d->FieldByName("MF005")->AsFloat() * 2);
    d->FieldByName("MultiSelected")->SetAsString("N");
  };
  cds->Open();
  EXPECT_EQ(cds->Fields(0), selected);
  cds->Next();
  EXPECT_EQ(doubled->AsFloat(), 2.0);
  EXPECT_EQ(selected->AsString(), "N");
  EXPECT_EQ(kind->AsString(), "interview");
  // Calculations run in dsCalcFields, and the dataset returns to dsBrowse afterwards.
  EXPECT_EQ(states.back(), dsCalcFields);
  EXPECT_EQ(cds->State(), dsBrowse);

  cds->Edit();
  score->SetAsFloat(21);
  // While editing, each field change reruns OnCalcFields and the look-up: MF005 = 21 gives DOUBLE
  // 42, and MF004 "1" gives "written".
  EXPECT_EQ(doubled->AsFloat(), 42.0);  // recalculated on every change
  cds->FieldByName("MF004")->SetAsString("1");
  EXPECT_EQ(kind->AsString(), "written");
  cds->Cancel();

  // A grid reads another row without moving the cursor.
  std::string other;
  // The row index is zero-based. Row 2 is the third row, with MF005 2 (DOUBLE 4) and MF004 "1"
  // ("written"). The current record stays at RecNo 2.
  cds->WithBrowseRow(2, [&] { other = doubled->AsString() + "/" + kind->AsString(); });
  EXPECT_EQ(other, "4/written");
  EXPECT_EQ(cds->RecNo(), 2);
}

TEST_F(DataSetTest, LocateMovesOnlyWhenFoundAndLookupNeverMoves) {
  cds->Open();
  HookAll(cds, log);
  // A semicolon-separated field list takes an array of values in the same order.
  EXPECT_TRUE(cds->Locate("MF001;MF004", Variant::ArrayOf({Variant("F00002"), Variant("1")})));
  EXPECT_EQ(log, (Log{"BeforeScroll/dsBrowse", "AfterScroll/dsBrowse"}));
  EXPECT_EQ(cds->RecNo(), 3);

  log.clear();
  EXPECT_FALSE(cds->Locate("MF001;MF004", Variant::ArrayOf({Variant("F00002"), Variant("2")})));
  // A failed Locate fires BeforeScroll but not AfterScroll, and the cursor stays on record 3.
  EXPECT_EQ(log, (Log{"BeforeScroll/dsBrowse"}));
  EXPECT_EQ(cds->RecNo(), 3);

  EXPECT_TRUE(cds->Locate("MF002", Variant("factor 1"), TLocateOptions{loCaseInsensitive}));
  EXPECT_EQ(cds->RecNo(), 2);
  EXPECT_FALSE(cds->Locate("MF002", Variant("Factor"), {}));
  // loPartialKey matches on a prefix. "Factor" finds the first row, whose MF002 is "Factor 1".
  EXPECT_TRUE(cds->Locate("MF002", Variant("Factor"), TLocateOptions{loPartialKey}));
  EXPECT_EQ(cds->RecNo(), 1);
  EXPECT_TRUE(cds->Locate("MF005", Variant("2"), {}));  // a numeric text finds a number
  EXPECT_EQ(cds->RecNo(), 3);
  // Two field names with one plain value do not match up, so the call throws.
  EXPECT_THROW(cds->Locate("MF001;MF004", Variant("F00001"), {}), EDatabaseError);

  cds->First();
  // Lookup returns the requested fields as an array, or null when no row matches, and never moves
  // the cursor.
  EXPECT_EQ(cds->Lookup("MF001", Variant("F00001"), "MF002;MF005"),
            Variant::ArrayOf({Variant("Factor 1"), Variant(1.0)}));
  EXPECT_TRUE(cds->Lookup("MF001", Variant("nothing"), "MF002").IsNull());
  EXPECT_EQ(cds->RecNo(), 1);
}

TEST_F(DataSetTest, BookmarksSurviveOrderAndInsertsButNotDeletion) {
  cds->Open();
  cds->Next();
  TBookmark second = cds->GetBookmark();
  // The order is switched twice, first to MF005 ascending and then to a named descending index.
  // The cursor stays on its row each time.
  cds->SetIndexFieldNames("MF005");
  cds->AddIndex("byScoreDesc", "MF005", TIndexOptions{ixDescending});
  cds->SetIndexName("byScoreDesc");
  EXPECT_EQ(Current(), "F00001");  // the cursor stays on its row when the order changes
  cds->First();
  cds->Append();
  cds->FieldByName("MF001")->SetAsString("X");
  cds->FieldByName("MF004")->SetAsString("1");
  cds->FieldByName("MF005")->SetAsFloat(1.5);
  cds->Post();
  EXPECT_EQ(cds->RecNo(), 2);  // posted into its place in the order: 2, 1.5, 1, 0
  cds->GotoBookmark(second);
  EXPECT_EQ(Current(), "F00001");
  // A bookmark keeps pointing at its row while the order changes and a new row is inserted ahead
  // of it: F00001 is now record 3 of 2, 1.5, 1, 0.
  EXPECT_EQ(cds->RecNo(), 3);
  EXPECT_EQ(cds->CompareBookmarks(second, cds->GetBookmark()), 0);
  cds->Delete();
  EXPECT_FALSE(cds->BookmarkValid(second));
  try {
    cds->GotoBookmark(second);
    FAIL();
  } catch (const EDatabaseError& e) {
    // The message is prefixed with the dataset's name.
    EXPECT_STREQ(e.what(), "cdsMain: Record not found");
  }
}

TEST_F(DataSetTest, DisabledControlsHearOneChangeAtTheEnd) {
  TDataSource* ds = TComponent::Create<TDataSource>(module.owner.get());
  ds->SetDataSet(cds);
  int changes = 0, states = 0;
  ds->OnDataChange = [&](TObject*, TField*) { ++changes; };
  ds->OnStateChange = [&](TObject*) { ++states; };
  cds->Open();
  EXPECT_EQ(states, 1);
  changes = 0;
  // Calls nest, so controls stay disabled until the second EnableControls. That call reports the
  // batched changes as one data change.
  cds->DisableControls();
  cds->DisableControls();
  cds->Next();
  cds->Edit();
  cds->FieldByName("MF002")->SetAsString("x");
  cds->Post();
  cds->EnableControls();
  EXPECT_EQ(changes, 0);  // calls nest
  cds->EnableControls();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(states, 1);  // browse again: the state seen last did not change
  EXPECT_FALSE(cds->ControlsDisabled());
}

// A data module binds its handlers to the dataset by name, as templates do.
class TdmBound : public TComponent {
  PELLOR_CLASS(TdmBound);

 public:
  explicit TdmBound(TComponent* owner) : TComponent(owner) {}
  Log log;
  void cdsMainBeforePost(TDataSet* d) { log.push_back("cdsMainBeforePost " + d->Name()); }
  void cdsMainNewRecord(TDataSet* d) { d->FieldByName("MF004")->SetAsString("1"); }

 private:
  static void DefineProperties(PropertyBuilder<TdmBound>& p) {
    p.Handler("cdsMainBeforePost", &TdmBound::cdsMainBeforePost).Handler("cdsMainNewRecord", &TdmBound::cdsMainNewRecord);
  }
};
PELLOR_DEFINE_CLASS(TdmBound, TComponent);

TEST_F(DataSetTest, HandlersAreBoundByName) {
  auto dm = TComponent::CreateUnowned<TdmBound>();
  auto* data = TComponent::Create<TClientDataSet>(dm.get());
  data->SetName("cdsMain");
  SetPropValue(*data, "ProviderName", Variant("pvdMain"));
  data->SetRemoteServer(module.connection);
  // Binds the dataset's event to the data module's handler by the handler's registered name.
  BindEvent(*data, "BeforePost", *dm, "cdsMainBeforePost");
  BindEvent(*data, "OnNewRecord", *dm, "cdsMainNewRecord");
  // Event names are looked up without regard to case.
  EXPECT_TRUE(EventAssigned(*data, "beforepost"));
  data->Open();
  data->Append();
  EXPECT_EQ(data->FieldByName("MF004")->AsString(), "1");
  data->FieldByName("MF001")->SetAsString("B1");
  data->Post();
  // BeforePost gets the dataset itself, so the handler sees the name set above.
  EXPECT_EQ(dm->log, Log{"cdsMainBeforePost cdsMain"});
}

}  // namespace
}  // namespace pellor
