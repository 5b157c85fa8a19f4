// The rules of the program forms that are plain functions of their texts:
// rights from POWER_DATA, the program code of a module file, help topics,
// required-field lists and rights on a record.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "module/forms/frm_base.h"
#include "module/forms/frm_radical.h"
#include "module/forms/frm_single.h"
#include "module/forms/permissions.h"

namespace pevf {
namespace {

// Sets every bit of the inclusive range, 0 to 14 unless another is passed, then each listed
// element. So SetOf({37}) holds 0–14 and 37, and passing a range replaces 0–14 rather than adding
// to it.
TPermissionSet SetOf(std::initializer_list<int> elements, std::pair<int, int> range = {0, 14}) {
  TPermissionSet set;
  for (int i = range.first; i <= range.second; ++i) set.set(i);
  for (int element : elements) set.set(element);
  return set;
}

// Each expected set comes from SetOf's default range, so in all these cases ParsePowerData grants
// bits 0–14 whatever the text says.
TEST(PowerDataTest, EachItemGrantsItsElements) {
  struct Case {
    const char* powerData;
    TPermissionSet expected;
  } cases[] = {
      // "R" in characters 7 and 8 makes the protected groups read only; a
      // third item shorter than 12 characters lacks the later rights.
      {"X,Y,y,NYYNNYRY,,NNNNNNN", SetOf({30, 31, 33, 34, 37, 38, 39, 42})},
      // Fewer items than six: the missing ones are empty.
      {"PEVF07", SetOf({37})},
      // Items 1 and 2 take "y"; items 3 to 5 only an upper-case "Y".
      {"P,y,n,yyyyyyyyyyyy,yyyyyyy,yyyyyyy", SetOf({30, 37})},
      {"P,N,N,NNNNNNNNYYYY,,", SetOf({36, 37, 43, 44, 45})},
      {"P,N,N,NNNNNNRRNNNN,YNNNNNY,NYNNNNN", SetOf({34, 35, 37, 46, 52, 54})},
      // The seeded administrators: everything but the record-level rights.
      {"PEVF07,Y,N,YYYYYYYYYYYY,YYYYYYY,YYYYYYY", SetOf({30, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                                                         47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59})},
  };
  // Streaming the POWER_DATA text names the failing case in the report.
  for (const Case& c : cases) EXPECT_EQ(ParsePowerData(c.powerData), c.expected) << c.powerData;
}

TEST(PowerDataTest, CreationAndNoPowerSets) {
  // Creation rights are 0–14 plus 22–59, which leaves out only 15–21.
  TPermissionSet creation = SetOf({}, {22, 59});
  for (int i = 0; i <= 14; ++i) creation.set(i);
  EXPECT_EQ(CreationPermissions(), creation);
  // The no-power set has only 15–29: the explicit range drops the default 0–14.
  EXPECT_EQ(NoPowerPermissions(), SetOf({}, {15, 29}));
}

// In these cases the directory goes, whether its separator is "/" or "\", and so does a leading
// "lib". The name is upper-cased ("abci12c" gives "ABCI12"), and anything after the last digit is
// cut off. A name with no extension or no digit gives "".
TEST(ProgramCodeTest, TheNameUpToItsLastDigitBeforeTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/site/client/C_PKG/libPEVF07C.so", "PEVF07"},
      {"PEVF07C.dll", "PEVF07"},
      {"C:\\Pkg\\abci12c.dll", "ABCI12"},
      {"libPEVF07C.so.1", "PEVF07"},
      {"/usr/lib/libNOCODE.so", ""},
      {"PEVF07C", ""},
      {"", ""},
      {"lib.so", ""},
  };
  for (const auto& [file, code] : cases) EXPECT_EQ(ProgramCodeOf(file), code) << file;
}

// In these cases the result is a two-digit prefix picked by the fourth character, followed by the
// code's last two characters: "ABCI12" gives "11" + "12". A fourth character of "F" gives "", and
// so does a code shorter than four characters.
TEST(ProgramCodeTest, HelpTopicsByTheFourthCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"PEVF07", ""},     {"ABCI12", "1112"}, {"ABCQ34", "1434"}, {"ABCA56", "6456"},
      {"ABCm78", "8478"}, {"ABC", ""},        {"", ""},
  };
  for (const auto& [code, topic] : cases) EXPECT_EQ(HelpTopicOf(code), topic) << code;
}

// A nonzero help context comes back unchanged. Otherwise the result is the topic, then "1" off a
// grid or "2" on one, then the field's last three digits: MF003 on a grid gives "11122003". A
// field not named MFnnn, or an empty one, gives the topic + "0000" even on a grid.
TEST(ProgramCodeTest, HelpResultsByControl) {
  struct Case {
    int helpContext;
    const char* field;
    bool onGrid;
    const char* result;
  } cases[] = {
      {0, "MF003", false, "11121003"}, {0, "MF003", true, "11122003"}, {345, "MF003", false, "345"},
      {0, "NAME", false, "11120000"},  {0, "", true, "11120000"},       {0, "UDF01", false, "11120000"},
  };
  for (const Case& c : cases) EXPECT_EQ(HelpResultOf("1112", c.helpContext, c.field, c.onGrid), c.result) << c.field;
}

// A module path to a .so counts as the host whatever the executable is. An .exe module path does
// not, in either case of the extension. With no module path, the executable's name decides:
// "tamlo" runs under the host, another name does not.
TEST(ProgramCodeTest, RunningUnderTheHost) {
  EXPECT_TRUE(RunsUnderHost("/pkg/libPEVF07C.so", "/usr/bin/whatever"));
  EXPECT_FALSE(RunsUnderHost("C:\\Pellor\\PEVF07.Exe", "/usr/bin/tamlo"));
  EXPECT_FALSE(RunsUnderHost("C:\\Pellor\\PEVF07.exe", "/usr/bin/tamlo"));
  EXPECT_TRUE(RunsUnderHost("", "/work/build/bin/tamlo"));
  EXPECT_FALSE(RunsUnderHost("", "/work/build/bin/module_tests"));
}

// Entries for one dataset merge whatever their case, keeping the first spelling and the order of
// first appearance. Duplicate fields merge only when their case matches ("A,a" stays as it is).
// Blanks, empty fields and empty entries drop out, but a dataset with no fields ("cdsX:") is kept.
TEST(RequiredFieldsTest, EntriesMergeByDatasetWithoutCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"cdsMain:A,B;cdsmain:B,C;cdsX:", "cdsMain:A,B,C;cdsX:"},
      {" cdsMain : A , ,B ;;", "cdsMain:A,B"},
      {"cdsMain:A,a", "cdsMain:A,a"},
      {";cdsBody1:C;cdsMain:A;CDSBODY1:D", "cdsBody1:C,D;cdsMain:A"},
      {"", ""},
  };
  for (const auto& [list, normal] : cases) EXPECT_EQ(NormaliseRequiredFields(list), normal);
}

// MF001 is both a key and required and comes out teal, so the key colour wins. MF006 is required
// only on cdsBody1 and gets -1. "MF00" matches no whole item, and " MF001" matches despite its
// blank.
TEST(GridTitleTest, KeysTealRequiredLightYellow) {
  const pellor::TColor teal = pellor::RGB(0, 200, 200), yellow = pellor::RGB(255, 255, 175);
  struct Case {
    const char* field;
    pellor::TColor colour;
  } cases[] = {{"MF001", teal}, {"MF004", teal}, {"MF00", -1}, {"MF002", yellow},
               {"MF005", -1},   {"MF006", -1},   {"", -1}};
  for (const Case& c : cases)
    EXPECT_EQ(GridTitleColourOf(c.field, "MF001,MF004", "cdsMain:MF002, MF001;cdsBody1:MF006"), c.colour) << c.field;
}

// Only "True" in that exact case reads as true; "true" or "False" read as false. A missing element
// gives the fallback, and the first of two elements decides. A truncated document gives false,
// which is also its fallback.
TEST(UserOptionTest, TheFirstElementOfThatNameDecides) {
  struct Case {
    const char* document;
    bool fallback, expected;
  } cases[] = {
      {"<Options><IsKeepOnAdd>True</IsKeepOnAdd></Options>", false, true},
      {"<Options><IsKeepOnAdd>False</IsKeepOnAdd></Options>", true, false},
      {"<Options><IsKeepOnAdd>true</IsKeepOnAdd></Options>", true, false},
      {"<Options><Other>True</Other></Options>", true, true},
      {"<Options><IsKeepOnAdd>True</IsKeepOnAdd><IsKeepOnAdd>False</IsKeepOnAdd></Options>", false, true},
      {"<Options><Group><IsKeepOnAdd>True</IsKeepOnAdd></Group></Options>", false, false},
      {"", true, true},
      {"<Options><IsKeepOnAdd>True", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(UserOptionOf(c.document, "IsKeepOnAdd", c.fallback), c.expected) << c.document;
}

// "1" hides both groups, "2" the second, "3" the first. Surrounding blanks are ignored, and any
// other value, "12" included, hides neither.
TEST(SettingHiddenGroupsTest, Sys024PicksTheGroups) {
  struct Case {
    const char* value;
    bool first, second;
  } cases[] = {{"1", true, true},  {"2", false, true},   {"3", true, false},  {"0", false, false},
               {"", false, false}, {" 2 ", false, true}, {"12", false, false}};
  for (const Case& c : cases) {
    const THiddenGroups groups = SettingHiddenGroups(c.value);
    EXPECT_EQ(groups.first, c.first) << c.value;
    EXPECT_EQ(groups.second, c.second) << c.value;
  }
}

// Each pair grants edit by its first bit and delete by its second: this set gives edit on own and
// group records and delete on others'.
TEST(RecordRightsTest, CreatorAndGroupDecide) {
  // Own records by 38/39, records of the user's groups by 47/48, others by 54/55.
  const TPermissionSet set = SetOf({31, 38, 47, 55});
  struct Case {
    const char* creator;
    const char* group;
    bool edit, erase;
  } cases[] = {
      {"", "HR", true, false},          {"KV", "X", true, false},        {"ZHANGWEI", "G2", true, false},
      {"ZHANGWEI", "G2X", false, true}, {"ZHANGWEI", "G1", true, false}, {"zhangwei", "", false, true},
      {"kv", "G3", false, true},
  };
  for (const Case& c : cases) {
    // The user is "KV" and the user's groups are G1 and G2. An empty creator counts as the user's
    // own record. "kv" does not, so the creator comparison keeps case. "G2X" is not in the list,
    // so that record falls to the others' rights (55, delete only).
    const TRecordRights rights = RecordRightsOf(set, c.creator, "KV", c.group, "'G1','G2'");
    EXPECT_EQ(rights.canEdit, c.edit) << c.creator << " " << c.group;
    EXPECT_EQ(rights.canDelete, c.erase) << c.creator << " " << c.group;
  }
}

// The list's items are quoted with ' or ", and a group matches only a whole item. An empty group
// never matches.
TEST(RecordRightsTest, GroupsAreQuotedInTheList) {
  EXPECT_TRUE(GroupListHas("'G1','G2'", "G2"));
  EXPECT_TRUE(GroupListHas("\"HR\"", "HR"));
  EXPECT_FALSE(GroupListHas("'G1','G2X'", "G2"));
  EXPECT_FALSE(GroupListHas("'G1','G2'", ""));
}

// Items split on ";" and each reads name=value. Empty items and items with an empty name are
// skipped. A name without "=" is reported as denied, and only an upper-case "Y" grants ("btnAdd=y"
// is denied).
TEST(ExtraPermissionsTest, NamedItemsOnly) {
  std::string seen;
  ForEachExtraPermission("btnPrint=Y;btnExport=N;=Y;btnDelete;;btnAdd=y",
                         [&](const std::string& name, bool yes) { seen += name + (yes ? "+" : "-") + " "; });
  EXPECT_EQ(seen, "btnPrint+ btnExport- btnDelete- btnAdd- ");
}

// Off a 936/936 site, the combos a user can change on the main dataset
// become required; anything that cannot be changed there, user fields and
// fields already required stay out.
TEST(RequireEditableCombosTest, OnlyChangeableCombosOfTheMainDatasetJoin) {
  // Builds a combo that meets every condition. Each line below then breaks exactly one condition
  // on one combo.
  auto combo = [](const char* name, const char* field) {
    TComboOnForm c;
    c.name = name;
    c.fieldName = field;
    c.onMainDataSet = true;
    c.fieldExists = true;
    return c;
  };
  std::vector<TComboOnForm> combos = {
      combo("cboMF004", "MF004"), combo("cboUDF01", "UDF01"),  combo("cboMF005", "MF005"), combo("cboMF007", "MF007"),
      combo("cboMF008", "MF008"), combo("cboMF009", "MF009"),  combo("cboMF010", "MF010"), combo("cboMF011", "MF011"),
      combo("cboMF012", "MF012"), combo("cboMF004b", "MF004"), combo("cboMF013", "MF013")};
  combos[2].enabled = false;
  combos[3].visible = false;
  combos[4].readOnly = true;
  combos[5].onMainDataSet = false;
  combos[6].fieldExists = false;
  combos[7].fieldReadOnly = true;
  // combos[8] is required already; combos[9] repeats MF004.
  const std::string required = "cdsMain:MF001,MF012;cdsDetail:MF013";
  // Either code page off 936, in either argument, brings the requirement. MF004 appears once
  // though two combos show it, and UDF01 stays out. MF012 is already required, while MF013 joins
  // because it is required only on cdsDetail.
  EXPECT_EQ(EditableComboRequirement(combos, required, "950", "936"), "cdsMain:MF004,MF013");
  EXPECT_EQ(EditableComboRequirement(combos, required, "936", "950"), "cdsMain:MF004,MF013");
  // On a 936/936 site nothing is required, even with combos that qualify.
  EXPECT_EQ(EditableComboRequirement(combos, required, "936", "936"), "");
  // When no combo qualifies the result is "", not a bare "cdsMain:".
  EXPECT_EQ(EditableComboRequirement({combos[1], combos[2]}, required, "950", "950"), "");
}

// Dataset names match without case or surrounding blanks, and fields match as whole items. An
// entry with no ":" or "=" lists nothing, and an empty field is never listed.
TEST(LinkFieldsTest, AFieldIsLinkedAsAWholeItemOfItsDatasetsList) {
  struct Case {
    const char* linkFields;
    const char* dataSet;
    const char* field;
    bool listed;
  } cases[] = {
      {"cdsMain:MF002,MF003", "cdsMain", "MF003", true},
      {"cdsMain:MF002,MF003", "cdsMain", "MF00", false},
      {"cdsMain:MF002,MF003", "cdsDetail", "MF002", false},
      {" CDSMAIN : MF002 , MF003 ; cdsDetail:TD001", "cdsMain", "MF003", true},
      {"cdsMain:MF002;cdsDetail:TD001", "cdsdetail", "TD001", true},
      // "=" stands for ":" as well; the first line of a dataset decides.
      {"cdsMain=MF006", "cdsMain", "MF006", true},
      {"cdsMain:MF002;cdsMain:MF006", "cdsMain", "MF006", false},
      {"cdsMain", "cdsMain", "cdsMain", false},
      {"", "cdsMain", "MF002", false},
      {"cdsMain:MF002", "cdsMain", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinkFieldListed(c.linkFields, c.dataSet, c.field), c.listed) << c.linkFields << " " << c.field;
}

}  // namespace
}  // namespace pevf
