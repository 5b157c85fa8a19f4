// A window with a grid over a table of 1 000 000 rows that fetches packets
// of 40 (as a data grid over a client dataset does) against the same window
// over 40 rows, side by side, under Qt's offscreen platform:
//   * time from Show() to the first painted cell (median of 11 windows);
//   * scrolling to the end (every packet fetched) and back to the top;
//   * resident memory after the first paint, after 10 000 rows and at the
//     end, per row fetched.
//
//   scripts/bench.sh grid_window_bench
//
// The goals: first paint over 1 000 000 rows within 1.5x of 40 rows, and
// memory that grows with the rows fetched, not with the rows in the table.
#include <QApplication>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gui/qt/qt_platform.h"
#include "platform/ui/forms.h"
#include "platform/ui/grids.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPacket = 40;
constexpr int kRuns = 11;

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * 4;
}

// A grid over `tableRows` rows of which it holds the packets fetched so far.
class TPacketGrid : public pellor::TStringGrid {
 public:
  TPacketGrid(pellor::TComponent* owner, int tableRows) : TStringGrid(owner), tableRows_(tableRows) {
    SetColCount(4);
    SetRowCount(1);
    SetCells(1, 0, "code");
    SetCells(2, 0, "name");
    SetCells(3, 0, "score");
    FetchMoreRows();
  }
  bool CanFetchMoreRows() const override { return RowCount() - 1 < tableRows_; }
  void FetchMoreRows() override {
    const int first = RowCount();
    const int rows = std::min(kPacket, tableRows_ - (first - 1));
    SetRowCount(first + rows);
    for (int row = first; row < first + rows; ++row) {
      SetCells(1, row, "A" + std::to_string(row));
      SetCells(2, row, "name of row " + std::to_string(row));
      SetCells(3, row, std::to_string(row % 100));
    }
  }

 private:
  int tableRows_;
};

struct Window {
  pellor::TFormPtr<pellor::TForm> form;
  TPacketGrid* grid = nullptr;
};

Window MakeWindow(int tableRows) {
  Window window;
  window.form = pellor::TCustomForm::CreateUnowned<pellor::TForm>();
  window.form->SetBounds(0, 0, 640, 480);
  window.grid = pellor::TComponent::Create<TPacketGrid>(window.form.get(), tableRows);
  window.grid->SetParent(window.form.get());
  window.grid->SetAlign(pellor::alClient);
  return window;
}

double FirstPaintMillis(int tableRows) {
  Window window = MakeWindow(tableRows);
  bool painted = false;
  window.grid->OnDrawCell = [&painted](pellor::TObject*, int, int, const pellor::TRect&, pellor::TGridDrawState) {
    painted = true;
  };
  const Clock::time_point start = Clock::now();
  window.form->Show();
  while (!painted) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  const double millis = MillisSince(start);
  window.form->Hide();
  return millis;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const int walkRows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  pellor::qt::TQtPlatform platform(argc, argv);
  pellor::ScopedPlatform scoped(platform);
  // One window each first, so that neither side pays for Qt's start.
  FirstPaintMillis(40);
  FirstPaintMillis(1000000);
  std::vector<double> small;
  std::vector<double> large;
  for (int run = 0; run < kRuns; ++run) {
    small.push_back(FirstPaintMillis(40));
    large.push_back(FirstPaintMillis(1000000));
  }
  const double smallMedian = Median(small);
  const double largeMedian = Median(large);
  std::printf("first paint, 40 rows:        %8.2f ms\n", smallMedian);
  std::printf("first paint, 1 000 000 rows: %8.2f ms  (%.2fx; goal within 1.5x)\n", largeMedian,
              largeMedian / smallMedian);

  Window window = MakeWindow(walkRows);
  const long before = ResidentKiB();
  window.form->Show();
  QCoreApplication::processEvents();
  auto* table = qobject_cast<QTableView*>(platform.WidgetOf(*window.grid));
  const long shown = ResidentKiB();
  std::printf("memory after the first paint: %ld KiB more, %d rows fetched\n", shown - before,
              window.grid->RowCount() - 1);
  const Clock::time_point start = Clock::now();
  int reported = 0;
  while (window.grid->CanFetchMoreRows()) {
    table->scrollToBottom();
    QCoreApplication::processEvents();
    const int fetched = window.grid->RowCount() - 1;
    if (reported == 0 && fetched >= 10000) {
      reported = fetched;
      std::printf("memory at %d rows fetched: %ld KiB more (%.0f bytes a row)\n", fetched, ResidentKiB() - before,
                  (ResidentKiB() - before) * 1024.0 / fetched);
    }
  }
  std::printf("scrolling to the end: %.0f ms for %d packets\n", MillisSince(start),
              (window.grid->RowCount() - 1) / kPacket);
  std::printf("memory at the end (%d rows): %ld KiB more (%.0f bytes a row)\n", window.grid->RowCount() - 1,
              ResidentKiB() - before, (ResidentKiB() - before) * 1024.0 / (window.grid->RowCount() - 1));
  const Clock::time_point back = Clock::now();
  table->scrollToTop();
  QCoreApplication::processEvents();
  std::printf("scrolling back to the top: %.1f ms\n", MillisSince(back));
  return 0;
}
