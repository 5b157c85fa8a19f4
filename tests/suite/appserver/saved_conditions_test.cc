/*
 * Drives the app server's saved-condition calls (InsertConTable, LoadTable, ChangeConName,
 * DeleteConTable) through DispatchCall and checks each result two ways: through the read-only
 * provider "pvdConSave", and directly in the DOCUS table through writer_. Each call that changes
 * rows answers with a string that is empty on success and otherwise carries the reason. Reading
 * needs a LoadTable first, naming the user and program, and only then an open of "pvdConSave",
 * which is the order Listed keeps. PELLOR_DB_BACKENDS runs every test once per database backend.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server_test_support.h"
#include "platform/db/client_dataset.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/errors.h"
#include "suite/appserver/app_server.h"

namespace suite::testing {
namespace {

class SavedConditionsTest : public ServerTest {
 protected:
  // Packs the seven values InsertConTable expects into one array, in this order: name, user, a
  // fixed creation date, program, text, tab index and replace flag; the test at 319 reads that
  // date back from CREATE_DATE.
  static std::string Insert(Variant& server, const std::string& name, const std::string& user,
                            const std::string& text, int page, bool replace, const char* program = "PEVF07") {
    return DispatchCall(server, "InsertConTable",
                        {Variant::ArrayOf({Variant(name), Variant(user), Variant("20240301"), Variant(program),
                                           Variant(text), Variant(page), Variant(replace)})})
        .AsString();
  }
  // A saved condition is addressed by name, user and program; DeleteConTable takes one such array,
  // and ChangeConName takes two.
  static Variant Key(const std::string& name, const std::string& user, const char* program = "PEVF07") {
    return Variant::ArrayOf({Variant(name), Variant(user), Variant(program)});
  }
  // Rows "pvdConSave" delivers after a LoadTable, as (name, text) pairs.
  static std::vector<std::pair<std::string, std::string>> Listed(Variant& server, const std::string& user,
                                                                 const char* program = "PEVF07") {
    // LoadTable selects the user and program whose rows the following open delivers; for another
    // user's conditions it throws, as 334 expects.
    DispatchCall(server, "LoadTable", {Variant::ArrayOf({Variant(user), Variant(program)})});
    // A packet size of -1 asks for every row in one packet, so allFetched must be true and
    // opened.packet.rows holds the whole list.
    pellor::ProviderOpenResult opened = pellor::OpenResultFromVariant(
        DispatchCall(server, pellor::kAsOpen, {Variant("pvdConSave"), Variant(), Variant(), Variant(-1)}));
    EXPECT_TRUE(opened.packet.allFetched);
    // Columns are located by name, so the order of fieldDefs does not matter; -1 means not found.
    int nameAt = -1, textAt = -1;
    for (size_t i = 0; i < opened.fieldDefs.size(); ++i) {
      if (opened.fieldDefs[i].name == "NCONDITION") nameAt = static_cast<int>(i);
      if (opened.fieldDefs[i].name == "VCONDITION") textAt = static_cast<int>(i);
    }
    std::vector<std::pair<std::string, std::string>> out;
    // Returning an empty list after ADD_FAILURE makes the caller's size checks fail instead of
    // indexing rows with -1.
    if (nameAt < 0 || textAt < 0) {
      ADD_FAILURE() << "pvdConSave lacks NCONDITION or VCONDITION";
      return out;
    }
    for (int r = 0; r < opened.packet.rows.Count(); ++r) {
      out.emplace_back(opened.packet.rows[r][nameAt].AsString(), opened.packet.rows[r][textAt].AsString());
    }
    return out;
  }
};

TEST_P(SavedConditionsTest, SavedConditionsAreKeptPerUserProgramAndCompany) {
  Variant server = NewServer("ZHANGWEI");
  EXPECT_TRUE(Listed(server, "ZHANGWEI").empty());
  const std::string name = pellor::Cp936("我的方案");
  // The \a, \r\n and \b bytes are separators inside the stored text; 317 shows they are kept byte
  // for byte, while the CP936 bytes sent by the client are stored as UTF-8.
  const std::string grid = pellor::Cp936("500\a评价因素编号\r\n等于\r\nA01\r\nAND\b");
  EXPECT_EQ(Insert(server, name, "ZHANGWEI", grid, 0, false), "");
  // The literal is split after \x03 so that the following "0" is not read as part of the hex
  // escape.
  EXPECT_EQ(Insert(server, "plain", "ZHANGWEI", "100\afree\x03\x03" "0\x03", 1, false), "");
  // Saved under PEVF08, so it is absent from the PEVF07 list and survives the deletions checked at
  // 351.
  EXPECT_EQ(Insert(server, "other program", "ZHANGWEI", "x", 0, false, "PEVF08"), "");
  EXPECT_EQ(writer_->QueryValue("SELECT VCONDITION FROM DOCUS WHERE NCONDITION = ?", {Variant("我的方案")}).AsString(),
            "500\a评价因素编号\r\n等于\r\nA01\r\nAND\b");
  EXPECT_EQ(writer_->QueryValue("SELECT CREATE_DATE FROM DOCUS WHERE NCONDITION = 'plain'").AsString(), "20240301");

  auto listed = Listed(server, "ZHANGWEI");
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].first, "plain");
  EXPECT_EQ(listed[1], std::make_pair(name, grid));

  // A same-named condition of another company is invisible and untouched.
  writer_->Execute("INSERT INTO DOCUS (NCONDITION, PROGRAMME, VCONDITION, COMPANY, CREATOR) VALUES "
                   "('plain', 'PEVF07', 'B', ?, 'ZHANGWEI')",
                   {Variant(kCompanyB)});
  // The company-B row has the same name, user and program, yet the count stays 2, so listing is
  // limited to the session's company.
  EXPECT_EQ(Listed(server, "ZHANGWEI").size(), 2u);
  // Another user sees none of them and cannot read or write them.
  Variant kv = NewServer("KV");
  EXPECT_TRUE(Listed(kv, "KV").empty());
  // Listing throws, while Insert and DeleteConTable below answer with a non-empty message instead.
  EXPECT_THROW(Listed(kv, "ZHANGWEI"), pellor::EDispatchError);
  // Even with the replace flag set, another user's condition is not overwritten.
  EXPECT_NE(Insert(kv, "plain", "ZHANGWEI", "stolen", 1, true), "");
  EXPECT_NE(DispatchCall(kv, "DeleteConTable", {Key("plain", "ZHANGWEI")}).AsString(), "");
  // Rows do not change through the provider.
  EXPECT_THROW(DispatchCall(server, pellor::kAsApplyUpdates,
                            {Variant("pvdConSave"), pellor::DeltaToVariant(pellor::Delta{}), Variant(-1)}),
               pellor::EDatabaseError);

  // Deleting.
  EXPECT_EQ(DispatchCall(server, "DeleteConTable", {Key("plain", "ZHANGWEI")}).AsString(), "");
  // A second delete of the same key reports the missing name rather than succeeding silently.
  EXPECT_EQ(DispatchCall(server, "DeleteConTable", {Key("plain", "ZHANGWEI")}).AsString(),
            "The saved condition 'plain' does not exist");
  listed = Listed(server, "ZHANGWEI");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].first, name);
  // Deleting 'plain' in company A left company B's row of the same name intact.
  EXPECT_EQ(writer_->QueryValue("SELECT VCONDITION FROM DOCUS WHERE COMPANY = ?", {Variant(kCompanyB)}).AsString(),
            "B");
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM DOCUS WHERE PROGRAMME = 'PEVF08'").AsInteger(), 1);
}

TEST_P(SavedConditionsTest, ASecondSaveUnderOneNameNeedsTheReplaceFlag) {
  Variant server = NewServer("ZHANGWEI");
  EXPECT_EQ(Insert(server, "A", "ZHANGWEI", "first", 0, false), "");
  // Without the replace flag, the duplicate is refused and the first text stays, as 358 checks.
  EXPECT_EQ(Insert(server, "A", "ZHANGWEI", "second", 1, false), "A saved condition named 'A' exists already");
  EXPECT_EQ(writer_->QueryValue("SELECT VCONDITION FROM DOCUS WHERE NCONDITION = 'A'").AsString(), "first");
  EXPECT_EQ(Insert(server, "A", "ZHANGWEI", "second", 1, true), "");
  // With replace set, the row is updated in place: still one row, carrying the second text and tab
  // index.
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM DOCUS").AsInteger(), 1);
  EXPECT_EQ(writer_->QueryValue("SELECT VCONDITION FROM DOCUS WHERE NCONDITION = 'A'").AsString(), "second");
  EXPECT_EQ(writer_->QueryValue("SELECT ActivePage FROM DOCUS WHERE NCONDITION = 'A'").AsInteger(), 1);

  // Names and arguments the server refuses, each with its reason.
  struct Case {
    // Each result is computed while the array is initialised, so all six calls run before any
    // check; none of them stores a row, as the count of 2 at 382 confirms.
    std::string result;
    std::string expected;
  } cases[] = {
      {Insert(server, "   ", "ZHANGWEI", "x", 0, false), "The name of the saved condition is empty"},
      {Insert(server, pellor::Cp936("一二三四五六七八九十一"), "ZHANGWEI", "x", 0, false),
       pellor::Cp936("The name '一二三四五六七八九十一' is longer than 20 bytes")},
      {Insert(server, std::string("a\0b", 3), "ZHANGWEI", "x", 0, false),
       "The name of the saved condition holds a control character"},
      {Insert(server, "a\r\nb", "ZHANGWEI", "x", 0, false), "The name of the saved condition holds a control character"},
      {Insert(server, "B", "ZHANGWEI", "x", 3, false), "The tab index 3 is not 0, 1 or 2"},
      {DispatchCall(server, "InsertConTable", {Key("B", "ZHANGWEI")}).AsString(),
       "The argument is not an array of 7 values"},
  };
  // The blank name is trimmed to empty; eleven CP936 characters take 22 bytes; the three-argument
  // string keeps its NUL byte; the last case passes a three-value key where seven values are
  // expected.
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected);
  // Exactly twenty bytes is allowed.
  EXPECT_EQ(Insert(server, pellor::Cp936("一二三四五六七八九十"), "ZHANGWEI", "x", 0, false), "");
  EXPECT_EQ(writer_->QueryValue("SELECT COUNT(*) FROM DOCUS").AsInteger(), 2);
}

TEST_P(SavedConditionsTest, RenamingKeepsTheTextAndRefusesTakenOrMissingNames) {
  Variant server = NewServer("ZHANGWEI");
  ASSERT_EQ(Insert(server, "A", "ZHANGWEI", "text of A", 0, false), "");
  ASSERT_EQ(Insert(server, "B", "ZHANGWEI", "text of B", 0, false), "");
  // ChangeConName takes the old key and the new key and answers with a string, like the other
  // calls.
  auto rename = [&](Variant from, Variant to) { return DispatchCall(server, "ChangeConName", {from, to}).AsString(); };

  EXPECT_EQ(rename(Key("A", "ZHANGWEI"), Key("B", "ZHANGWEI")), "A saved condition named 'B' exists already");
  EXPECT_EQ(rename(Key("X", "ZHANGWEI"), Key("Y", "ZHANGWEI")), "The saved condition 'X' does not exist");
  // Only the name may change; a target key with another program is refused.
  EXPECT_EQ(rename(Key("A", "ZHANGWEI"), Key("A", "ZHANGWEI", "PEVF08")),
            "A saved condition cannot move to another user or program");
  EXPECT_EQ(rename(Key("A", "ZHANGWEI"), Key(" ", "ZHANGWEI")), "The name of the saved condition is empty");
  // Renaming a condition to its own key is accepted and does not count as a taken name.
  EXPECT_EQ(rename(Key("A", "ZHANGWEI"), Key("A", "ZHANGWEI")), "");
  const std::string newName = pellor::Cp936("新方案");
  // The first 14 characters of the 17-character stamp give YYYYMMDDhhnnss; because these are
  // fixed-width digit strings, comparing them as strings orders them by time.
  const std::string before = pellor::DateTimeToStr17(pellor::Now()).substr(0, 14);
  EXPECT_EQ(rename(Key("A", "ZHANGWEI"), Key(newName, "ZHANGWEI")), "");
  const std::string after = pellor::DateTimeToStr17(pellor::Now()).substr(0, 14);
  // The rename is stamped "YYYYMMDDhhnnss" with the time it was made.
  std::string stamp = writer_->QueryValue("SELECT MODI_DATE FROM DOCUS WHERE NCONDITION = ?", {Variant("新方案")}).AsString();
  EXPECT_EQ(stamp.size(), 14u);
  // The stamp must fall between the times taken just before and just after the rename.
  EXPECT_TRUE(before <= stamp && stamp <= after) << before << " " << stamp << " " << after;

  auto listed = Listed(server, "ZHANGWEI");
  ASSERT_EQ(listed.size(), 2u);
  // The renamed row keeps its original text "text of A" and is listed after "B".
  EXPECT_EQ(listed[0], std::make_pair(std::string("B"), std::string("text of B")));
  EXPECT_EQ(listed[1], std::make_pair(newName, std::string("text of A")));
}

TEST_P(SavedConditionsTest, SavedConditionsAndSettingsDocumentsNeedAConnect) {
  // An empty user name gives a server that has not connected; every call below, including
  // GetFormat, throws a dispatch error.
  Variant server = NewServer("");
  EXPECT_THROW(DispatchCall(server, "GetFormat", {Variant(kCompanyA), Variant("PEVF07")}), pellor::EDispatchError);
  EXPECT_THROW(DispatchCall(server, "LoadTable", {Variant::ArrayOf({Variant("KV"), Variant("PEVF07")})}), pellor::EDispatchError);
  EXPECT_THROW(DispatchCall(server, "DeleteConTable", {Key("A", "KV")}), pellor::EDispatchError);
  EXPECT_THROW(DispatchCall(server, pellor::kAsOpen, {Variant("pvdConSave"), Variant(), Variant(), Variant(-1)}),
               pellor::EDispatchError);
}

PELLOR_DB_BACKENDS(SavedConditionsTest);

}  // namespace
}  // namespace suite::testing
