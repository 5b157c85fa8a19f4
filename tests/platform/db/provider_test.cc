/*
 * Tests the provider layer. Field definitions, apply results, open results, deltas and packets are
 * converted to and from Variant shapes, with round trips checked and malformed input refused with
 * a message naming the bad part. Further tests cover the value comparison and row checks behind
 * optimistic updates, how per-row refusals become apply errors, the dispatch server that serves
 * providers by name, the memory provider's cursor limit, and parsing of SQL conditions and
 * orderings against column positions. ExpectMalformed is the shared check for refusals.
 */
#include "platform/db/provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_fixture.h"
#include "platform/db/memory_provider.h"
#include "platform/db/sql_condition.h"
#include "platform/rtl/codepage.h"

namespace pellor {
namespace {

using testing::FactorServer;

// Passes only when f throws EDatabaseError and its message contains part. Any other exception type
// escapes and fails the test.
void ExpectMalformed(const std::function<void()>& f, const std::string& part) {
  try {
    f();
    ADD_FAILURE() << "no error for " << part;
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
  }
}

TEST(ProviderShapes, RoundTripThroughVariants) {
  std::vector<TFieldDef> defs = testing::FactorDefs();
  // A precision of 10 on one definition shows that non-default values survive the round trip.
  defs[3].precision = 10;
  std::vector<TFieldDef> back = FieldDefsFromVariant(FieldDefsToVariant(defs));
  ASSERT_EQ(back.size(), defs.size());
  EXPECT_EQ(back[0].name, "MF001");
  EXPECT_EQ(back[0].dataType, ftString);
  EXPECT_EQ(back[0].size, 6);
  EXPECT_TRUE(back[0].required);
  EXPECT_EQ(back[3].precision, 10);

  ApplyResult result;
  result.errorCount = 1;
  result.committed = false;
  // A single error with row id 7, message "refused", context "Modify" and current values ["x"], to
  // check each part comes back.
  result.errors.push_back(ApplyError{7, "refused", 1, 0, "Modify", Variant::ArrayOf({Variant("x")})});
  ApplyResult r2 = ApplyResultFromVariant(ApplyResultToVariant(result));
  EXPECT_EQ(r2.errorCount, 1);
  EXPECT_FALSE(r2.committed);
  ASSERT_EQ(r2.errors.size(), 1u);
  EXPECT_EQ(r2.errors[0].rowId, 7);
  EXPECT_EQ(r2.errors[0].message, "refused");
  EXPECT_EQ(r2.errors[0].currentValues, Variant::ArrayOf({Variant("x")}));

  ProviderOpenResult open;
  open.cursor = 3;
  open.fieldDefs = defs;
  open.packet.rows = Variant::ArrayOf({Variant::ArrayOf({Variant("a")})});
  ProviderOpenResult o2 = OpenResultFromVariant(OpenResultToVariant(open));
  EXPECT_EQ(o2.cursor, 3);
  EXPECT_EQ(o2.packet.rows, open.packet.rows);
  // allFetched was never set and comes back false.
  EXPECT_FALSE(o2.packet.allFetched);
}

TEST(ProviderShapes, HostileInputIsRefusedWithAReason) {
  // Builds a one-definition list in the [name, type, size] shape.
  auto def = [](Variant name, Variant type, Variant size) {
    return Variant::ArrayOf({Variant::ArrayOf({name, type, size})});
  };
  ExpectMalformed([] { FieldDefsFromVariant(Variant("x")); }, "field definitions is not");
  ExpectMalformed([&] { FieldDefsFromVariant(def(Variant(""), Variant("ftString"), Variant(1))); }, "has no name");
  ExpectMalformed([&] { FieldDefsFromVariant(def(Variant("A"), Variant("ftNope"), Variant(1))); }, "unknown type 'ftNope'");
  ExpectMalformed([&] { FieldDefsFromVariant(def(Variant("A"), Variant("ftString"), Variant(-1))); }, "has the size -1");
  ExpectMalformed([&] { FieldDefsFromVariant(def(Variant("A"), Variant("ftString"), Variant("big"))); }, "is not an integer");
  ExpectMalformed(
      [] {
        Variant twice = Variant::ArrayOf({Variant::ArrayOf({Variant("A"), Variant("ftString"), Variant(1)}),
                                          Variant::ArrayOf({Variant("a"), Variant("ftString"), Variant(1)})});
        FieldDefsFromVariant(twice);
      },
      "defined twice");
  Variant names = Variant::ArrayOf({Variant("A"), Variant("B")});
  // A delta is [field names, changes]. In each change the first element is the kind, the second
  // the row id and the fourth the values, which must match the two names.
  auto delta = [&](Variant change) { return Variant::ArrayOf({names, Variant::ArrayOf({change})}); };
  ExpectMalformed([&] { DeltaFromVariant(delta(Variant::ArrayOf({Variant(9), Variant(1), Variant(), Variant(), Variant()}))); },
                  "delta change 0 has the unknown kind 9");
  ExpectMalformed(
      [&] {
        DeltaFromVariant(delta(Variant::ArrayOf({Variant(kDeltaInsert), Variant(1), Variant(),
                                                 Variant::ArrayOf({Variant(1)}), Variant()})));
      },
      "delta change 0 values has 1 values for 2 fields");
  ExpectMalformed(
      [&] { DeltaFromVariant(delta(Variant::ArrayOf({Variant(kDeltaDelete), Variant(1), Variant()}))); },
      "delta change 0 has too few elements");
  // The message names the change by its position among many.
  std::vector<Variant> changes(12, Variant::ArrayOf({Variant(kDeltaInsert), Variant(1), Variant(),
                                                     Variant::ArrayOf({Variant("a"), Variant("b")}), Variant()}));
  changes.push_back(Variant::ArrayOf({Variant(kDeltaInsert), Variant("x"), Variant(), Variant(), Variant()}));
  ExpectMalformed([&] { DeltaFromVariant(Variant::ArrayOf({names, Variant::ArrayOf(changes)})); },
                  "delta change 12 row id is not an integer");
  // A negative error count is refused.
  ExpectMalformed([] { ApplyResultFromVariant(Variant::ArrayOf({Variant(-1), Variant::Array(-1), Variant(true)})); },
                  "error count -1");
  // A packet whose rows element is not an array is refused.
  ExpectMalformed([] { PacketFromVariant(Variant::ArrayOf({Variant(5), Variant(true)})); }, "packet rows");
}

// The one comparison both providers' optimistic checks use.
TEST(ProviderApplyRules, VersionValuesCompareByMeaning) {
  const std::string gb = "\xD6\xD0";  // one double-byte character in 936
  struct Case {
    Variant held, original;
    bool same;
  } cases[] = {
      {Variant::Null(), Variant(), true},
      {Variant::Null(), Variant(""), false},
      {Variant(int64_t{3}), Variant(3.0), true},
      {Variant(int64_t{9007199254740993}), Variant(int64_t{9007199254740992}), false},  // not through double
      {Variant(int64_t{12}), Variant("12"), true},
      {Variant("x"), Variant(int64_t{0}), false},  // a text that is no number
      {Variant("AB  "), Variant("AB"), true},
      {Variant("AB"), Variant("ab"), false},
      {Variant(gb + " "), Variant(AnsiToWide(gb, 936)), true},
      {Variant(gb), Variant(u"\u6587"), false},
  };
  // Code page 936 is used to compare narrow text with wide text. Worked number: 9007199254740993
  // and 9007199254740992 become the same double, so they differ only when integers are compared
  // exactly. Null matches an unassigned Variant but not empty text. Trailing blanks are ignored
  // but case is not.
  for (const Case& c : cases) {
    EXPECT_EQ(SameVersionValue(c.held, c.original, 936), c.same) << c.held.AsString() << " / " << c.original.AsString();
  }
}

TEST(ProviderApplyRules, TheVersionColumnAloneDecidesWhenTheDeltaCarriesIt) {
  std::vector<Variant> held{Variant("K1"), Variant("new name"), Variant(int64_t{4})};
  std::vector<Variant> same{Variant("K1"), Variant("old name"), Variant(int64_t{4})};
  std::vector<Variant> bumped{Variant("K1"), Variant("new name"), Variant(int64_t{5})};
  // Index 2 names the version column. Only it is compared, so the differing names do not matter
  // when the versions match.
  EXPECT_TRUE(RowUnchanged(held, same, {}, 2, 936));
  EXPECT_FALSE(RowUnchanged(held, bumped, {}, 2, 936));
  // Without it every value counts; `columns` reads both rows by delta position.
  EXPECT_FALSE(RowUnchanged(held, same, {}, -1, 936));
  EXPECT_TRUE(RowUnchanged(held, same, {0, 2}, -1, 936));
  // A value the client did not send counts as null.
  EXPECT_FALSE(RowUnchanged(held, {Variant("K1")}, {}, -1, 936));
}

TEST(ProviderApplyRules, RefusalsBecomeErrorsAndTooManyStopTheDelta) {
  DeltaChange change;
  change.kind = ukDelete;
  change.rowId = 9;
  // TryApplyRow turns a refusal and a conversion error into ERowRefused (the conversion error gets
  // kApplyErrorInvalid). It returns empty on success and lets a connection error through.
  std::optional<ERowRefused> refusal = TryApplyRow([] { RefuseChangedRow(Variant::ArrayOf({Variant("K1")})); });
  ASSERT_TRUE(refusal.has_value());
  std::optional<ERowRefused> invalid = TryApplyRow([] { throw EConvertError("'x' is not a valid integer"); });
  ASSERT_TRUE(invalid.has_value());
  EXPECT_EQ(invalid->Code(), kApplyErrorInvalid);
  EXPECT_FALSE(TryApplyRow([] {}).has_value());
  EXPECT_THROW(TryApplyRow([] { throw EConnectionError("gone"); }), EConnectionError);

  ApplyResult result;
  // The error takes the change's row id and its kind as the context "Delete". With 1 as the last
  // argument, this first refusal returns true and leaves committed set.
  EXPECT_TRUE(RecordRefusal(result, change, *refusal, 1));
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].rowId, 9);
  EXPECT_EQ(result.errors[0].errorCode, kApplyErrorChanged);
  EXPECT_EQ(result.errors[0].message, kApplyChangedMessage);
  EXPECT_EQ(result.errors[0].context, "Delete");
  EXPECT_EQ(result.errors[0].currentValues[0].AsString(), "K1");
  EXPECT_TRUE(result.committed);
  // A second refusal under the same limit returns false and clears committed.
  EXPECT_FALSE(RecordRefusal(result, change, *invalid, 1));
  EXPECT_FALSE(result.committed);
}

TEST(ProviderServer, ServesRegisteredProvidersByName) {
  FactorServer server(3);
  Variant app = server.AppServer();
  EXPECT_EQ(DispatchCall(app, kAsGetProviderNames), Variant::ArrayOf({Variant("pvdMain")}));
  // Provider names match without regard to case. The arguments are provider, condition, order and
  // packet size: size 1 returns one of the two matching rows.
  Variant open = DispatchCall(app, "as_open", {Variant("PVDMAIN"), Variant("MF005 > 0"), Variant(""), Variant(1)});
  ProviderOpenResult r = OpenResultFromVariant(open);
  EXPECT_EQ(r.packet.rows.Count(), 1);
  EXPECT_FALSE(r.packet.allFetched);
  // A count of -1 fetches the rest and marks the cursor fully fetched.
  ProviderPacket rest = PacketFromVariant(DispatchCall(app, kAsGetRecords, {Variant("pvdMain"), Variant(r.cursor), Variant(-1)}));
  EXPECT_EQ(rest.rows.Count(), 1);
  EXPECT_TRUE(rest.allFetched);
  EXPECT_EQ(DispatchCall(app, kAsGetRecordCount, {Variant("pvdMain"), Variant(0)}), Variant(int64_t{2}));
  EXPECT_EQ(server.provider->OpenCursors(), 1);
  // Closing the cursor frees it in the provider, taking the count from 1 to 0.
  DispatchCall(app, kAsClose, {Variant("pvdMain"), Variant(r.cursor)});
  EXPECT_EQ(server.provider->OpenCursors(), 0);
  try {
    DispatchCall(app, kAsOpen, {Variant("pvdNone"), Variant(), Variant(), Variant(1)});
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Provider 'pvdNone' not found");
  }
  // A negative packet size is refused, and so is an unknown cursor below.
  EXPECT_THROW(DispatchCall(app, kAsOpen, {Variant("pvdMain"), Variant(), Variant(), Variant(-5)}), EDatabaseError);
  EXPECT_THROW(DispatchCall(app, kAsGetRecords, {Variant("pvdMain"), Variant(999), Variant(1)}), EDatabaseError);
}

TEST(MemoryProvider, CursorsAreBounded) {
  FactorServer server(2);
  for (int i = 0; i < 100; ++i) server.provider->Open(Variant(), Variant(), 1);
  // A hundred opens that are never closed leave 64 open cursors, so the memory provider caps them
  // at 64.
  EXPECT_EQ(server.provider->OpenCursors(), 64);
}

class SqlConditionTest : public ::testing::Test {
 protected:
  std::vector<std::string> names{"MF001", "MF002", "MF005", "MF004"};
  // Resolves a name, without regard to case, to its position in names, or -1 when unknown. Eval
  // reads row values by these positions.
  ColumnResolver resolve = [this](std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (SameText(names[i], name)) return static_cast<int>(i);
    return -1;
  };
  bool Eval(const std::string& condition, const std::vector<Variant>& row) {
    return SqlCondition::Parse(condition, resolve)->Matches([&](int c) { return row[c]; });
  }
};

TEST_F(SqlConditionTest, ConditionsEvaluateAsSql) {
  // MF002 is null here, which drives the three-valued cases below.
  std::vector<Variant> row{Variant("A01"), Variant::Null(), Variant(15.5), Variant("1")};
  struct Case {
    const char* condition;
    bool result;
  } cases[] = {
      {"", true},
      {"1=1", true},
      {"1=2", false},
      {"MF001 = 'A01'", true},
      {"mf001 <> 'A01'", false},
      {"MF001 = 'A01  '", true},  // trailing blanks do not count
      {"MF002 = 'x'", false},     // null compares unknown
      {"NOT MF002 = 'x'", false},
      {"NOT (MF002 = 'x') OR 1=1", true},
      {"MF002 IS NULL", true},
      {"MF002 IS NOT NULL", false},
      {"MF005 BETWEEN 10 AND 20", true},
      {"MF005 NOT BETWEEN 10 AND 20", false},
      {"MF005 > '9'", true},  // a numeric text compares as a number
      {"MF005 = -15.5", false},
      {"MF005 >= 15.5", true},
      {"MF001 LIKE 'A%'", true},
      {"MF001 LIKE '_01'", true},
      {"MF001 LIKE '%0'", false},
      {"MF001 NOT LIKE 'B%'", true},
      {"MF004 IN ('1', '2')", true},
      {"MF004 NOT IN ('2', '3')", true},
      {"(MF004 = '2' OR MF005 >= 15.5) AND HRSMF.MF001 = N'A01'", true},
      {"MF004 = '2' OR MF005 >= 15.5 AND MF001 = 'B'", false},  // AND binds tighter
      {"[MF001] = 'A01' and (MF005) > 1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.condition, row), c.result) << c.condition;

  std::vector<Variant> chinese{Variant(Cp936("中文")), Variant("x"), Variant(1), Variant("1")};
  // '_' matches one whole character even when it takes two bytes.
  EXPECT_TRUE(Eval("MF001 LIKE '" + Cp936("_文") + "'", chinese));  // one character, two bytes
  EXPECT_TRUE(Eval("MF001 = '" + Cp936("中文") + "'", chinese));
}

TEST_F(SqlConditionTest, SyntaxErrorsAndUnknownColumnsAreReported) {
  // The text is 8 characters long, and the position is 1-based, so 9 is just past the end, where
  // an operand is missing.
  ExpectMalformed([&] { SqlCondition::Parse("MF001 = ", resolve); }, "Syntax error in condition at position 9");
  ExpectMalformed([&] { SqlCondition::Parse("MF001 'x'", resolve); }, "expected a comparison");
  ExpectMalformed([&] { SqlCondition::Parse("MF001 = 'x", resolve); }, "unterminated text");
  ExpectMalformed([&] { SqlCondition::Parse("NOSUCH = 1", resolve); }, "Invalid column name 'NOSUCH'");
  ExpectMalformed([&] { SqlCondition::Parse("(MF001 = 'x'", resolve); }, "Syntax error");
  ExpectMalformed([&] { SqlCondition::Parse("MF001 = 1 ;", resolve); }, "unexpected character ';'");

  // Each item gives a column position and a descending flag. HRSMF.MF005 resolves to position 2,
  // and asc is read without regard to case.
  auto order = ParseSqlOrder("MF004, HRSMF.MF005 DESC, [MF001] asc", resolve);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[1].column, 2);
  EXPECT_TRUE(order[1].descending);
  EXPECT_FALSE(order[2].descending);
  ExpectMalformed([&] { ParseSqlOrder("MF004 DOWN", resolve); }, "Syntax error in order");
  ExpectMalformed([&] { ParseSqlOrder("MF009", resolve); }, "Invalid column name");
}

}  // namespace
}  // namespace pellor
