// tamlo --script on the controls of the record forms (libEDITPRGC.so): a
// form whose editors, check box, radio groups and select panel are bound to
// HRSMF on a site made by tamlo init, through the application server in
// tamlo's own process. What the script saves is read back from the site's
// database.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/tamlo_process.h"
#include "suite/db/database.h"

namespace {

namespace fs = std::filesystem;
using tamlo_test::RunResult;
using tamlo_test::WriteFile;

class TamloEditorsTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tamlo_editors_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    site_ = root_ / "site";
    std::string modules = fs::path(PELLOR_TEST_PROGRAM_MODULE).parent_path().string();
    RunResult init = tamlo_test::InitSite(site_, root_, modules);
    ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
  }
  void TearDown() override { fs::remove_all(root_); }

  RunResult Run(const std::string& script) {
    WriteFile(root_ / "s.txt", script);
    return tamlo_test::RunTamlo(site_ / "registry.ini", root_,
                                {"--program", "EDITPRG", "--user", "KV", "--company", "CSOqrl54", "--script", "s.txt"});
  }
  std::string Stored(const std::string& column) {
    auto db = suite::db::OpenSqlite((site_ / "server" / "pellor.db").string(), true);
    return pellor::VarToStr(
        db->QueryValue("SELECT " + column + " FROM HRSMF WHERE COMPANY = 'CSOqrl54' AND MF001 = 'A01'"));
  }

  fs::path root_;
  fs::path site_;
};

// A tick and a radio choice, made through the controls' own click paths,
// reach HRSMF when the form saves; unticking and choosing again, and
// saving, change them again.
TEST_F(TamloEditorsTest, ACheckBoxAndARadioGroupChangeTheRecordWhenSaved) {
  RunResult run = Run(R"(expect lblServer Caption ""
expect edName Text 专业知识
expect cboKind ItemText 笔试
expect chkDept State cbUnchecked
expect rgLevel ItemIndex -1
check chkDept
expect chkDept State cbChecked
choose rgLevel 高级
expect rgLevel ItemText 高级
click btnSave
expect lblSaved Caption "saved, 0 refused"
expect no dialog
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("UDF02"), "Y");
  EXPECT_EQ(Stored("UDF03"), "S");

  run = Run(R"(expect chkDept State cbChecked
expect rgLevel ItemText 高级
uncheck chkDept
choose rgLevel #0
click btnSave
expect lblSaved Caption "saved, 0 refused"
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(Stored("UDF02"), "N");
  EXPECT_EQ(Stored("UDF03"), "J");
  EXPECT_EQ(Stored("MF002"), "专业知识");
}

// Every look-up button asks the form with message 1034 naming its control:
// an editor's own button, a look-up button beside an editor, and the select
// panel's "from" button; the control has the focus then.
TEST_F(TamloEditorsTest, LookupClicksArriveAsMessage1034) {
  RunResult run = Run(R"(focus edName
click edNumber.F2Button
expect lblLookup Caption "1034 edNumber"
expect edNumber Focused True
click btnStandard
expect lblLookup Caption "1034 edNumber, edStandard"
expect edStandard Focused True
click btnFrom
expect lblLookup Caption "1034 edNumber, edStandard, edFrom"
expect edFrom Focused True
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
}

// The select panel puts its range in order when the focus leaves it, not
// while it moves between its own edits; the snapshot shows the panel's
// style, choice and texts, and its parts with their owner.
TEST_F(TamloEditorsTest, ARangeIsExchangedOnLeavingThePanel) {
  RunResult run = Run(R"(type edFrom 20
type edTo 5
expect spScore FromText 20
expect spScore ToText 5
focus edOther
expect edFrom Text 5
expect edTo Text 20
expect spScore Choice range
expect spScore ListCount 0
choose rgSize 中
expect lblChoice Caption "size 中"
snapshot snap.json
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string snapshot = tamlo_test::ReadAll(root_ / "snap.json");
  EXPECT_NE(
      snapshot.find(
          R"("userState": {"Style": "sp_Range", "Choice": "range", "FromText": "5", "ToText": "20", "List": []})"),
      std::string::npos)
      << snapshot;
  EXPECT_NE(snapshot.find(R"({"name": "edFrom", "class": "TMaskEdit", "parent": "pnlRange", "owner": "spScore")"),
            std::string::npos);
  EXPECT_NE(
      snapshot.find(
          R"({"name": "EditLabel", "class": "TLabel", "parent": "frmEditors", "owner": "edName", "caption": "名称")"),
      std::string::npos);
  EXPECT_NE(snapshot.find(R"("items": ["小", "中", "大"], "itemIndex": 1)"), std::string::npos);
}

}  // namespace
