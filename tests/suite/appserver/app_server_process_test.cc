// The application server as a network process: tamlo-appserver started for
// real on a free port over a new server root, reached by clients over TCP.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appserver_process.h"
#include "server_test_support.h"
#include "platform/db/client_dataset.h"
#include "platform/db/provider.h"
#include "platform/db/socket_connection.h"
#include "platform/dispatch/dispatch.h"
#include "platform/dispatch/remote.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/errors.h"
#include "suite/appserver/lookup_server.h"
#include "suite/db/server_profile.h"
#include "suite/db/user_password.h"

namespace suite::testing {
namespace {

using db::Backend;
using pellor::TClientDataSet;
using pellor::TComponent;
using pellor::TSocketConnection;

constexpr char kServerClass[] = "ZEVUD01E.Class1";

// The password every user of these tests logs in with.
std::string PasswordOf(const std::string& user) { return "secret of " + user; }

// Opens a connection to the server at `port` logged in as `user`.
std::shared_ptr<pellor::TRemoteConnection> OpenAs(int port, const std::string& user, const char* host = "localhost") {
  auto connection = pellor::TRemoteConnection::Open(host, port);
  connection->LogIn(user, PasswordOf(user));
  return connection;
}

// A client program's data module over TCP: the socket connection, the
// server object connected as `user`, and "cdsMain" on "pvdMain".
struct RemoteClient {
  std::unique_ptr<TComponent> owner = TComponent::CreateUnowned<TComponent>();
  TSocketConnection* socket;
  TClientDataSet* cds;

  RemoteClient(int port, const std::string& user) {
    socket = TComponent::Create<TSocketConnection>(owner.get());
    // "127.0.0.1" would mean the in-process server.
    socket->SetHost("localhost");
    socket->SetPort(port);
    socket->SetServerName(kServerClass);
    socket->SetUserName(user);
    socket->SetPassword(PasswordOf(user));
    socket->Open();
    EXPECT_EQ(DispatchCall(socket->AppServer(), "Connect", {ConnectArgs(user)}).AsInteger(), 0);
    cds = TComponent::Create<TClientDataSet>(owner.get());
    cds->SetName("cdsMain");
    cds->SetProviderName("pvdMain");
    cds->SetRemoteServer(socket);
    cds->DataRequest(Variant::ArrayOf({Variant(""), Variant("")}));
  }
  void Edit(const char* number, const std::string& name) {
    ASSERT_TRUE(cds->Locate("MF001;MF004", Variant::ArrayOf({Variant(number), Variant("1")})));
    cds->Edit();
    cds->FieldByName("MF002")->SetAsString(name);
    cds->FieldByName("FLAG")->SetAsFloat(cds->FieldByName("FLAG")->AsFloat() + 1);
    cds->Post();
  }
};

class AppServerProcessTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pellor-appserver.XXXXXX";
    root_ = mkdtemp(pattern);
    if (GetParam() == Backend::kPostgres) {
      if (!db::testing::PgCluster::Get()) {
        if (!db::testing::PgCluster::BinariesPresent()) GTEST_SKIP() << "no PostgreSQL server binaries";
        FAIL() << "the throwaway PostgreSQL cluster did not start";
      }
      // An empty database: the server makes and seeds its tables on its
      // first start. The cluster trusts local users, so the password only
      // has to decode.
      pg_ = db::testing::PgCluster::Get()->NewDatabase();
      std::ofstream(root_ / "PellorS.ini")
          << "[DBE Setting]\nMainDBType=POSTGRESQL\nMainDBName=" << pg_.database
          << "\nMainServerName=" << pg_.host << ":" << pg_.port << "\nMainUserName=" << pg_.user
          << "\nXXXXXX=" << EncodeProfilePassword("not needed") << "\n";
    }
  }
  void TearDown() override {
    server_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Starts the server; the port it listens on.
  int Start(int maxClients, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args{"--server-root", root_.string(), "--port", "0", "--max-clients",
                                  std::to_string(maxClients)};
    args.insert(args.end(), more.begin(), more.end());
    server_ = std::make_unique<ServerProcess>(args, root_ / "server.err");
    int port = server_->WaitUntilListening();
    EXPECT_GT(port, 0) << server_->Errors();
    if (port > 0) GivePasswords();
    return port;
  }

  // Every user of the site gets PasswordOf(user), with the fewest
  // iterations allowed so that the many log-ins stay quick.
  void GivePasswords() {
    auto database = Database();
    std::vector<std::string> users;
    auto cursor = database->Query("SELECT MA001 FROM QRNMA");
    while (cursor->Next()) users.push_back(cursor->Value(0).AsString());
    for (const std::string& user : users) {
      db::SetUserPassword(*database, user, PasswordOf(user), pellor::kMinPasswordIterations);
    }
  }

  // A connection of our own to the server's database, for checking.
  std::unique_ptr<db::Connection> Database() {
    if (GetParam() == Backend::kPostgres) return db::OpenPostgres(pg_);
    return db::OpenSqlite((root_ / "pellor.db").string());
  }
  std::string StoredName(const char* number) {
    return Database()
        ->QueryValue("SELECT MF002 FROM HRSMF WHERE COMPANY = ? AND MF001 = ? AND MF004 = '1'",
                     {Variant(kCompanyA), Variant(number)})
        .AsString();
  }

  std::filesystem::path root_;
  db::PostgresParams pg_;
  std::unique_ptr<ServerProcess> server_;
};

// A client that left frees its place only once the server has seen the
// socket close, which happens a moment after Close returns here: ask again
// for a while before calling the place lost.
std::pair<std::shared_ptr<pellor::TRemoteConnection>, pellor::DispatchPtr> CreateWhenFree(
    int port, const char* className, const std::string& user = "ZHANGWEI") {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    auto connection = pellor::TRemoteConnection::Open("127.0.0.1", port);
    try {
      connection->LogIn(user, PasswordOf(user));
      pellor::DispatchPtr object = connection->CreateServerObject(className);
      return {std::move(connection), std::move(object)};
    } catch (const pellor::EConnectionError& e) {
      if (std::string(e.what()).find("Server busy") == std::string::npos ||
          std::chrono::steady_clock::now() > deadline) {
        throw;
      }
    }
    connection->Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TEST_P(AppServerProcessTest, TwoClientsSaveOneFactorAndTheFirstWins) {
  int port = Start(2);
  ASSERT_GT(port, 0);
  const std::string firstName = pellor::Cp936("计算机应用（高级）");
  {
    RemoteClient first(port, "ZHANGWEI");
    RemoteClient second(port, "KV");
    first.cds->Open();
    second.cds->Open();
    std::vector<std::string> reconciled;
    second.cds->OnReconcileError = [&](TClientDataSet*, pellor::EReconcileError& e, pellor::TUpdateKind,
                                       pellor::TReconcileAction&) {
      reconciled.push_back(std::string(e.what()) + " [" + e.Context() + "]");
    };
    first.Edit("A03", firstName);
    second.Edit("A03", "second");
    EXPECT_EQ(first.cds->ApplyUpdates(0), 0);
    EXPECT_EQ(second.cds->ApplyUpdates(0), 1);
    EXPECT_EQ(reconciled, std::vector<std::string>{"Record not found or changed by another user [Modify]"});
    EXPECT_EQ(StoredName("A03"), "计算机应用（高级）");

    // A delta holding the stale row and a fresh one, with no error allowed,
    // writes neither.
    second.Edit("A04", "fresh");
    EXPECT_EQ(second.cds->ApplyUpdates(0), 1);
    EXPECT_EQ(StoredName("A04"), "逻辑推理");
    EXPECT_EQ(StoredName("A03"), "计算机应用（高级）");

    // A third client is over the bound: it is told so, not kept waiting.
    auto third = pellor::TRemoteConnection::Open("127.0.0.1", port);
    try {
      third->CreateServerObject(kServerClass);
      ADD_FAILURE() << "a client over the bound was served";
    } catch (const pellor::EConnectionError& e) {
      EXPECT_NE(std::string(e.what()).find("Server busy"), std::string::npos) << e.what();
    }
  }
  // The two left, so their places are free again; only the suite's classes
  // may be created.
  auto [again, serverObject] = CreateWhenFree(port, kServerClass);
  Variant server(serverObject);
  EXPECT_EQ(DispatchCall(server, "Connect", {ConnectArgs("NOBODY")}).AsInteger(), 2);
  again->Close();
  try {
    CreateWhenFree(port, "Scripting.FileSystemObject");
    ADD_FAILURE() << "a class outside the suite was created";
  } catch (const pellor::Exception& e) {
    EXPECT_EQ(std::string(e.what()).find("Server busy"), std::string::npos) << e.what();
  }
  EXPECT_NO_THROW(CreateWhenFree(port, kLookupServerClassName).first->Close());

  EXPECT_EQ(server_->Stop(SIGTERM), 0) << server_->Errors();
  EXPECT_NE(server_->Errors().find("SIGTERM, stopping"), std::string::npos) << server_->Errors();
}

TEST_P(AppServerProcessTest, ConditionsThatReachTooFarAreRefusedOverTheWire) {
  int port = Start(4);
  ASSERT_GT(port, 0);
  RemoteClient client(port, "ZHANGWEI");
  Variant server = client.socket->AppServer();
  auto open = [&](const std::string& condition) {
    return DispatchCall(server, pellor::kAsOpen, {Variant("pvdMain"), Variant(condition), Variant(), Variant(-1)});
  };
  struct Case {
    const char* condition;
    const char* reason;
  } refused[] = {
      {"1=1; DELETE FROM HRSMF", "\";\""},
      {"MF001 IN (SELECT MF001 FROM HRSMF) OR 1=1) UNION (SELECT MF001 FROM HRSMF", "unbalanced"},
      {"MF001 = 'A01' OR EXISTS (DELETE FROM HRSMF)", "DELETE"},
      {"MF002 IN (SELECT MF002 FROM main.HRSMF) OR MF002 IN (SELECT MF002 FROM public.hrsmf)", "schema-qualified"},
      {"1=1 UNION SELECT MF001 FROM HRSMF", "UNION"},
  };
  for (const Case& c : refused) {
    try {
      open(c.condition);
      ADD_FAILURE() << c.condition << " was run";
    } catch (const pellor::EDatabaseError& e) {
      EXPECT_STREQ(e.ClassName(), "ESqlRefused") << c.condition;
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.condition << " → " << e.what();
    }
  }
  // Naming another company's rows reaches none of them: the condition runs
  // on the caller's rows only.
  pellor::ProviderOpenResult result =
      pellor::OpenResultFromVariant(open("COMPANY = 'HZ0002' OR MF002 IN (SELECT MF002 FROM HRSMF WHERE "
                                         "COMPANY = 'HZ0002')"));
  EXPECT_EQ(result.packet.rows.Count(), 0);
  // The connection stays usable after the refusals.
  result = pellor::OpenResultFromVariant(open("MF001 = 'A03'"));
  EXPECT_GT(result.packet.rows.Count(), 0);
  EXPECT_EQ(Database()->QueryValue("SELECT COUNT(*) FROM HRSMF").AsInteger(), 26);
}

TEST_P(AppServerProcessTest, StopsCleanlyOnSigintWithAClientConnected) {
  int port = Start(2);
  ASSERT_GT(port, 0);
  RemoteClient client(port, "ZHANGWEI");
  client.cds->Open();
  EXPECT_EQ(server_->Stop(SIGINT), 0) << server_->Errors();
  // The server closed the conversation.
  EXPECT_THROW(DispatchCall(client.socket->AppServer(), "SvrData"), pellor::EConnectionError);
}

// A client that saves through the provider calls themselves, so that
// several of them can run in threads of this process at once.
class SavingClient {
 public:
  SavingClient(int port, const std::string& user) {
    connection_ = OpenAs(port, user);
    server_ = Variant(connection_->CreateServerObject(kServerClass));
    EXPECT_EQ(DispatchCall(server_, "Connect", {ConnectArgs(user)}).AsInteger(), 0);
  }
  ~SavingClient() { connection_->Close(); }

  // The rows of `condition` as the client reads them; remembers the field
  // names for the deltas.
  std::vector<Variant> Read(const std::string& condition) {
    pellor::ProviderOpenResult result = pellor::OpenResultFromVariant(DispatchCall(
        server_, pellor::kAsOpen, {Variant("pvdMain"), Variant(condition), Variant("MF001"), Variant(-1)}));
    fieldNames_.clear();
    for (const pellor::TFieldDef& def : result.fieldDefs) fieldNames_.push_back(def.name);
    return result.packet.rows.Elements();
  }
  int Position(const std::string& field) const {
    return static_cast<int>(std::find(fieldNames_.begin(), fieldNames_.end(), field) - fieldNames_.begin());
  }

  // Saves `rows` (as read) in the order given, each renamed to `name` and
  // with FLAG + 1 as the module sends it, or deleted; no error tolerated.
  pellor::ApplyResult Save(const std::vector<Variant>& rows, const std::string& name, bool remove = false) {
    pellor::Delta delta;
    delta.fieldNames = fieldNames_;
    for (const Variant& row : rows) {
      pellor::DeltaChange change;
      change.kind = remove ? pellor::ukDelete : pellor::ukModify;
      change.rowId = static_cast<int64_t>(delta.changes.size()) + 1;
      change.originals = row.Elements();
      if (!remove) {
        change.values = change.originals;
        change.changed.assign(fieldNames_.size(), false);
        change.values[Position("MF002")] = Variant(name);
        change.changed[Position("MF002")] = true;
        change.values[Position("FLAG")] = Variant((row[Position("FLAG")].AsInt64() + 1) % 1000);
        change.changed[Position("FLAG")] = true;
      }
      delta.changes.push_back(std::move(change));
    }
    return pellor::ApplyResultFromVariant(
        DispatchCall(server_, pellor::kAsApplyUpdates, {Variant("pvdMain"), pellor::DeltaToVariant(delta), Variant(0)}));
  }

 private:
  std::shared_ptr<pellor::TRemoteConnection> connection_;
  Variant server_;
  std::vector<std::string> fieldNames_;
};

// Runs `work(i)` for i in [0, n) in threads started together.
void RunTogether(int n, const std::function<void(int)>& work) {
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready.load() < n) std::this_thread::yield();
      work(i);
    });
  }
  for (std::thread& t : threads) t.join();
}

// `count` saving clients of `user` on the server at `port`.
std::vector<std::unique_ptr<SavingClient>> SavingClients(int port, int count, const std::string& user) {
  std::vector<std::unique_ptr<SavingClient>> clients;
  for (int i = 0; i < count; ++i) clients.push_back(std::make_unique<SavingClient>(port, user));
  return clients;
}

// The rows of `condition` as each of `clients` reads them.
std::vector<std::vector<Variant>> ReadEach(const std::vector<std::unique_ptr<SavingClient>>& clients,
                                           const std::string& condition) {
  std::vector<std::vector<Variant>> read;
  for (const auto& client : clients) read.push_back(client->Read(condition));
  return read;
}

// The answers of concurrent saves: how many were applied, and the reasons
// of the refused ones.
struct SaveTally {
  std::atomic<int> applied{0};
  std::mutex mutex;
  std::vector<std::string> refusals;

  void Add(const pellor::ApplyResult& result) {
    if (result.errorCount == 0) {
      ++applied;
      return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    for (const pellor::ApplyError& e : result.errors) refusals.push_back(e.message);
  }
};

int64_t StoredFlag(db::Connection& database, const char* number) {
  return database
      .QueryValue("SELECT FLAG FROM HRSMF WHERE COMPANY = ? AND MF001 = ? AND MF004 = '1'",
                  {Variant(kCompanyA), Variant(number)})
      .AsInt64();
}

// Clients that read the same version of a row and save it at once: exactly
// one of them is told "applied", and FLAG moves once for every such answer.
// A row saved after another client deleted it is refused, and of several
// deletes of one version only one applies.
TEST_P(AppServerProcessTest, ConcurrentSavesOfOneRowLoseNothing) {
  constexpr int kClients = 4;
  constexpr int kRounds = 25;
  int port = Start(kClients);
  ASSERT_GT(port, 0);
  auto clients = SavingClients(port, kClients, "KV");
  auto database = Database();
  const int64_t flagBefore = StoredFlag(*database, "A01");

  SaveTally tally;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::vector<Variant>> read = ReadEach(clients, "MF001 = 'A01' AND MF004 = '1'");
    RunTogether(kClients, [&](int i) { tally.Add(clients[i]->Save(read[i], "c" + std::to_string(i))); });
  }
  EXPECT_GE(tally.applied.load(), kRounds);
  EXPECT_EQ(StoredFlag(*database, "A01") - flagBefore, tally.applied.load()) << "saves answered applied were lost";
  for (const std::string& refusal : tally.refusals) EXPECT_EQ(refusal, pellor::kApplyChangedMessage);

  // Half the clients delete the row they read, half change it: one wins.
  for (int round = 0; round < 5; ++round) {
    std::vector<std::vector<Variant>> read = ReadEach(clients, "MF001 = 'A02' AND MF004 = '1'");
    if (read[0].empty()) break;
    std::atomic<int> winners{0}, deletes{0};
    RunTogether(kClients, [&](int i) {
      pellor::ApplyResult result = clients[i]->Save(read[i], "d" + std::to_string(i), i % 2 == 0);
      if (result.errorCount == 0) {
        ++winners;
        if (i % 2 == 0) ++deletes;
      }
    });
    EXPECT_EQ(winners.load(), 1) << "round " << round;
    if (deletes.load() > 0) {
      // The others' versions of the row are gone with it.
      EXPECT_EQ(clients[1]->Save(read[1], "late").errorCount, 1);
      EXPECT_EQ(database->QueryValue("SELECT COUNT(*) FROM HRSMF WHERE COMPANY = ? AND MF001 = 'A02'",
                                     {Variant(kCompanyA)})
                    .AsInteger(),
                0);
      break;
    }
  }
}

// Two-row saves of the same rows in opposite orders end without a deadlock
// reaching any client: each is applied or refused as changed by another user.
TEST_P(AppServerProcessTest, OppositeOrderSavesDoNotDeadlock) {
  constexpr int kClients = 4;
  constexpr int kRounds = 15;
  int port = Start(kClients);
  ASSERT_GT(port, 0);
  auto clients = SavingClients(port, kClients, "ZHANGWEI");
  auto database = Database();
  const int64_t flagBefore = StoredFlag(*database, "A03") + StoredFlag(*database, "A04");
  SaveTally tally;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::vector<Variant>> read = ReadEach(clients, "MF001 IN ('A03', 'A04') AND MF004 = '1'");
    for (int i = 0; i < kClients; ++i) {
      ASSERT_EQ(read[i].size(), 2u);
      if (i % 2 == 1) std::swap(read[i][0], read[i][1]);
    }
    RunTogether(kClients, [&](int i) { tally.Add(clients[i]->Save(read[i], "o" + std::to_string(i))); });
  }
  for (const std::string& refusal : tally.refusals) EXPECT_EQ(refusal, pellor::kApplyChangedMessage);
  EXPECT_GE(tally.applied.load(), kRounds);
  EXPECT_EQ(StoredFlag(*database, "A03") + StoredFlag(*database, "A04") - flagBefore, 2 * tally.applied.load());
}

// A query whose few rows each hold a value of 32 MiB (replace() of
// replace() ...) is refused before its result is in the server's memory:
// the server stays far below the 700 MiB the company's 22 rows would take.
TEST_P(AppServerProcessTest, AByteHeavyQueryIsRefusedWithinTheMemoryBound) {
  constexpr int64_t kBoundKb = 250 * 1024;
  int port = Start(2);
  ASSERT_GT(port, 0);
  auto connection = OpenAs(port, "ZHANGWEI");
  Variant lookup(connection->CreateServerObject(kLookupServerClassName));
  ASSERT_EQ(DispatchCall(lookup, "Connect", {ConnectArgs("ZHANGWEI")}).AsInteger(), 0);
  std::string value = "'" + std::string(32, 'x') + "'";
  for (int i = 0; i < 5; ++i) value = "REPLACE(" + value + ", 'x', '" + std::string(16, 'x') + "')";
  try {
    DispatchCall(lookup, "SimpleSql", {Variant("SELECT MF001, " + value + " FROM HRSMF"), Variant("")});
    ADD_FAILURE() << "the byte-heavy query was answered";
  } catch (const pellor::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("longer than 16777216 bytes"), std::string::npos) << e.what();
  }
  EXPECT_LT(server_->PeakMemoryKb(), kBoundKb);
  // The connection serves on.
  EXPECT_EQ(DispatchCall(lookup, "SimpleSql", {Variant("SELECT MF001 FROM HRSMF WHERE MF001 = 'A01'"), Variant("")})
                .Count(),
            1);
}

// A plain TCP connection to the server that sends what it is given.
int OpenSocket(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Sockets that never become a client (silent, or sending only a release)
// lose their slots at the end of the handshake time, and a real client then
// gets in.
TEST_P(AppServerProcessTest, SocketsThatNeverBecomeClientsLoseTheirSlots) {
  int port = Start(2, {"--handshake-timeout", "1"});
  ASSERT_GT(port, 0);
  int silent = OpenSocket(port);
  int releasing = OpenSocket(port);
  const std::string release = pellor::EncodeFrame(pellor::ReleaseFrame(1, 5));
  ASSERT_EQ(send(releasing, release.data(), release.size(), MSG_NOSIGNAL), static_cast<ssize_t>(release.size()));
  auto [connection, object] = CreateWhenFree(port, kServerClass);
  Variant server(object);
  EXPECT_EQ(DispatchCall(server, "Connect", {ConnectArgs("ZHANGWEI")}).AsInteger(), 0);
  EXPECT_NE(server_->Errors().find("did not complete its handshake within 1000 ms"), std::string::npos)
      << server_->Errors();
  close(silent);
  close(releasing);
  connection->Close();
}

// Runs "tamlo-appserver passwd" over the test's site with `input` on its
// standard input; its exit code.
int RunPasswd(const std::filesystem::path& root, const std::string& user, const std::string& input) {
  const std::string command = std::string(TAMLO_APPSERVER_FILE) + " passwd --server-root '" + root.string() + "' " +
                              user + " 2>>'" + (root / "passwd.err").string() + "'";
  std::FILE* pipe = popen(command.c_str(), "w");
  if (pipe == nullptr) return -1;
  std::fputs(input.c_str(), pipe);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What opening a socket connection as `user` with `password` raises; empty
// when it opened and Connect accepted the user. An empty user logs in not
// at all.
std::string OpenFails(int port, const std::string& user, const std::string& password) {
  auto owner = TComponent::CreateUnowned<TComponent>();
  auto* socket = TComponent::Create<TSocketConnection>(owner.get());
  socket->SetHost("localhost");
  socket->SetPort(port);
  socket->SetServerName(kServerClass);
  socket->SetUserName(user);
  socket->SetPassword(password);
  try {
    socket->Open();
    return DispatchCall(socket->AppServer(), "Connect", {ConnectArgs(user)}).AsInteger() == 0 ? "" : "Connect refused";
  } catch (const pellor::Exception& e) {
    return e.what();
  }
}

// The password set with the sub-command lets its user in and only him; a
// wrong or missing password and a user without one are refused with a
// clear text, and each further refusal of the address waits longer, a
// successful log-in between them or not.
TEST_P(AppServerProcessTest, ClientsLogInWithThePasswordSetForTheirUser) {
  int port = Start(4, {"--login-delay", "50"});
  ASSERT_GT(port, 0);
  ASSERT_EQ(RunPasswd(root_, "ZHANGWEI", "right one\n"), 0) << ReadFile(root_ / "passwd.err");
  EXPECT_EQ(RunPasswd(root_, "NOBODY", "x\n"), 1);
  EXPECT_EQ(RunPasswd(root_, "KV", ""), 1);
  EXPECT_NE(ReadFile(root_ / "passwd.err").find("no user NOBODY"), std::string::npos) << ReadFile(root_ / "passwd.err");
  {
    // Salt, count and stored key; nothing of the password.
    auto database = Database();
    auto row = database->Query("SELECT PW002, PW003, PW004, PW005 FROM ADMPW WHERE PW001 = 'ZHANGWEI'");
    ASSERT_TRUE(row->Next());
    EXPECT_EQ(row->Value(0).AsString(), "pbkdf2-sha256");
    EXPECT_EQ(row->Value(1).AsInteger(), pellor::kPasswordIterations);
    EXPECT_EQ(row->Value(2).AsString().size(), 2 * pellor::kSaltBytes);
    for (int i = 0; i < 4; ++i) {
      const std::string text = row->Value(i).AsString();
      EXPECT_EQ(text.find("right"), std::string::npos);
      EXPECT_EQ(text.find(pellor::ToHex("right")), std::string::npos);
    }
    database->Execute("DELETE FROM ADMPW WHERE PW001 = 'LIFANG'");
  }

  EXPECT_EQ(OpenFails(port, "ZHANGWEI", "right one"), "");
  // Logged in as one user, the connection cannot speak for another.
  {
    auto connection = OpenAs(port, "KV");
    Variant server(connection->CreateServerObject(kServerClass));
    EXPECT_EQ(DispatchCall(server, "Connect", {ConnectArgs("ZHANGWEI")}).AsInteger(), 2);
  }

  const std::string wrong = "Log-in refused for user ZHANGWEI: the password is wrong";
  // Failures in a row: 50, 100 and 200 ms before the answer.
  std::vector<int64_t> waits;
  for (int i = 0; i < 3; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_NE(OpenFails(port, "ZHANGWEI", "guess " + std::to_string(i)).find(wrong), std::string::npos);
    waits.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
                        .count());
  }
  EXPECT_GE(waits[0], 50);
  EXPECT_GE(waits[1], 100);
  EXPECT_GE(waits[2], 200);
  EXPECT_EQ(OpenFails(port, "KV", PasswordOf("KV")), "");

  const std::string required = "Log-in required";
  const std::string noHash = "Log-in refused for user LIFANG";
  const std::string unknown = "Log-in refused for user NOBODY";
  struct Case {
    std::string user, password, refusal;
  };
  for (const Case& c : {Case{"ZHANGWEI", "wrong one", wrong}, Case{"ZHANGWEI", "", wrong}, Case{"", "", required},
                        Case{"LIFANG", PasswordOf("LIFANG"), noHash}, Case{"NOBODY", "x", unknown}}) {
    const std::string refusal = OpenFails(port, c.user, c.password);
    EXPECT_NE(refusal.find(c.refusal), std::string::npos) << c.user << ": " << refusal;
  }
  // The fourth failure on waited 400 ms, the later ones the most, 800 ms.
  EXPECT_NE(server_->Errors().find("refused after 400 ms"), std::string::npos) << server_->Errors();
  EXPECT_NE(server_->Errors().find("refused after 800 ms"), std::string::npos) << server_->Errors();
}

PELLOR_DB_BACKENDS(AppServerProcessTest);

// The command line, with no database behind it.
TEST(AppServerCommandLine, RefusesWhatItCannotServe) {
  char pattern[] = "/tmp/pellor-appserver.XXXXXX";
  std::filesystem::path root = mkdtemp(pattern);
  int busy = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(busy, 1), 0);
  ASSERT_EQ(getsockname(busy, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int busyPort = ntohs(address.sin_port);
  auto run = [&](const std::string& args) {
    std::string command = std::string("'") + TAMLO_APPSERVER_FILE + "' " + args + " >'" + (root / "out").string() +
                          "' 2>'" + (root / "err").string() + "'";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(ReadFile(root / "out").find("--idle-timeout S"), std::string::npos);
  EXPECT_NE(ReadFile(root / "out").find("--max-clients N"), std::string::npos);
  struct Case {
    std::string args;
    int code;
    const char* message;
  } cases[] = {
      {"--port 70000", 2, "no port from 0 to 65535"},
      {"--max-clients 0", 2, "no number from 1 to 1000"},
      {"--idle-timeout -1", 2, "no number of seconds from 0 to 604800"},
      {"--handshake-timeout 0", 2, "no number of seconds from 1 to 3600"},
      {"--max-per-address x", 2, "no number from 1 to 1000"},
      {"--site a --server-root b", 2, "not both"},
      {"--bogus", 2, "unknown option --bogus"},
      {"--port", 2, "needs a value"},
      {"--server-root '" + root.string() + "' --bind 256.1.1.1 --port 0", 1, "256.1.1.1"},
      // Something else holds the port: the bind fails and says why.
      {"--server-root '" + root.string() + "' --port " + std::to_string(busyPort), 1, "in use"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.code) << c.args;
    EXPECT_NE(ReadFile(root / "err").find(c.message), std::string::npos) << c.args << ": " << ReadFile(root / "err");
  }
  close(busy);

  // A site whose files are there but not as the server wants them is
  // refused, never replaced by a new one.
  struct Site {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    const char* message;
  } sites[] = {
      {"empty-db", [](const std::filesystem::path& r) { std::ofstream(r / "pellor.db"); }, "the file is empty"},
      {"port-abc",
       [](const std::filesystem::path& r) { std::ofstream(r / "PellorS.ini") << "[DBPasswordCtrl]\r\nServerPort=abc\r\n"; },
       "ServerPort 'abc'"},
      {"port-99999",
       [](const std::filesystem::path& r) {
         std::ofstream(r / "PellorS.ini") << "[DBPasswordCtrl]\r\nServerPort=99999\r\n";
       },
       "ServerPort '99999'"},
      {"profile-unreadable", [](const std::filesystem::path& r) { std::filesystem::create_directory(r / "PellorS.ini"); },
       "cannot be read"},
  };
  for (const Site& site : sites) {
    std::filesystem::path siteRoot = root / site.name;
    std::filesystem::create_directory(siteRoot);
    site.make(siteRoot);
    EXPECT_EQ(run("--server-root '" + siteRoot.string() + "' --port 0"), 1) << site.name;
    EXPECT_NE(ReadFile(root / "err").find(site.message), std::string::npos) << site.name << ": " << ReadFile(root / "err");
  }
  EXPECT_EQ(std::filesystem::file_size(root / "empty-db" / "pellor.db"), 0u);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace suite::testing
