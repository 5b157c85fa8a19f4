// The evaluation-factor program as a user meets it: tamlo --script over
// libPEVF07C.so on a fresh tamlo init site (SystemCodePage 936), checked on
// screen and in HRSMF. On SQLite the program reaches the application server
// made in its own process; on PostgreSQL a tamlo-appserver of the site, over
// TCP with the user's log-in from the client profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/tamlo_process.h"
#include "platform/dispatch/auth.h"
#include "platform/rtl/inifile.h"
#include "platform/rtl/sql_password.h"
#include "suite/appserver/appserver_process.h"
#include "suite/db/database.h"
#include "suite/db/db_test_support.h"
#include "suite/db/server_profile.h"
#include "suite/db/user_password.h"

namespace {

namespace fs = std::filesystem;
using tamlo_test::RunResult;
using tamlo_test::WriteFile;

// The factors whose name holds 沟通 once T01 is added (the seeded B03 沟通协调
// and the new T01 团队沟通); tamlo hands the UTF-8 command line over in the
// site's code page.
constexpr char kTwoFactors[] = "MF002 LIKE '%沟通%'";

using suite::db::Backend;

// Each case runs once per backend and gets its own temporary root holding a freshly initialised
// site, so cases share no rows, and any case that needs factor T01 must add it itself through
// AddT01.
class FactorProgramTest : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    // mkdtemp fills in the trailing XXXXXX in place and returns null on failure, so the array must
    // be writable and the assertion stops SetUp before any path is built on an unset root.
    char pattern[] = "/tmp/factor_program_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    site_ = root_ / "site";
    if (GetParam() == Backend::kPostgres) {
      // When no cluster runs, missing server binaries skip the case, but binaries that are present
      // without a cluster fail it, so a broken PostgreSQL setup is never silently skipped.
      if (!suite::db::testing::PgCluster::Get()) {
        if (!suite::db::testing::PgCluster::BinariesPresent()) GTEST_SKIP() << "no PostgreSQL server binaries";
        FAIL() << "the throwaway PostgreSQL cluster did not start";
      }
      // The site's server profile names the database before tamlo init
      // completes the site; the application server seeds it.
      pg_ = suite::db::testing::PgCluster::Get()->NewDatabase();
      // Written before InitSite, so init finds a PostgreSQL profile and the server started
      // afterwards seeds this fresh database instead of a SQLite file.
      WriteFile(site_ / "server" / "PellorS.ini", "[DBE Setting]\nMainDBType=POSTGRESQL\nMainDBName=" + pg_.database +
                                                      "\nMainServerName=" + pg_.host + ":" + std::to_string(pg_.port) +
                                                      "\nMainUserName=" + pg_.user +
                                                      "\nXXXXXX=" + suite::EncodeProfilePassword("not needed") + "\n");
    }
    // The directory that holds PELLOR_MODULE_FILE is what InitSite gets as the site's module
    // directory.
    const std::string modules = fs::path(PELLOR_MODULE_FILE).parent_path().string();
    RunResult init = tamlo_test::InitSite(site_, root_, modules);
    ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
    // StartServer must follow init, because it sets KV's password in the seeded database and fills
    // in the client profile that init created.
    if (GetParam() == Backend::kPostgres) StartServer();
  }
  void TearDown() override {
    // The server is stopped before the tree is removed, so its process no longer writes its error
    // file or database under root_.
    server_.reset();
    fs::remove_all(root_);
  }

  void StartServer() {
    // Port 0 lets the server pick a free port; WaitUntilListening reports the chosen one, and a
    // non-positive answer fails with the server's error output.
    server_ = std::make_unique<suite::testing::ServerProcess>(
        std::vector<std::string>{"--server-root", (site_ / "server").string(), "--port", "0"}, root_ / "server.err");
    const int port = server_->WaitUntilListening();
    ASSERT_GT(port, 0) << server_->Errors();
    const std::string password = "password of KV";
    // The same password is stored for KV in the database (hashed with the minimum iteration count)
    // and written, encoded, into the client profile, so tamlo can log in as KV over TCP.
    suite::db::SetUserPassword(*Database(), "KV", password, pellor::kMinPasswordIterations);
    pellor::TIniFile client((site_ / "client" / "PellorC.ini").string());
    client.WriteString("Server Information", "ComputerName", "localhost");
    client.WriteString("Server Information", "ServerPort", std::to_string(port));
    client.WriteString("Server Information", "LoginUser", "KV");
    client.WriteString("Server Information", "LoginPassword", pellor::EncodeSqlPassword(password));
  }

  // Each call opens a new connection, so a read in Stored sees what the finished tamlo run
  // committed.
  std::unique_ptr<suite::db::Connection> Database() {
    if (GetParam() == Backend::kPostgres) return suite::db::OpenPostgres(pg_);
    return suite::db::OpenSqlite((site_ / "server" / "pellor.db").string());
  }

  // Every run overwrites the same s.txt and starts PEVF07 for company CSOqrl54; extra arguments
  // such as --condition go after --script.
  RunResult Run(const std::string& script, std::vector<std::string> extra = {}, const std::string& user = "KV") {
    WriteFile(root_ / "s.txt", script);
    std::vector<std::string> args = {"--program", "PEVF07",   "--user",   user,
                                     "--company", "CSOqrl54", "--script", "s.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return tamlo_test::RunTamlo(site_ / "registry.ini", root_, args);
  }

  // What HRSMF holds, as text: numbers without a fraction as integers, so
  // that both databases read alike.
  std::string Stored(const std::string& column, const std::string& where = "MF001='T01'") {
    pellor::Variant value =
        Database()->QueryValue("SELECT " + column + " FROM HRSMF WHERE COMPANY='CSOqrl54' AND " + where);
    // A whole number reads alike whether a backend returns 75.0 or 75: both give "75"; a value
    // with a fraction, such as 0.5, keeps VarToStr's form.
    if (value.IsNumeric() && value.AsFloat() == static_cast<double>(static_cast<int64_t>(value.AsFloat())))
      return std::to_string(static_cast<int64_t>(value.AsFloat()));
    return pellor::VarToStr(value);
  }

  // Adds T01 in category 2 and leaves the window in browse; the empty edMF001 after btnOK shows
  // the form stays in add with a new record once a save succeeds.
  void AddT01() {
    RunResult run = Run(R"(key F5
expect Status Panels[0] 新增
expect edMF001 Focused True
choose rgMF004 2.面试
type edMF001 T01
type edMF002 团队沟通
type edMF005 75
click btnOK
expect no dialog
expect Status Panels[0] 新增
expect edMF001 Text ""
click btnCancel
expect Status Panels[0] 浏览
)");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  }

  fs::path root_;
  fs::path site_;
  suite::db::PostgresParams pg_;
  std::unique_ptr<suite::testing::ServerProcess> server_;
};

// With condition All the first packet shows A01 on row 1 and 1/22 in panel 3; the host's output
// must also report result code 2.
TEST_P(FactorProgramTest, StartsWithTheFirstPacketOfTheStartCondition) {
  RunResult run = Run(R"(expect window frmPevf07
expect pgHead ActivePage tbsBrowse
expect Status Panels[3] 1/22
expect cell gdHead 1 1 A01
expect cell gdHead 3 1 1.笔试
)",
                      {"--condition", "All"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("result code 2\n"), std::string::npos) << run.out;
}

// Stored defaults to MF001='T01', so these read the added row: FLAG 1 on a new row, CREATOR the
// running user, USR_GROUP ADMIN, and a non-empty CREATE_DATE.
TEST_P(FactorProgramTest, AddingAFactorStampsItAndANewRecordFollows) {
  AddT01();
  EXPECT_EQ(Stored("MF004"), "2");
  EXPECT_EQ(Stored("MF002"), "团队沟通");
  EXPECT_EQ(Stored("MF005"), "75");
  EXPECT_EQ(Stored("FLAG"), "1");
  EXPECT_EQ(Stored("CREATOR"), "KV");
  EXPECT_EQ(Stored("USR_GROUP"), "ADMIN");
  EXPECT_FALSE(Stored("CREATE_DATE").empty());
}

// kTwoFactors selects B03 and T01, so T01 sits on grid row 2; after the edit FLAG goes from 1 to 2
// and MODIFIER is set. F2 on edMF005 opens nothing, while F2 on edMF006 and edMF003's button open
// a phrase list.
TEST_P(FactorProgramTest, EditingTakesAPhraseAndStampsTheModifier) {
  AddT01();
  RunResult run = Run(R"(expect cell gdHead 1 1 B03
expect cell gdHead 1 2 T01
expect cell gdHead 3 2 2.面试
row gdHead 2
key F7
expect Status Panels[0] 更改
expect edMF002 Focused True
expect edMF001 Enabled False
expect rgMF004 Enabled True
focus edMF006
key F2
choose lbPhrase 按评分表逐项计分
key Enter
expect window frmPevf07
expect edMF006 Text 按评分表逐项计分
focus edMF005
key F2
expect window frmPevf07
click edMF003.F2Button
expect window frmPhrase
key Esc
expect window frmPevf07
click btnOK
expect Status Panels[0] 浏览
expect cell gdHead 5 2 按评分表逐项计分
)",
                      {"--condition", kTwoFactors});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("MF006"), "按评分表逐项计分");
  EXPECT_EQ(Stored("FLAG"), "2");
  EXPECT_EQ(Stored("MODIFIER"), "KV");
}

TEST_P(FactorProgramTest, ChecksRefuseAndNothingIsWritten) {
  // Counting the company's rows with 1=1 before and after shows that none of the refused adds
  // reached HRSMF. A01 is refused in category 1 but passes the check in category 2, so the
  // duplicate check uses both MF001 and MF004.
  const std::string before = Stored("COUNT(*)", "1=1");
  RunResult run = Run(R"(key F5
type edMF001 A01
key Tab
expect dialog "[评价因素编号]资料已存在，不可重复! "
expect Status Panels[0] 新增
click btnCancel
key F5
choose rgMF004 2.面试
type edMF001 A01
key Tab
expect no dialog
answer OK
click btnCancel
expect dialog "确定要放弃新增的资料吗? "
key F5
type edMF005 -0.5
key Tab
expect dialog "分数不可小于零! "
expect edMF005 Focused True
key Ctrl+A
type edMF005 0
key Tab
expect no dialog
answer OK
click btnCancel
expect dialog "确定要放弃新增的资料吗? "
key F5
type edMF002 无编号
click btnOK
expect dialog "[评价因素编号]不可空白! "
expect edMF001 Focused True
expect Status Panels[0] 新增
answer OK
click btnCancel
expect dialog "确定要放弃新增的资料吗? "
expect Status Panels[0] 浏览
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("COUNT(*)", "1=1"), before);
}

// Answers are queued before the action that raises the dialog: No to the save question drops the
// edit, so MF003 stays empty and FLAG stays 1, and the window closes and is destroyed before the
// host reports its result.
TEST_P(FactorProgramTest, ClosingWithoutSavingKeepsTheRow) {
  AddT01();
  RunResult run = Run(R"(row gdHead 2
key F7
type edMF003 备注改了
answer No
close
)",
                      {"--condition", kTwoFactors});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("dialog (warning): 修改的资料尚未保存，是否保存? "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("event 320 closed\nevent 304 destroyed\nresult code 2\n"), std::string::npos) << run.out;
  EXPECT_EQ(Stored("MF003"), "");
  EXPECT_EQ(Stored("FLAG"), "1");
}

// Cancel in the close query keeps the window in edit, and the later btnOK still saves what was
// typed.
TEST_P(FactorProgramTest, CancelInTheCloseQueryKeepsTheWindowOpen) {
  AddT01();
  RunResult run = Run(R"(row gdHead 2
key F7
type edMF003 先不关
answer Cancel
close
expect window frmPevf07
expect Status Panels[0] 更改
click btnOK
expect Status Panels[0] 浏览
)",
                      {"--condition", kTwoFactors});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("MF003"), "先不关");
}

// Enter moves from editor to editor; in the last one of the record page it
// saves. A score that is no number is named and refused.
TEST_P(FactorProgramTest, EnterMovesOnAndTheLastEditorSaves) {
  // A "\r" in a type command presses Enter after the text: the refused abc keeps focus on edMF005,
  // 65 moves on to edMF006, and Enter in edMF003 saves without btnOK.
  RunResult run = Run(R"(row gdHead 1
key F7
type edMF005 "abc\r"
expect dialog "'abc' is not a valid floating point value for field '合格分数'"
expect edMF005 Focused True
key Ctrl+A
type edMF005 "65\r"
expect edMF006 Focused True
focus edMF003
type edMF003 "回车保存\r"
expect no dialog
expect Status Panels[0] 浏览
)",
                      {"--condition", "MF001='A02' AND MF004='1'"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("MF003", "MF001='A02' AND MF004='1'"), "回车保存");
  EXPECT_EQ(Stored("MF005", "MF001='A02' AND MF004='1'"), "65");
}

TEST_P(FactorProgramTest, DeletingAsksFirst) {
  AddT01();
  // The queued Cancel answers the first delete question, so T01 stays on row 2; OK answers the
  // second, leaving B03 alone on row 1.
  RunResult run = Run(R"(row gdHead 2
answer Cancel
key F8
expect dialog "确定要删除这笔资料吗? "
expect cell gdHead 1 2 T01
answer OK
key F8
expect dialog "确定要删除这笔资料吗? "
expect no dialog
expect cell gdHead 1 1 B03
)",
                      {"--condition", kTwoFactors});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  // With the default filter MF001='T01', a count of 0 proves the row was deleted from the database
  // and not only from the grid.
  EXPECT_EQ(Stored("COUNT(*)"), "0");
}

// The grid takes the program's shared view when the user has none of his
// own ("index;width": the category first), and "保存视图" writes the user's.
TEST_P(FactorProgramTest, TheGridViewIsLoadedOnShowAndSavedForTheUser) {
  // The shared view file puts MF004 first at width 90; after the click on NG the user's own file
  // under KV holds that entry and an entry for MF001 as well.
  const fs::path views = site_ / "client" / "c_Data";
  WriteFile(views / "PEVF07C.ugs", "[cdsMain]\nMF004=0;90\n");
  RunResult run = Run(R"(expect cell gdHead 1 1 1.笔试
expect cell gdHead 2 1 A01
click NG
)",
                      {"--condition", "All"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  pellor::TIniFile own((views / "KV" / "PEVF07C.ugs").string());
  EXPECT_EQ(own.ReadString("cdsMain", "MF004", ""), "0;90");
  EXPECT_FALSE(own.ReadString("cdsMain", "MF001", "").empty());

  // The user's own view wins over the shared one from now on.
  WriteFile(views / "PEVF07C.ugs", "[cdsMain]\nMF002=0;90\n");
  // The shared file now puts MF002 first, yet the category still leads, which only the user's own
  // file can cause.
  run = Run(R"(expect cell gdHead 1 1 1.笔试
)",
            {"--condition", "All"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
}

// Instantiates every case of the suite once for each database backend.
PELLOR_DB_BACKENDS(FactorProgramTest);

}  // namespace
