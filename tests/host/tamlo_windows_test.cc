// tamlo --platform qt: the real windows of the host's test program and the
// suite's pick window under a virtual X display (xvfb-run), driven by the
// same script as a headless run. The screenshots stay in the build tree
// (screenshots/) for a person to look at; the test checks that the Chinese
// captions were drawn with glyphs, and that the script's snapshot is the one
// the headless run gives.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/tamlo_process.h"

namespace {

namespace fs = std::filesystem;
using tamlo_test::ReadAll;
using tamlo_test::RunResult;
using tamlo_test::WriteFile;

constexpr const char kXvfbRun[] = "xvfb-run -a -s '-screen 0 1024x768x24'";

// The dark pixels of a picture, against its most common colour.
std::vector<std::vector<bool>> InkOf(const QImage& image) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  }
  QRgb background = 0;
  int most = -1;
  for (auto [rgb, count] : counts) {
    if (count > most) std::tie(background, most) = std::tie(rgb, count);
  }
  const int backgroundGray = qGray(background);
  std::vector<std::vector<bool>> ink(image.height(), std::vector<bool>(image.width()));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ink[y][x] = backgroundGray - qGray(image.pixel(x, y)) > 96;
  }
  return ink;
}

// What the drawn ink is made of: a character that the font lacks is drawn
// as a hollow box, whose pixels all lie on the border of its extent; a
// Chinese glyph has strokes that do not. Counts the connected pieces of
// ink, and those that are no hollow box.
struct InkPieces {
  int pieces = 0;
  int notBoxes = 0;
};

InkPieces PiecesOf(const QImage& image) {
  std::vector<std::vector<bool>> ink = InkOf(image);
  const int h = image.height();
  const int w = image.width();
  std::vector<std::vector<bool>> seen(h, std::vector<bool>(w));
  InkPieces result;
  for (int y0 = 0; y0 < h; ++y0) {
    for (int x0 = 0; x0 < w; ++x0) {
      if (!ink[y0][x0] || seen[y0][x0]) continue;
      std::vector<std::pair<int, int>> piece{{x0, y0}};
      seen[y0][x0] = true;
      int left = x0, right = x0, top = y0, bottom = y0;
      for (size_t i = 0; i < piece.size(); ++i) {
        auto [x, y] = piece[i];
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || !ink[ny][nx] || seen[ny][nx]) continue;
            seen[ny][nx] = true;
            piece.emplace_back(nx, ny);
          }
        }
      }
      bool box = true;
      for (auto [x, y] : piece) box = box && (x == left || x == right || y == top || y == bottom);
      ++result.pieces;
      result.notBoxes += box ? 0 : 1;
    }
  }
  return result;
}

class TamloWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tamlo_windows_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    shots_ = fs::path(PELLOR_SCREENSHOT_DIR);
    fs::create_directories(shots_);
    // A site made by tamlo init, for the manager's look-up windows.
    const std::string modules = fs::path(PELLOR_TEST_PROGRAM_MODULE).parent_path().string();
    RunResult init = tamlo_test::InitSite(root_ / "site", root_, modules);
    ASSERT_EQ(init.exitCode, 0) << init.out << init.err;
  }
  void TearDown() override { fs::remove_all(root_); }

  RunResult Run(const std::string& script, const std::vector<std::string>& extra, const std::string& launcher) {
    WriteFile(root_ / "s.txt", script);
    std::vector<std::string> args = {"--program", "TESTPRG",  "--user",   "DS",
                                     "--company", "CSOqrl54", "--script", "s.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    return tamlo_test::RunTamlo(root_ / "site" / "registry.ini", root_, args, "", launcher);
  }

  fs::path root_;
  fs::path shots_;
};

TEST_F(TamloWindowsTest, ScriptDrivesTheRealWindowsAndTheirChineseIsDrawnWithGlyphs) {
  ASSERT_EQ(std::system("command -v xvfb-run >/dev/null"), 0)
      << "xvfb-run is missing: scripts/install-deps.sh installs it (package xvfb)";
  const std::string shots = shots_.string();
  const std::string script =
      "type edName \"张三\"\n"
      "screenshot " +
      shots +
      "/test_program.png\n"
      "screenshot edName " +
      shots +
      "/test_program_edName.png\n"
      "page pcMain tsGrid\n"
      "screenshot " +
      shots +
      "/test_program_grid.png\n"
      "click btnLookup\n"
      "expect window frmF2Pick\n"
      "screenshot " +
      shots +
      "/pick_window.png\n"
      "screenshot lblFind " +
      shots +
      "/pick_window_lblFind.png\n"
      "type edFind 财务\n"
      "row gdPick 1\n"
      "dblclick gdPick\n"
      "expect lblLookup Caption \"A07 财务基础\"\n"
      "snapshot snapshot.json\n";
  for (const char* shot :
       {"test_program.png", "test_program_edName.png", "pick_window.png", "pick_window_lblFind.png"}) {
    fs::remove(shots_ / shot);
  }

  RunResult windowed = Run(script, {"--platform", "qt"}, kXvfbRun);
  ASSERT_EQ(windowed.exitCode, 0) << windowed.out << windowed.err;
  const std::string windowedSnapshot = ReadAll(root_ / "snapshot.json");
  RunResult headless = Run(script, {}, "");
  ASSERT_EQ(headless.exitCode, 0) << headless.out << headless.err;
  EXPECT_NE(headless.out.find("a headless run shows no windows"), std::string::npos) << headless.out;
  EXPECT_FALSE(windowedSnapshot.empty());
  EXPECT_EQ(windowedSnapshot, ReadAll(root_ / "snapshot.json")) << "the windows change nothing a script sees";

  for (const char* shot : {"test_program.png", "pick_window.png"}) {
    QImage image(QString::fromStdString((shots_ / shot).string()));
    EXPECT_FALSE(image.isNull()) << shot;
    EXPECT_GT(image.width(), 100) << shot;
  }
  // "张三" in the edit and "查找" in the pick window's label.
  for (const char* shot : {"test_program_edName.png", "pick_window_lblFind.png"}) {
    QImage image(QString::fromStdString((shots_ / shot).string()));
    ASSERT_FALSE(image.isNull()) << shot;
    InkPieces pieces = PiecesOf(image);
    EXPECT_GT(pieces.pieces, 0) << shot << ": nothing was drawn";
    EXPECT_GT(pieces.notBoxes, 0) << shot << ": the characters were drawn as boxes";
  }
}

}  // namespace
