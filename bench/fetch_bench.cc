// Reading a 1 000 000-row HRSMF through the application server's provider
// "pvdMain" (in process: gateway, confinement view, keyset pages, code-page
// conversion, packets as Variants) against the same keyset statement run
// straight on SQLite: the first packet, the last packet and the full fetch,
// with the ratio of the two sides. The first packet is also read through a
// real tamlo-appserver over loopback TCP, as a networked client reads it.
//
//   scripts/bench.sh fetch_bench
//
// Packets of 40 rows for the first and the last packet (what a grid asks
// for), packets of 1000 for the full fetch. The first packet is the median of
// 21 openings; the last packet is the final call of a walk through all
// packets. The database is built once in a temporary folder (about 15 s; the whole run takes about a minute) and
// removed at the end.
//
// Beside it, the floor any networked answer stands on: a bare round trip
// over loopback TCP between two processes, a request out and an answer of
// the first packet's encoded size back, with nothing encoded or decoded.
//
// Then the same on PostgreSQL, in the suite tests' throwaway cluster (the
// lines begin with "PostgreSQL"); without the server binaries a line says it
// is skipped. PELLOR_BENCH_BACKEND=SQLite or PostgreSQL runs one backend.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pg_site.h"
#include "platform/db/provider.h"
#include "platform/dispatch/dispatch.h"
#include "platform/dispatch/remote.h"
#include "platform/dispatch/wire.h"
#include "platform/rtl/strutils.h"
#include "suite/appserver/app_server.h"
#include "suite/db/database.h"
#include "suite/db/user_password.h"
#include "tests/suite/appserver/appserver_process.h"

namespace {

using bench::Median;
using bench::MicrosSince;
using pellor::Variant;
using Clock = std::chrono::steady_clock;

// PELLOR_BENCH_ROWS shrinks the table for a run under callgrind;
// PELLOR_BENCH_FIRST_RUNS repeats the first packet more often, for a profile
// of the opening.
const int kRows = std::getenv("PELLOR_BENCH_ROWS") ? std::atoi(std::getenv("PELLOR_BENCH_ROWS")) : 1000000;
constexpr int kPacket = 40;
constexpr int kBulkPacket = 1000;
constexpr const char* kCompany = "CSOqrl54";
constexpr const char* kUser = "ZHANGWEI";
constexpr const char* kPassword = "bench password";
const int kFirstPacketRuns =
    std::getenv("PELLOR_BENCH_FIRST_RUNS") ? std::max(1, std::atoi(std::getenv("PELLOR_BENCH_FIRST_RUNS"))) : 21;
constexpr int kWalks = 3;

struct Walk {
  double firstMicros = 0;
  double lastMicros = 0;
  double totalMicros = 0;
  long rows = 0;
};

// The provider side: opening delivers the first packet, then GetRecords
// until the provider says all rows are fetched.
Walk WalkProvider(const Variant& server, int packet) {
  Walk walk;
  auto start = Clock::now();
  pellor::ProviderOpenResult open = pellor::OpenResultFromVariant(
      pellor::DispatchCall(server, pellor::kAsOpen, {Variant("pvdMain"), Variant(""), Variant(""), Variant(packet)}));
  walk.firstMicros = MicrosSince(start);
  walk.rows = open.packet.rows.Count();
  bool done = open.packet.allFetched;
  while (!done) {
    auto call = Clock::now();
    pellor::ProviderPacket next = pellor::PacketFromVariant(
        pellor::DispatchCall(server, pellor::kAsGetRecords, {Variant("pvdMain"), Variant(open.cursor), Variant(packet)}));
    walk.lastMicros = MicrosSince(call);
    walk.rows += next.rows.Count();
    done = next.allFetched;
  }
  walk.totalMicros = MicrosSince(start);
  pellor::DispatchCall(server, pellor::kAsClose, {Variant("pvdMain"), Variant(open.cursor)});
  return walk;
}

// The same pages by the keyset statement on the table itself.
Walk WalkDirect(suite::db::Connection& db, int packet) {
  auto first = db.Prepare("SELECT * FROM HRSMF WHERE COMPANY = ? ORDER BY MF001, MF004 LIMIT ?");
  auto next = db.Prepare(
      "SELECT * FROM HRSMF WHERE COMPANY = ? AND (MF001, MF004) > (?, ?) ORDER BY MF001, MF004 LIMIT ?");
  Walk walk;
  auto start = Clock::now();
  std::string key0, key1;
  bool firstPage = true;
  for (;;) {
    auto call = Clock::now();
    suite::db::Statement& statement = firstPage ? *first : *next;
    if (firstPage) {
      statement.BindAll({Variant(kCompany), Variant(packet + 1)});
    } else {
      statement.BindAll({Variant(kCompany), Variant(key0), Variant(key1), Variant(packet + 1)});
    }
    auto cursor = statement.Query();
    int read = 0;
    std::vector<Variant> row;
    while (read < packet && cursor->Next()) {
      row.clear();
      for (int i = 0; i < cursor->ColumnCount(); ++i) row.push_back(cursor->Value(i));
      key0 = row[0].AsString();
      for (int i = 0; i < cursor->ColumnCount(); ++i) {
        if (pellor::SameText(cursor->ColumnName(i), "MF004")) key1 = row[i].AsString();
      }
      ++read;
    }
    bool more = read == packet && cursor->Next();
    double micros = MicrosSince(call);
    if (firstPage) walk.firstMicros = micros; else walk.lastMicros = micros;
    walk.rows += read;
    firstPage = false;
    if (!more) break;
  }
  walk.totalMicros = MicrosSince(start);
  return walk;
}

// Connects `server` as a program's user and queries every row, as the user
// does before the grid fills: until then an opening selects nothing.
void ConnectAndQueryAll(const Variant& server) {
  pellor::DispatchCall(server, "Connect",
                       {Variant::ArrayOf({Variant("PEVF07"), Variant(kUser), Variant(kCompany), Variant(kCompany),
                                          Variant("True"), Variant("N")})});
  pellor::DispatchCall(server, pellor::kAsDataRequest,
                       {Variant("pvdMain"), Variant::ArrayOf({Variant(""), Variant("")})});
}

// The time of the first packet from `server`, opened and closed again.
double FirstPacket(const Variant& server) {
  auto start = Clock::now();
  pellor::ProviderOpenResult open = pellor::OpenResultFromVariant(
      pellor::DispatchCall(server, pellor::kAsOpen, {Variant("pvdMain"), Variant(""), Variant(""), Variant(kPacket)}));
  const double micros = MicrosSince(start);
  if (open.packet.rows.Count() != kPacket) {
    // A packet short of rows would time less work than the direct side does.
    std::fprintf(stderr, "the first packet holds %d rows, not %d\n", static_cast<int>(open.packet.rows.Count()),
                 kPacket);
    std::exit(1);
  }
  pellor::DispatchCall(server, pellor::kAsClose, {Variant("pvdMain"), Variant(open.cursor)});
  return micros;
}

// The medians of `runs` first packets from `server` and as many by the
// direct statement (`direct` times one), taken in turns, so that both sides
// meet the same moments of a machine whose speed drifts: a run of one side
// after the other measured the drift as much as the sides.
template <typename DirectFirst>
std::pair<double, double> FirstPacketsInTurns(const Variant& server, DirectFirst direct, int runs) {
  std::vector<double> provider, straight;
  for (int i = 0; i < runs; ++i) {
    provider.push_back(FirstPacket(server));
    straight.push_back(direct());
  }
  return {Median(provider), Median(straight)};
}

// Waits until `fd` has bytes, asking without sleeping first for as long as
// a client waits for its answer by default.
void WaitReadable(int fd) {
  pollfd wait{fd, POLLIN, 0};
  const auto spinEnd = Clock::now() + std::chrono::microseconds(pellor::TRemoteOptions().answerSpinMicros);
  while (Clock::now() < spinEnd) {
    if (poll(&wait, 1, 0) > 0) return;
  }
  poll(&wait, 1, -1);
}

// The median of `runs` bare round trips over loopback TCP to a child process
// that answers every request of `requestBytes` with `answerBytes`; 0 when
// the sockets cannot be set up. Both sides wait for their bytes as the
// application server and its clients do: awake for a while (WaitReadable),
// then asleep in poll.
double BareRoundTripMicros(size_t requestBytes, size_t answerBytes, int runs) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  const int one = 1;
  std::vector<char> request(requestBytes, 'q'), answer(answerBytes, 'a'), buffer(64 * 1024);
  const pid_t child = fork();
  if (child == 0) {
    const int peer = accept(listener, nullptr, nullptr);
    setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (;;) {
      size_t got = 0;
      while (got < requestBytes) {
        WaitReadable(peer);
        const ssize_t n = recv(peer, buffer.data(), buffer.size(), 0);
        if (n <= 0) _exit(0);
        got += static_cast<size_t>(n);
      }
      if (send(peer, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) _exit(0);
    }
  }
  close(listener);
  const int socketFd = socket(AF_INET, SOCK_STREAM, 0);
  std::vector<double> micros;
  if (child > 0 && connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    setsockopt(socketFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (int i = 0; i < runs; ++i) {
      auto start = Clock::now();
      if (send(socketFd, request.data(), request.size(), MSG_NOSIGNAL) < 0) break;
      size_t got = 0;
      while (got < answerBytes) {
        WaitReadable(socketFd);
        const ssize_t n = recv(socketFd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      if (got < answerBytes) break;
      micros.push_back(MicrosSince(start));
    }
  }
  close(socketFd);
  if (child > 0) waitpid(child, nullptr, 0);
  return micros.empty() ? 0 : Median(micros);
}

// Each figure of `walk` the median of `runs` walks.
template <typename WalkOnce>
Walk MedianWalk(int runs, WalkOnce walkOnce) {
  std::vector<double> first, last, total;
  Walk walk;
  for (int i = 0; i < runs; ++i) {
    walk = walkOnce();
    first.push_back(walk.firstMicros);
    last.push_back(walk.lastMicros);
    total.push_back(walk.totalMicros);
  }
  walk.firstMicros = Median(first);
  walk.lastMicros = Median(last);
  walk.totalMicros = Median(total);
  return walk;
}

// The measures of one backend, its lines led by `label` (empty for SQLite):
// `server` runs on the database `writer` is connected to, which holds the
// rows; `dir` is the server root tamlo-appserver starts on.
void Measure(const std::string& label, const std::filesystem::path& dir, const Variant& server,
             suite::db::Connection& writer) {
  ConnectAndQueryAll(server);
  const bool postgres = writer.GetBackend() == suite::db::Backend::kPostgres;
  constexpr const char* kFirstSql = "SELECT * FROM HRSMF WHERE COMPANY = ? ORDER BY MF001, MF004 LIMIT ?";
  // PostgreSQL prepares a statement on the server from its second run on, as
  // the provider's are; SQLite prepares in process on every run.
  std::unique_ptr<suite::db::Statement> kept;
  if (postgres) {
    kept = writer.Prepare(kFirstSql);
    for (int i = 0; i < 2; ++i) {
      kept->BindAll({Variant(kCompany), Variant(kPacket + 1)});
      kept->Query();
    }
  }
  auto directFirst = [&] {
    std::unique_ptr<suite::db::Statement> fresh = postgres ? nullptr : writer.Prepare(kFirstSql);
    suite::db::Statement& direct = postgres ? *kept : *fresh;
    auto start = Clock::now();
    direct.BindAll({Variant(kCompany), Variant(kPacket + 1)});
    auto cursor = direct.Query();
    while (cursor->Next()) {
      for (int c = 0; c < cursor->ColumnCount(); ++c) (void)cursor->Value(c);
    }
    return MicrosSince(start);
  };
  const auto [providerFirst, directFirstMicros] = FirstPacketsInTurns(server, directFirst, kFirstPacketRuns);

  Walk providerWalk = MedianWalk(kWalks, [&] { return WalkProvider(server, kPacket); });
  Walk directWalk = MedianWalk(kWalks, [&] { return WalkDirect(writer, kPacket); });
  Walk providerBulk = MedianWalk(kWalks, [&] { return WalkProvider(server, kBulkPacket); });
  Walk directBulk = MedianWalk(kWalks, [&] { return WalkDirect(writer, kBulkPacket); });
  // The same first packet from a networked client: a log-in, the server
  // object, then one request and one answer per packet.
  std::pair<double, double> remoteFirst{0, 0};  // over TCP, and the direct statement in turn
  {
    suite::db::SetUserPassword(writer, kUser, kPassword, pellor::kMinPasswordIterations);
    // Messages go to appserver.err in the server root.
    suite::testing::ServerProcess process({"--server-root", dir.string(), "--port", "0"}, dir / "appserver.err");
    const int port = process.WaitUntilListening();
    if (port > 0) {
      auto connection = pellor::TRemoteConnection::Open("127.0.0.1", port);
      connection->LogIn(kUser, kPassword);
      Variant remote(connection->CreateServerObject("ZEVUD01E.Class1"));
      ConnectAndQueryAll(remote);
      remoteFirst = FirstPacketsInTurns(remote, directFirst, kFirstPacketRuns);
      remote = Variant();
      connection->Close();
    } else {
      std::fprintf(stderr, "tamlo-appserver did not start; see %s\n", (dir / "appserver.err").c_str());
    }
    process.Stop(SIGTERM);
  }

  // The bare round trip carries what the first packet's call and answer
  // weigh on the wire.
  double bareMicros = 0;
  std::string bareText;
  {
    pellor::VarArgs args{Variant("pvdMain"), Variant(""), Variant(""), Variant(kPacket)};
    Variant open = pellor::DispatchCall(server, pellor::kAsOpen, args);
    const size_t requestBytes = pellor::EncodeFrame(pellor::CallFrame(1, 1, pellor::kAsOpen, args)).size();
    const size_t answerBytes = pellor::EncodeFrame(pellor::AnswerFrame(1, 1, open, args)).size();
    pellor::DispatchCall(server, pellor::kAsClose,
                         {Variant("pvdMain"), Variant(pellor::OpenResultFromVariant(open).cursor)});
    bareMicros = BareRoundTripMicros(requestBytes, answerBytes, 2000);
    bareText = "bare loopback TCP round trip (" + std::to_string(requestBytes) + " bytes out, " +
               std::to_string(answerBytes) + " back):";
  }

  const char* lead = label.c_str();
  std::printf("%sHRSMF rows read: provider %ld, direct %ld\n", lead, providerBulk.rows, directBulk.rows);
  std::printf("%sfirst packet (%d rows): provider %8.0f us, direct %8.0f us, ratio %.2f\n", lead, kPacket,
              providerFirst, directFirstMicros, providerFirst / directFirstMicros);
  if (remoteFirst.first > 0) {
    std::printf("%sfirst packet (%d rows) over loopback TCP: provider %8.0f us, direct %8.0f us, ratio %.2f\n", lead,
                kPacket, remoteFirst.first, remoteFirst.second, remoteFirst.first / remoteFirst.second);
  }
  if (bareMicros > 0) {
    std::printf("%s%s %8.0f us, ratio %.2f to direct\n", lead, bareText.c_str(), bareMicros,
                bareMicros / directFirstMicros);
  }
  std::printf("%slast packet  (%d rows): provider %8.0f us, direct %8.0f us, ratio %.2f\n", lead, kPacket,
              providerWalk.lastMicros, directWalk.lastMicros, providerWalk.lastMicros / directWalk.lastMicros);
  std::printf("%sfull fetch (packets of %d): provider %6.2f s, direct %6.2f s, ratio %.2f\n", lead, kBulkPacket,
              providerBulk.totalMicros / 1e6, directBulk.totalMicros / 1e6,
              providerBulk.totalMicros / directBulk.totalMicros);
  std::printf("%sfull fetch (packets of %d): provider %6.2f s, direct %6.2f s, ratio %.2f\n", lead, kPacket,
              providerWalk.totalMicros / 1e6, directWalk.totalMicros / 1e6,
              providerWalk.totalMicros / directWalk.totalMicros);
  std::fflush(stdout);
}

void MeasureSqlite() {
  char pattern[] = "/tmp/pellor-fetch-bench.XXXXXX";
  std::filesystem::path dir = mkdtemp(pattern);
  {
    Variant server(pellor::DispatchPtr(std::make_shared<suite::TAppServer>(suite::AppServerOptions{dir.string()})));
    auto writer = suite::db::OpenSqlite((dir / "pellor.db").string());
    {
      suite::db::WriteTransaction transaction(*writer);
      writer->Execute("DELETE FROM HRSMF WHERE COMPANY = ?", {Variant(kCompany)});
      auto insert = writer->Prepare(
          "INSERT INTO HRSMF (MF001, MF002, MF004, MF005, MF006, MF003, COMPANY, CREATOR, CREATE_DATE) "
          "VALUES (?, ?, '1', ?, '满分100分', '', ?, 'BENCH', '20240101')");
      char key[16];
      for (int i = 0; i < kRows; ++i) {
        std::snprintf(key, sizeof key, "%07d", i);
        insert->BindAll({Variant(std::string(key)), Variant(std::string("评价因素") + key), Variant(60.0 + i % 40),
                         Variant(kCompany)});
        insert->Execute();
      }
      transaction.Commit();
    }
    Measure("", dir, server, *writer);
  }
  std::filesystem::remove_all(dir);
}

// The same rows in a database of the suite tests' throwaway cluster. MF001
// holds six characters there (SQLite does not enforce the length): six
// digits number a million rows.
void MeasurePostgres() {
  char pattern[] = "/tmp/pellor-fetch-bench-pg.XXXXXX";
  std::filesystem::path dir = mkdtemp(pattern);
  {
    std::unique_ptr<bench::PgSite> site = bench::StartPgSite(dir);
    if (!site) return;
    Variant server(pellor::DispatchPtr(std::make_shared<suite::TAppServer>(suite::AppServerOptions{dir.string()})));
    auto writer = suite::db::OpenPostgres(site->database);
    {
      suite::db::WriteTransaction transaction(*writer);
      writer->Execute("DELETE FROM HRSMF WHERE COMPANY = ?", {Variant(kCompany)});
      // One statement that makes every row on the server: the load takes
      // seconds rather than a million round trips.
      writer->Execute(
          "INSERT INTO HRSMF (MF001, MF002, MF004, MF005, MF006, MF003, COMPANY, CREATOR, CREATE_DATE) "
          "SELECT to_char(i, 'FM000000'), '评价因素' || to_char(i, 'FM000000'), '1', 60 + i % 40, '满分100分', '', ?, "
          "'BENCH', '20240101' FROM generate_series(0, ? - 1) AS i",
          {Variant(kCompany), Variant(static_cast<int64_t>(kRows))});
      transaction.Commit();
    }
    writer->Execute("VACUUM ANALYZE HRSMF");
    Measure("PostgreSQL ", dir, server, *writer);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

int main() {
  if (bench::BackendSelected("SQLite")) MeasureSqlite();
  if (bench::BackendSelected("PostgreSQL")) MeasurePostgres();
  return 0;
}
