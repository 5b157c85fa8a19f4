// tamlo --script over a program whose form owns a real broker, converter and
// single-table data module on HRSMF (libTESTDMC.so), on a site made by
// tamlo init: the grid starts empty, a query shows rows, a new factor lands
// in the database, a key that exists is refused with the server's reason,
// in a simplified and in a traditional interface.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/tamlo_process.h"
#include "platform/rtl/inifile.h"
#include "suite/db/database.h"

namespace {

namespace fs = std::filesystem;
using tamlo_test::RunResult;
using tamlo_test::WriteFile;

class TamloDataScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tamlo_data_script_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    site_ = root_ / "site";
    std::string modules = fs::path(PELLOR_TEST_DATA_PROGRAM_MODULE).parent_path().string();
    RunResult init = tamlo_test::InitSite(site_, root_, modules);
    ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
  }
  void TearDown() override { fs::remove_all(root_); }

  void UseInterfaceCodePage(const char* codePage) {
    pellor::TIniFile client((site_ / "client" / "PellorC.ini").string());
    client.WriteString("CodePage", "UICodePage", codePage);
  }

  RunResult Run(const std::string& script, const std::string& user = "ZHANGWEI") {
    WriteFile(root_ / "s.txt", script);
    return tamlo_test::RunTamlo(site_ / "registry.ini", root_,
                                {"--program", "TESTDM", "--user", user, "--company", "CSOqrl54", "--script", "s.txt"});
  }

  std::string Stored(const std::string& sql) {
    auto db = suite::db::OpenSqlite((site_ / "server" / "pellor.db").string());
    return pellor::VarToStr(db->QueryValue(sql));
  }

  fs::path root_;
  fs::path site_;
};

TEST_F(TamloDataScriptTest, QueriesAndAddsInASimplifiedInterface) {
  RunResult run = Run(R"(expect window frmTestData
expect cell gdHead 1 1 ""
type edCondition "MF004='2'"
click btnQuery
expect lblRows Caption "rows 11 of 11"
expect cell gdHead 1 1 B01
expect cell gdHead 2 1 仪表仪态
type edNumber D01
type edCategory 2
type edName 团队意识
click btnAdd
expect lblSaved Caption saved
expect lblRows Caption "rows 12 of 11"
type edNumber B01
type edCategory 2
type edName 重复
click btnAdd
expect dialog "Key violation: a row with this key exists      "
expect lblSaved Caption "not saved"
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("SELECT MF002 FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='D01'"), "团队意识");
  EXPECT_EQ(Stored("SELECT FLAG FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='D01'"), "1");
  EXPECT_EQ(Stored("SELECT CREATOR FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='D01'"), "ZHANGWEI");
  EXPECT_EQ(Stored("SELECT MF002 FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='B01' AND MF004='2'"), "仪表仪态");
}

// A traditional interface over the simplified database: the grid shows the
// names in Big5 and what the user types in Big5 is stored simplified.
TEST_F(TamloDataScriptTest, ATraditionalInterfaceShowsAndStoresThroughTheConverter) {
  UseInterfaceCodePage("950");
  RunResult run = Run(R"(expect window frmTestData
type edCondition "MF001='A01'"
click btnQuery
expect lblRows Caption "rows 1 of 1"
expect cell gdHead 2 1 專業知識
type edNumber D02
type edCategory 1
type edName 團隊意識
click btnAdd
expect lblSaved Caption saved
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("SELECT MF002 FROM HRSMF WHERE COMPANY='CSOqrl54' AND MF001='D02'"), "团队意识");
}

}  // namespace
