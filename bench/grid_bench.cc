// One screen of the program forms' data grid (TFDBGrid with its record
// colours and a currency column) over 1 000 000 rows, against the same grid
// over 40 rows: painting at the top and after Ctrl+End, and Page Down at the
// top against Page Down at row 999 960.
//
//   scripts/bench.sh grid_bench
//
// Goals: a screen over a million rows costs what it costs over forty (ratio
// at most 1.2, at the top and after Ctrl+End); Page Down near the end within
// 1.5 times Page Down at the top. Rows come from the in-memory provider in
// packets of 40; the grid shows 20 rows and paints into a bitmap. Each figure
// is the median of many repetitions.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module/controls/fdb_grid.h"
#include "platform/db/client_dataset.h"
#include "platform/db/memory_provider.h"
#include "platform/db/provider.h"

namespace {

using Clock = std::chrono::steady_clock;
using pellor::Variant;

constexpr int kRows = 1000000;
constexpr int kSmallRows = 40;
constexpr int kPacket = 40;
constexpr int kRowsInView = 20;

std::vector<pellor::TFieldDef> Defs() {
  pellor::TFieldDefs defs;
  defs.Add("MF001", pellor::ftString, 7, true);
  defs.Add("MF002", pellor::ftString, 20);
  defs.Add("MF004", pellor::ftString, 1, true);
  defs.Add("MF005", pellor::ftFloat);
  defs.Add("MF006", pellor::ftString, 255);
  defs.Add("FLAG", pellor::ftFloat);
  return defs.Items();
}

// A grid with its dataset over `rows` rows, as a program form holds it.
struct GridOver {
  std::shared_ptr<pellor::TMemoryProvider> provider;
  std::shared_ptr<pellor::TProviderServer> server;
  std::unique_ptr<pellor::TComponent> owner = pellor::TComponent::CreateUnowned<pellor::TComponent>();
  pellor::TClientDataSet* cds = nullptr;
  pevf::TFDBGrid* grid = nullptr;

  explicit GridOver(int rows) {
    provider = std::make_shared<pellor::TMemoryProvider>(Defs(), "MF001;MF004", "FLAG");
    for (int i = 0; i < rows; ++i) {
      char number[8];
      std::snprintf(number, sizeof number, "%07d", i);
      provider->AddRow({Variant(std::string(number)), Variant("Factor " + std::to_string(i % 997)),
                        Variant(i % 2 ? "1" : "2"), Variant(static_cast<double>(60 + i % 40) + 0.5),
                        Variant("Scored by the panel"), Variant(1.0)});
    }
    server = std::make_shared<pellor::TProviderServer>("ZEVUD01E.Class1");
    server->RegisterProvider("pvdMain", provider);
    auto* connection = pellor::TComponent::Create<pellor::TLocalConnection>(owner.get());
    connection->SetAppServer(Variant(std::static_pointer_cast<pellor::IDispatchObject>(server)));
    cds = pellor::TComponent::Create<pellor::TClientDataSet>(owner.get());
    cds->SetProviderName("pvdMain");
    cds->SetRemoteServer(connection);
    cds->SetPacketRecords(kPacket);
    auto* source = pellor::TComponent::Create<pellor::TDataSource>(owner.get());
    source->SetDataSet(cds);
    grid = pellor::TComponent::Create<pevf::TFDBGrid>(owner.get());
    grid->SetBounds(0, 0, 640, (kRowsInView + 1) * 25);
    grid->CHNCurrencyFields().SetEnabled(true);
    grid->CHNCurrencyFields().SetCurrencyNames("MF005=2");
    grid->SetDataSource(source);
    cds->Open();
  }
};

// Median nanoseconds of `repeat` runs of `work` (after `setup`, untimed).
double Median(int repeat, const std::function<void()>& work, const std::function<void()>& setup = nullptr) {
  std::vector<double> times;
  for (int i = 0; i < repeat; ++i) {
    if (setup) setup();
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

double PaintTime(pevf::TFDBGrid& grid) {
  pellor::TBitmap bitmap(grid.Width(), grid.Height());
  pellor::TBitmapCanvas canvas(bitmap);
  return Median(301, [&] { grid.Paint(canvas); });
}

bool Report(const char* what, double ratio, double goal) {
  const bool met = ratio <= goal;
  std::printf("%-44s ratio %.2f (goal <= %.1f) %s\n", what, ratio, goal, met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main() {
  std::printf("building %d rows ...\n", kRows);
  GridOver big(kRows);
  GridOver small(kSmallRows);

  const double smallPaint = PaintTime(*small.grid);
  const double bigTop = PaintTime(*big.grid);
  uint16_t key = pellor::VK_END;
  big.grid->HandleKeyDown(key, {pellor::ssCtrl});
  const double bigEnd = PaintTime(*big.grid);
  std::printf("paint, 40 rows:              %10.0f ns\n", smallPaint);
  std::printf("paint, 1 000 000 rows, top:  %10.0f ns\n", bigTop);
  std::printf("paint, 1 000 000 rows, end:  %10.0f ns\n", bigEnd);

  // Page Down from the top and from row 999 960, each put back untimed.
  auto pageDownFrom = [&](int recNo) {
    return Median(
        301,
        [&] {
          uint16_t next = pellor::VK_NEXT;
          big.grid->HandleKeyDown(next, {});
        },
        [&] { big.cds->SetRecNo(recNo); });
  };
  const double downTop = pageDownFrom(1);
  const double downEnd = pageDownFrom(999961);
  std::printf("Page Down at row 0:          %10.0f ns\n", downTop);
  std::printf("Page Down at row 999 960:    %10.0f ns\n", downEnd);

  bool met = Report("paint at the top, 1 000 000 / 40 rows", bigTop / smallPaint, 1.2);
  met = Report("paint after Ctrl+End, 1 000 000 / 40 rows", bigEnd / smallPaint, 1.2) && met;
  met = Report("Page Down at row 999 960 / at row 0", downEnd / downTop, 1.5) && met;
  return met ? 0 : 1;
}
