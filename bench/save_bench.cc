// Saves through the application server's provider against the database's
// own speed: rows inserted per second by AS_ApplyUpdates on "pvdMain" of an
// in-process TAppServer (delta decoding, code-page conversion, key and
// company checks, the user's rights, one transaction per apply), and by a
// prepared INSERT in one transaction per batch straight on the database.
// Batches of 1 and 100 rows. Google Benchmark times each side on its own,
// five times; the ratios printed at the end come from the two sides taken
// in turns (PrintRatios), medians of wall-clock times (CPU time would leave
// out the waits for the disk that both sides pay).
//
//   scripts/bench.sh save_bench
//
// Google Benchmark's warning "Library was built as DEBUG" speaks of the
// system's libbenchmark, not of this program, which scripts/bench.sh builds
// in Release.
//
// Each side writes to a SQLite file of its own in a temporary folder,
// removed at the end. The same runs once more on PostgreSQL ("/PostgreSQL"
// in the benchmark names, "PostgreSQL" before the ratios), each side in a
// database of its own in a throwaway cluster of the suite tests' kind. The
// tests' cluster skips the flush to disk; here it flushes, as a site's
// server does and as SQLite does (PELLOR_BENCH_PG_FSYNC=off skips it, for
// the cost of the statements alone). Without the server binaries a line
// says it is skipped. PELLOR_BENCH_BACKEND=SQLite or PostgreSQL runs one
// backend.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "pg_site.h"
#include "platform/db/provider.h"
#include "platform/dispatch/dispatch.h"
#include "platform/rtl/codepage.h"
#include "suite/appserver/app_server.h"
#include "suite/db/database.h"
#include "suite/db/schema.h"

namespace {

using pellor::Variant;

constexpr const char* kCompany = "CSOqrl54";

// Six characters of base 36: more distinct keys than any run inserts.
std::string KeyOf(long n) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string key(6, '0');
  for (int i = 5; i >= 0; --i, n /= 36) key[i] = kDigits[n % 36];
  return key;
}

// The application server and the direct side's database of one backend.
struct Fixture {
  std::filesystem::path dir;
  std::unique_ptr<bench::PgSite> pg;
  Variant server;
  std::unique_ptr<suite::db::Connection> direct;
  std::unique_ptr<suite::db::Statement> insert;
  long nextKey = 0;
  // The texts as the client holds them, in its code page.
  const std::string name936 = pellor::Cp936("评价因素");
  const std::string remark936 = pellor::Cp936("满分100分");

  explicit Fixture(suite::db::Backend backend) {
    char pattern[] = "/tmp/pellor-save-bench.XXXXXX";
    dir = mkdtemp(pattern);
    std::filesystem::create_directories(dir / "server");
    if (backend == suite::db::Backend::kPostgres) {
      // Both sides in one cluster, each in a database of its own.
      const char* fsync = std::getenv("PELLOR_BENCH_PG_FSYNC");
      pg = bench::StartPgSite(dir / "server", !(fsync && std::string(fsync) == "off"));
      direct = suite::db::OpenPostgres(pg->cluster->NewDatabase());
    } else {
      direct = suite::db::OpenSqlite((dir / "direct.db").string());
    }
    server = Variant(pellor::DispatchPtr(
        std::make_shared<suite::TAppServer>(suite::AppServerOptions{(dir / "server").string()})));
    pellor::DispatchCall(server, "Connect",
                         {Variant::ArrayOf({Variant("PEVF07"), Variant("ZHANGWEI"), Variant(kCompany),
                                            Variant(kCompany), Variant("True"), Variant("N")})});
    suite::db::EnsureSchema(*direct);
    if (pg) {
      // Statistics, which a running site's autovacuum keeps: without them
      // the planner guesses a key look-up into a scan of the company.
      suite::db::OpenPostgres(pg->database)->Execute("ANALYZE");
      direct->Execute("ANALYZE");
    }
    insert = direct->Prepare(
        "INSERT INTO HRSMF (MF001, MF002, MF004, MF005, MF006, COMPANY) VALUES (?, ?, '1', ?, ?, ?)");
  }
  ~Fixture() {
    server = Variant();
    insert.reset();
    direct.reset();
    pg.reset();
    std::filesystem::remove_all(dir);
  }
};

Fixture& TheFixture(suite::db::Backend backend) {
  static std::map<suite::db::Backend, std::unique_ptr<Fixture>> fixtures;
  std::unique_ptr<Fixture>& fixture = fixtures[backend];
  if (!fixture) fixture = std::make_unique<Fixture>(backend);
  return *fixture;
}

constexpr int kRepetitions = 5;

// The delta of one apply: `batch` new rows, under keys no run used.
pellor::Delta NewRows(Fixture& f, int batch) {
  pellor::Delta delta;
  delta.fieldNames = {"MF001", "MF002", "MF004", "MF005", "MF006"};
  delta.changes.resize(batch);
  for (int i = 0; i < batch; ++i) {
    pellor::DeltaChange& change = delta.changes[i];
    change.kind = pellor::ukInsert;
    change.rowId = i + 1;
    change.values = {Variant(KeyOf(f.nextKey++)), Variant(f.name936), Variant("1"), Variant(60.0),
                     Variant(f.remark936)};
  }
  return delta;
}

// One apply through the provider; false when it refused a row.
bool ApplyOnce(Fixture& f, const pellor::Delta& delta) {
  Variant answer = pellor::DispatchCall(f.server, pellor::kAsApplyUpdates,
                                        {Variant("pvdMain"), pellor::DeltaToVariant(delta), Variant(0)});
  return pellor::ApplyResultFromVariant(answer).errorCount == 0;
}

// The same rows by the prepared INSERT, in one transaction.
void InsertOnce(Fixture& f, int batch) {
  const std::string name = "评价因素";
  suite::db::WriteTransaction transaction(*f.direct);
  for (int i = 0; i < batch; ++i) {
    f.insert->BindAll(
        {Variant(KeyOf(f.nextKey++)), Variant(name), Variant(60.0), Variant("满分100分"), Variant(kCompany)});
    f.insert->Execute();
  }
  transaction.Commit();
}

void ApplyThroughProvider(benchmark::State& state, suite::db::Backend backend) {
  Fixture& f = TheFixture(backend);
  const int batch = static_cast<int>(state.range(0));
  long rows = 0;
  for (auto _ : state) {
    if (!ApplyOnce(f, NewRows(f, batch))) state.SkipWithError("the provider refused a row");
    rows += batch;
  }
  state.SetItemsProcessed(rows);
}

void DirectInsert(benchmark::State& state, suite::db::Backend backend) {
  Fixture& f = TheFixture(backend);
  const int batch = static_cast<int>(state.range(0));
  long rows = 0;
  for (auto _ : state) {
    InsertOnce(f, batch);
    rows += batch;
  }
  state.SetItemsProcessed(rows);
}

// Each benchmark once per backend, the PostgreSQL ones under names of their
// own; both kinds with batches of 1 and 100.
void Register(const std::string& suffix, suite::db::Backend backend) {
  for (auto [name, run] : {std::pair{"ApplyThroughProvider", &ApplyThroughProvider}, {"DirectInsert", &DirectInsert}}) {
    benchmark::RegisterBenchmark((name + suffix).c_str(), run, backend)
        ->Arg(1)
        ->Arg(100)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
  }
}

// The ratios, from applies and direct inserts taken in turns, so that both
// sides meet the same moments of a machine whose speed drifts from second
// to second: a run of one side after the other measured the drift as much
// as the sides. Each side's figure is the median of its batches' times.
void PrintRatios(const std::string& label, suite::db::Backend backend) {
  using bench::Median;
  using bench::MicrosSince;
  Fixture& f = TheFixture(backend);
  for (int batch : {1, 100}) {
    const int turns = batch == 1 ? 3000 : 100;
    std::vector<double> applyMicros, directMicros;
    for (int turn = 0; turn < turns; ++turn) {
      // The client's building of its delta counts, as the direct side's
      // binding of its values does.
      auto start = std::chrono::steady_clock::now();
      if (!ApplyOnce(f, NewRows(f, batch))) {
        std::fprintf(stderr, "the provider refused a row\n");
        std::exit(1);
      }
      applyMicros.push_back(MicrosSince(start));
      start = std::chrono::steady_clock::now();
      InsertOnce(f, batch);
      directMicros.push_back(MicrosSince(start));
    }
    const double applyRate = batch * 1e6 / Median(applyMicros);
    const double directRate = batch * 1e6 / Median(directMicros);
    std::printf(
        "%sbatch %3d: provider apply %.0f rows/s, direct INSERT %.0f rows/s, apply/direct %.3f"
        " (medians of %d turns each)\n",
        label.c_str(), batch, applyRate, directRate, applyRate / directRate, turns);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const bool sqlite = bench::BackendSelected("SQLite");
  bool postgres = bench::BackendSelected("PostgreSQL");
  if (sqlite) Register("", suite::db::Backend::kSqlite);
  if (postgres && !suite::db::testing::PgCluster::BinariesPresent()) {
    std::printf("PostgreSQL: skipped, no server binaries in %s\n", suite::db::testing::PgCluster::BinDir());
    postgres = false;
  }
  if (postgres) Register("/PostgreSQL", suite::db::Backend::kPostgres);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (sqlite) PrintRatios("", suite::db::Backend::kSqlite);
  if (postgres) PrintRatios("PostgreSQL ", suite::db::Backend::kPostgres);
  return 0;
}
