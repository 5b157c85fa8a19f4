// Who may do what in the evaluation-factor program, and how the host's start
// modes meet those rights: the seeded users of CSOqrl54 through tamlo on a
// fresh site.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/tamlo_process.h"
#include "suite/db/database.h"

namespace {

namespace fs = std::filesystem;
using tamlo_test::RunResult;
using tamlo_test::WriteFile;

class RightsTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/factor_rights_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    site_ = root_ / "site";
    const std::string modules = fs::path(PELLOR_MODULE_FILE).parent_path().string();
    RunResult init = tamlo_test::InitSite(site_, root_, modules);
    ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
  }
  void TearDown() override { fs::remove_all(root_); }

  RunResult Run(const std::string& user, const std::string& script, std::vector<std::string> extra = {}) {
    WriteFile(root_ / "s.txt", script);
    std::vector<std::string> args = {"--program", "PEVF07",   "--user",   user,
                                     "--company", "CSOqrl54", "--script", "s.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return tamlo_test::RunTamlo(site_ / "registry.ini", root_, args);
  }

  void Execute(const std::string& sql) {
    auto db = suite::db::OpenSqlite((site_ / "server" / "pellor.db").string());
    db->Execute(sql);
  }

  std::string Stored(const std::string& sql) {
    auto db = suite::db::OpenSqlite((site_ / "server" / "pellor.db").string());
    return pellor::VarToStr(db->QueryValue(sql));
  }

  fs::path root_;
  fs::path site_;
};

// ZHANGWEI (group HR, record-level rights) may change what he or his groups
// created, never a record of the ADMIN group, and deletes nothing.
TEST_F(RightsTest, RecordLevelRightsFollowTheCurrentRecord) {
  RunResult run = Run("ZHANGWEI", R"(expect cell gdHead 1 1 A01
expect btnEdit Enabled True
expect btnDelete Enabled False
expect btnAdd Enabled True
key Down
expect cell gdHead 1 2 C01
expect btnEdit Enabled False
key F7
expect Status Panels[0] 浏览
key Up
expect btnEdit Enabled True
key F7
expect Status Panels[0] 更改
click btnCancel
)",
                      {"--condition", "MF001 IN ('A01','C01') AND MF004='1'"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
}

// LIFANG may query and print only: the add, edit and delete commands stay
// off, their keys do nothing, and neither does an add start mode.
TEST_F(RightsTest, AQueryOnlyUserChangesNothing) {
  RunResult run = Run("LIFANG", R"(expect btnAdd Enabled False
expect btnEdit Enabled False
expect btnDelete Enabled False
expect btnQuery Enabled True
expect btnPrint Enabled True
key F5
key F7
key F8
expect Status Panels[0] 浏览
expect no dialog
)",
                      {"--condition", "All", "--action", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
}

// The per-control permissions come after the rights: "Y" enables a command
// the rights lack, anything else disables one they grant. The server keeps
// its own rights: the delete it refuses is undone on screen too, and is not
// sent again with the next save.
TEST_F(RightsTest, PerControlPermissionsHaveTheLastWordAndARefusedDeleteIsUndone) {
  Execute(
      "UPDATE ADMMF SET MF005='btnDelete=Y;btnAdd=N' WHERE MF001='HR' AND MF002='G' AND MF003='PEVF07' AND "
      "COMPANY='CSOqrl54'");
  RunResult run = Run("ZHANGWEI", R"(expect btnAdd Enabled False
key F5
expect Status Panels[0] 浏览
expect cell gdHead 1 1 A01
expect btnDelete Enabled True
answer OK
click btnDelete
expect dialog "确定要删除这笔资料吗? "
expect dialog "You have no right to delete records in this program      "
expect dialog "删除失败! "
expect cell gdHead 1 1 A01
expect Status Panels[0] 浏览
key F7
type edMF003 改了备注
click btnOK
expect no dialog
)",
                      {"--condition", "MF001='A01' AND MF004='1'"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("SELECT MF003 FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='A01' AND MF004='1'"), "改了备注");
}

// Rights apply from the start, also before anything is queried.
TEST_F(RightsTest, RightsHoldWithoutAStartCondition) {
  RunResult run = Run("LIFANG", R"(expect btnAdd Enabled False
expect btnQuery Enabled True
key F5
expect Status Panels[0] 浏览
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
}

TEST_F(RightsTest, AUserWithoutRightsIsToldAndLocked) {
  // A rights row that grants nothing: the server lets the user in, the form
  // finds no POWER_DATA.
  Execute("UPDATE ADMMF SET MF004='' WHERE MF001='ADMIN' AND MF002='G' AND MF003='PEVF07'");
  RunResult run = Run("KV", R"(expect dialog "找不到您在本作业的权限资料，请与系统管理员联系! "
expect btnAdd Enabled False
expect btnQuery Enabled False
expect btnEdit Enabled False
key F5
expect Status Panels[0] 浏览
)",
                      {"--condition", "All"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
}

TEST_F(RightsTest, StartModesRunOnlyWithTheirCommand) {
  struct Case {
    std::vector<std::string> args;
    const char* state;
  } cases[] = {
      {{"--action", "1"}, "新增"},
      {{"--action", "1", "--rights", "0xFE"}, "浏览"},
      {{"--action", "3", "--condition", "MF001='A01'"}, "更改"},
      {{"--action", "3", "--condition", "MF001='A01'", "--rights", "0xF7"}, "浏览"},
      {{"--action", "3", "--condition", "MF001='NONE'"}, "浏览"},
  };
  for (const Case& c : cases) {
    RunResult run = Run("KV", std::string("expect Status Panels[0] ") + c.state + "\n", c.args);
    EXPECT_EQ(run.exitCode, 0) << c.args[1] << " " << c.state << "\n" << run.out << run.err;
  }
}

// The server refuses a change the client let through (LIFANG may not edit;
// her per-control permissions enable the button all the same): the server's
// reason, then "E" "000008", and the record stays in edit with what was
// typed. Declining to cancel keeps it; only OK drops it.
TEST_F(RightsTest, ARefusedSaveKeepsTheChangesUntilTheUserDropsThem) {
  Execute("UPDATE ADMMF SET MF005='btnEdit=Y' WHERE MF001='LIFANG' AND MF002='U' AND MF003='PEVF07' AND "
          "COMPANY='CSOqrl54'");
  RunResult run = Run("LIFANG", R"(click btnEdit
type edMF003 拒绝
click btnOK
expect dialog "You have no right to change records in this program      "
expect dialog "保存失败! "
expect Status Panels[0] 更改
expect edMF003 Text 拒绝
answer Cancel
click btnCancel
expect dialog "确定要放弃所做的修改吗? "
expect Status Panels[0] 更改
expect edMF003 Text 拒绝
answer OK
click btnCancel
expect dialog "确定要放弃所做的修改吗? "
expect Status Panels[0] 浏览
expect cell gdHead 6 1 文员岗位必考
)",
                      {"--condition", "MF001='A03' AND MF004='1'"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("SELECT MF003 FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='A03' AND MF004='1'"), "文员岗位必考");
}

// Start mode 11 (host action 13): each record of the XML text is added and
// saved, then the window closes by itself.
TEST_F(RightsTest, AnImportAddsEachRecordAndCloses) {
  const std::string xml =
      R"(<dataimport headfields="MF001|MF004|MF002|MF005">)"
      R"(<r><head><row MF001="X01" MF004="1" MF002="Import one" MF005="50"/></head></r>)"
      R"(<r><head><row MF001="X02" MF004="2" MF002="Import two" MF005="60"/></head></r></dataimport>)";
  RunResult run = Run("KV", "", {"--action", "13", "--condition", xml});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("event 272 shown\nevent 320 closed\nevent 304 destroyed\n"), std::string::npos) << run.out;
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001 IN ('X01','X02')"), "2");
  EXPECT_EQ(Stored("SELECT MF002 FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='X02' AND MF004='2'"), "Import two");

  // The same again: the first record exists, its check refuses it, and the
  // import stops there without a second copy of anything.
  run = Run("KV", "", {"--action", "13", "--condition", xml});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("资料已存在"), std::string::npos) << run.out;
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001 IN ('X01','X02')"), "2");
}

TEST_F(RightsTest, AnImportTextThatIsNoXmlIsNamedAndChangesNothing) {
  const std::string before = Stored("SELECT COUNT(*) FROM HRSMF");
  for (const char* text : {"not xml <", "<other/>"}) {
    RunResult run = Run("KV", "", {"--action", "13", "--condition", text});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("dialog (error): XML: "), std::string::npos) << text << "\n" << run.out;
    EXPECT_NE(run.out.find("event 320 closed"), std::string::npos) << run.out;
  }
  RunResult run = Run("LIFANG", "",
                      {"--action", "13", "--condition",
                       R"(<dataimport headfields="MF001|MF004">)"
                       R"(<r><head><row MF001="X09" MF004="1"/></head></r>)"
                       R"(</dataimport>)"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM HRSMF"), before);
}

// The user's options on the server: without "keep on add" a saved new
// factor leaves the window in browse.
TEST_F(RightsTest, TheUsersOptionsDecideWhatFollowsASave) {
  Execute(
      "INSERT INTO ADMMU (MU001, MU002, MU003, MU004, COMPANY) VALUES ('KV', 'PEVF07', 'InputSettings002', "
      "'<InputSettings002><IsKeepOnAdd>False</IsKeepOnAdd></InputSettings002>', 'CSOqrl54')");
  RunResult run = Run("KV", R"(key F5
type edMF001 K01
type edMF002 Keep
click btnOK
expect no dialog
expect Status Panels[0] 浏览
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("SELECT MF002 FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='K01'"), "Keep");
}

// The controller ends a modal program without the close query; the form asks
// in its own loop, and Cancel keeps it running.
TEST_F(RightsTest, AModalProgramStillAsksBeforeClosing) {
  RunResult run = Run("KV", R"(row gdHead 1
key F7
type edMF003 模态
answer Cancel
close
expect window frmPevf07
expect Status Panels[0] 更改
click btnOK
expect Status Panels[0] 浏览
)",
                      {"--condition", "MF001='A01'", "--modal"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("SELECT MF003 FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='A01' AND MF004='1'"), "模态");
}

// A condition the server refuses ends the start: never an empty grid that
// looks like "no factors".
TEST_F(RightsTest, ARefusedStartConditionEndsTheStart) {
  RunResult run = Run("KV", "expect window frmPevf07\n", {"--condition", "NOSUCHCOLUMN = 1"});
  EXPECT_NE(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(run.out.find("event 272 shown\n"), std::string::npos) << run.out;
}

}  // namespace
