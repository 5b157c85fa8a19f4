// tamlo --script over the module's data grid, owner-drawn page control and
// check list (libGRIDPRGC.so): cdsMain reads HRSMF through the application
// server in tamlo's own process, in packets of 5, into a grid with ten rows
// in view.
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

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class GridScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/grid_script_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    const std::string modules = fs::path(PELLOR_GRID_PROGRAM_MODULE).parent_path().string();
    RunResult init = tamlo_test::InitSite(site(), root_, modules);
    ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path site() const { return root_ / "site"; }
  RunResult Run(const std::string& script) {
    WriteFile(root_ / "s.txt", script);
    return tamlo_test::RunTamlo(site() / "registry.ini", root_,
                                {"--program", "GRIDPRG", "--user", "KV", "--company", "CSOqrl54", "--script", "s.txt"});
  }
  std::string Read(const std::string& file) { return tamlo_test::ReadAll(root_ / file); }

  fs::path root_;
};

// The snapshot shows the rows in view as painted — never more than ten —
// with their record colours and the program's red names; scrolling and
// Ctrl+End move the view with the current record; a check-box cell ticked
// by a press and saved lands in HRSMF.
TEST_F(GridScriptTest, ScrollsChecksAndSavesThroughTheGrid) {
  RunResult run = Run(R"(snapshot top.json
row gdHead 3
expect gdHead Row 3
expect cell gdHead 1 3 A03
key Down
expect gdHead Row 4
key Ctrl+End
expect gdHead Row 10
expect cell gdHead 1 10 C01
expect cell gdHead 3 10 2
snapshot end.json
key Ctrl+Home
expect cell gdHead 1 1 A01
key PgDn
expect gdHead Row 10
expect cell gdHead 1 10 B01
check gdHead 3 10
expect cell gdHead 3 10 1
click btnSave
expect lblSaved Caption "errors 0"
uncheck gdHead 1 1
)");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(Contains(run.err, "s.txt:21: cell (1, 1) of gdHead shows no check box")) << run.out << run.err;

  const std::string top = Read("top.json");
  EXPECT_TRUE(Contains(top, R"("titles": ["编号", "名称", "类别", "及格分"])")) << top;
  EXPECT_TRUE(Contains(top, R"({"recNo": 1, "current": true, "selected": false, "cells": ["A01", "专业知识", "1", "60"], )"
                            R"("brush": ["$00F2DCB7", "$00F2DCB7", "$00F2DCB7", "$00F2DCB7"])"))
      << top;
  EXPECT_TRUE(Contains(top, R"({"recNo": 2, "current": false, "selected": false, "cells": ["A02", "英语能力", "1", "60"], )"
                            R"("brush": ["$00E7F9CE", )"))
      << top;
  EXPECT_TRUE(Contains(top, R"({"recNo": 8, "current": false, "selected": false, "cells": ["A08", "安全生产知识", "1", "80"], )"
                            R"("brush": ["$00E7F9CE", "$00E7F9CE", "$00E7F9CE", "$00E7F9CE"], )"
                            R"("font": ["clWindowText", "clRed", "clWindowText", "clWindowText"]})"))
      << top;
  EXPECT_TRUE(Contains(top, R"("recNo": 10,)"));
  EXPECT_FALSE(Contains(top, R"("recNo": 11,)"));

  const std::string end = Read("end.json");
  EXPECT_TRUE(Contains(end, R"({"recNo": 22, "current": true, "selected": false, "cells": ["C01", "综合素质", "2", "70"])")) << end;
  EXPECT_TRUE(Contains(end, R"({"recNo": 13, "current": false,)")) << end;
  EXPECT_FALSE(Contains(end, R"("recNo": 12,)")) << end;

  auto db = suite::db::OpenSqlite((site() / "server" / "pellor.db").string());
  EXPECT_EQ(pellor::VarToStr(db->QueryValue("SELECT COUNT(*) FROM HRSMF WHERE MF001 = 'B01' AND COMPANY = 'CSOqrl54' "
                                            "AND MF004 = '1'")),
            "1");
}

// Keys held in a press select records by bookmark; a title press runs the
// title event; the pointer's press, move and release reach the grid's own
// mouse events; the check list toggles by Space and by a press on its mark;
// the owner-drawn tabs show what they drew.
TEST_F(GridScriptTest, PointsWithKeysHeldAndReadsChecksAndDrawnTabs) {
  RunResult run = Run(R"(row gdHead 2 Ctrl
row gdHead 5 Shift
snapshot selected.json
expect gdHead Row 5
click gdHead 40 5
expect lblEvent Caption "title MF001"
press gdHead 100 60
move gdHead 120 70
expect lblEvent Caption "move 120,70 pressed"
release gdHead 120 70
move gdHead 130 80
expect lblEvent Caption "move 130,80"
choose ListBox1 MF002
key Space
expect lblEvent Caption "check MF002 on"
expect ListBox1 Checked[1] True
click ListBox1 6 6
expect lblEvent Caption "check MF001 on"
expect ListBox1 ItemText MF001
click ListBox1 150 30
expect ListBox1 ItemText MF002
expect ListBox1 Checked[1] True
page pgHead 1
expect pgHead ActivePage tbsBrowse
snapshot pages.json
)");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  const std::string selected = Read("selected.json");
  EXPECT_TRUE(Contains(selected, R"("selectedCount": 4)")) << selected;
  EXPECT_TRUE(Contains(selected, R"({"recNo": 1, "current": false, "selected": false,)")) << selected;
  EXPECT_TRUE(Contains(selected, R"({"recNo": 2, "current": false, "selected": true,)")) << selected;
  EXPECT_TRUE(Contains(selected, R"({"recNo": 5, "current": true, "selected": true,)")) << selected;
  EXPECT_TRUE(Contains(selected, R"({"recNo": 6, "current": false, "selected": false,)")) << selected;
  const std::string pages = Read("pages.json");
  EXPECT_TRUE(Contains(pages, R"("drawnTabs": [{"text": "明细", "active": false}, {"text": "浏览", "active": true}])"))
      << pages;
  EXPECT_TRUE(Contains(pages, R"("checks": [true, true, false, false])")) << pages;
}

}  // namespace
