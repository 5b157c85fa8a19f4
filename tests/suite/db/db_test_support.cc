/*
 * Supports the database tests with one PostgreSQL cluster per test program and the DbTest fixture,
 * which gives each test a new SQLite or PostgreSQL database. A global gtest environment starts the
 * cluster only when a selected test's name ends in "/PostgreSQL" and the server binaries exist. It
 * keeps the cluster in a static that PgCluster::Get reads. A start failure is kept as text, so
 * DbTest::SetUp can fail the affected tests with it instead of ending the program. The cluster
 * copies a template data folder kept beside the test program under a file lock, and falls back to
 * initdb.
 */
#include "db_test_support.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/rtl/errors.h"
#include "suite/db/schema.h"

namespace suite::db::testing {

namespace {

// A function-local static is built on first call, so it exists whenever the environment or a test
// reaches it, whatever the order of static initialization.
std::unique_ptr<PgCluster>& Cluster() {
  static std::unique_ptr<PgCluster> cluster;
  return cluster;
}

std::string& StartError() {
  static std::string error;
  return error;
}

// Used for error messages only: a file that cannot be opened yields an empty text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the cluster before the first test when a selected test needs it.
class PgEnvironment : public ::testing::Environment {
 public:
  // A failed start leaves Cluster() null and the message in StartError(); PostgreSQL tests then
  // fail in DbTest::SetUp with that message.
  void SetUp() override {
    if (!AnyPostgresTestSelected() || !PgCluster::BinariesPresent()) return;
    try {
      Cluster() = std::make_unique<PgCluster>();
    } catch (const std::exception& error) {
      StartError() = error.what();
    }
  }
  // Resetting runs ~PgCluster, which stops the server and deletes its folder.
  void TearDown() override { Cluster().reset(); }

 private:
  // should_run honours test filters, so a run filtered to SQLite never starts a server.
  // Parameterized test names end in "/" plus the parameter's name.
  static bool AnyPostgresTestSelected() {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
      const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
      for (int j = 0; j < suite.total_test_count(); ++j) {
        const ::testing::TestInfo& info = *suite.GetTestInfo(j);
        if (info.should_run() && std::string(info.name()).ends_with("/PostgreSQL")) return true;
      }
    }
    return false;
  }
};

// Registration happens during static initialization, before main runs the tests; gtest takes
// ownership of the environment.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PgEnvironment);

// std::system answers nonzero when the shell cannot run or the command exits with an error. The
// thrown message carries the command's captured output.
void Run(const std::string& command, const std::string& what, const std::string& log) {
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error(what + " failed: " + ReadText(log));
  }
}

}  // namespace

const char* PgCluster::BinDir() { return "/usr/lib/postgresql/15/bin"; }

// Both initdb and pg_ctl must be executable; tests skip rather than fail when either is missing.
bool PgCluster::BinariesPresent() {
  return access((std::string(BinDir()) + "/initdb").c_str(), X_OK) == 0 &&
         access((std::string(BinDir()) + "/pg_ctl").c_str(), X_OK) == 0;
}

PgCluster* PgCluster::Get() { return Cluster().get(); }

// The template sits next to the running executable, found through /proc/self/exe. An empty answer
// turns the template off and every cluster runs initdb.
std::string PgCluster::TemplateDir() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return (self.parent_path() / "suite_tests-pg15-template").string();
}

void PgCluster::InitDb(const std::string& as, const std::string& data) {
  // Trust authentication with the superuser postgres; output goes to initdb.out so Run can quote
  // it on failure.
  Run(as + BinDir() + "/initdb -D " + data + " -E UTF8 --locale=C.UTF-8 -A trust -U postgres --no-sync > " +
          dir_ + "/initdb.out 2>&1",
      "initdb", dir_ + "/initdb.out");
}

PgCluster::PgCluster(bool flushToDisk) {
  // mkdtemp replaces the XXXXXX in the array itself, which is why a writable array is used.
  char pattern[] = "/tmp/pellor-pg.XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a folder for the cluster");
  dir_ = pattern;
  // initdb refuses to run as root; the cluster then belongs to postgres.
  std::string as;
  if (geteuid() == 0) {
    passwd* postgres = getpwnam("postgres");
    if (!postgres) throw std::runtime_error("running as root, but there is no user postgres");
    if (chown(dir_.c_str(), postgres->pw_uid, postgres->pw_gid) != 0) {
      throw std::runtime_error("cannot hand " + dir_ + " to postgres");
    }
    as = "runuser -u postgres -- ";
  }
  chmod(dir_.c_str(), 0700);
  // Ports fall in 40000 to 59999 by process id: pid 123456 gives 40000 + 3456 = 43456, so
  // concurrent test processes differ unless their ids match modulo 20000.
  port_ = 40000 + static_cast<int>(getpid() % 20000);
  std::string bin = BinDir();
  std::string data = dir_ + "/data";
  // The server takes its socket in dir_ (-k), and an empty listen_addresses opens no TCP socket.
  // -w makes pg_ctl wait until the server accepts connections.
  auto start = [&] {
    Run(as + bin + "/pg_ctl -D " + data + " -l " + dir_ + "/server.log -o \"-k " + dir_ + " -p " +
            std::to_string(port_) + " -c listen_addresses=''" +
            (flushToDisk ? "" : " -c fsync=off -c full_page_writes=off") + "\" -w start > " + dir_ + "/pg_ctl.out 2>&1",
        "pg_ctl start", dir_ + "/pg_ctl.out");
  };
  // initdb takes seconds and every test runs in a process of its own, so a
  // pristine cluster is kept next to the test program and copied.
  std::string templateDir = TemplateDir();
  bool copied = false;
  if (!templateDir.empty()) {
    // Closing the descriptor when the scope ends releases the flock, also when InitDb throws.
    struct Lock {
      int fd;
      ~Lock() {
        if (fd >= 0) close(fd);  // also releases the lock
      }
    } lock{open((templateDir + ".lock").c_str(), O_CREAT | O_RDWR, 0644)};
    // The exclusive lock serializes processes that build or copy the template; if opening or
    // locking fails, this process runs initdb on its own.
    if (lock.fd >= 0 && flock(lock.fd, LOCK_EX) == 0) {
      // The template is built under ".new" and renamed into place, so an existing template folder
      // is always complete. A ".new" left by an interrupted build is removed first.
      if (access(templateDir.c_str(), F_OK) != 0) {
        std::filesystem::remove_all(templateDir + ".new");
        mkdir((templateDir + ".new").c_str(), 0700);
        if (geteuid() == 0) {
          passwd* postgres = getpwnam("postgres");
          [[maybe_unused]] int rc = chown((templateDir + ".new").c_str(), postgres->pw_uid, postgres->pw_gid);
        }
        InitDb(as, templateDir + ".new");
        std::filesystem::rename(templateDir + ".new", templateDir);
      }
      // cp -a keeps modes and ownership, which the server checks on its data folder.
      copied = std::system(("cp -a " + templateDir + " " + data).c_str()) == 0;
    }
  }
  if (!copied) InitDb(as, data);
  try {
    start();
  } catch (const std::exception&) {
    // Only a copied template is retried; a fresh initdb that fails to start is a real failure.
    if (!copied) throw;
    // A template of another server version: start over without it.
    std::filesystem::remove_all(templateDir);
    std::filesystem::remove_all(data);
    InitDb(as, data);
    start();
  }
  // The server's own user is an ordinary one that may create roles, as a
  // site's would be; the tests set things up as the superuser.
  OpenPostgres(Admin())->Execute("CREATE ROLE pellor_app LOGIN CREATEROLE");
}

PgCluster::~PgCluster() {
  // Stops as the same user that started the server when running as root.
  std::string as = geteuid() == 0 ? "runuser -u postgres -- " : "";
  std::string command = as + BinDir() + std::string("/pg_ctl -D ") + dir_ +
                        "/data -m immediate -w stop > /dev/null 2>&1";
  [[maybe_unused]] int rc = std::system(command.c_str());
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

PostgresParams PgCluster::Admin(const std::string& database) const {
  PostgresParams params;
  params.host = dir_;
  params.port = port_;
  params.database = database;
  params.user = "postgres";
  return params;
}

PostgresParams PgCluster::NewDatabase() {
  // Databases are numbered per cluster: pellor_t1, pellor_t2 and so on. template0 gives an empty
  // database regardless of what template1 holds.
  std::string name = "pellor_t" + std::to_string(++databases_);
  OpenPostgres(Admin())->Execute("CREATE DATABASE " + name +
                                 " OWNER pellor_app TEMPLATE template0 ENCODING 'UTF8' STRATEGY FILE_COPY");
  PostgresParams params = Admin(name);
  params.user = "pellor_app";
  return params;
}

void DbTest::SetUp() {
  // On PostgreSQL without a cluster, the test is skipped when the binaries are missing and fails
  // with the kept start error otherwise.
  if (GetParam() == Backend::kPostgres && !PgCluster::Get()) {
    if (!PgCluster::BinariesPresent()) {
      GTEST_SKIP() << "PostgreSQL server binaries not found in " << PgCluster::BinDir()
                   << "; the PostgreSQL half of this test is skipped";
    }
    FAIL() << "the throwaway PostgreSQL cluster did not start: " << StartError();
  }
  writer_ = NewDatabase();
  // Each test starts from a schema created here, never from an existing one.
  ASSERT_EQ(EnsureSchema(*writer_), SchemaState::kCreated);
}

void DbTest::TearDown() {
  // Both connections are closed before the SQLite folder is removed.
  gateway_.reset();
  writer_.reset();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::unique_ptr<Connection> DbTest::NewDatabase() {
  // A gateway still open on the previous database is dropped, so Gateway() reopens on the new one.
  gateway_.reset();
  if (GetParam() == Backend::kPostgres) {
    pg_ = PgCluster::Get()->NewDatabase();
    return OpenPostgres(pg_);
  }
  // One temporary folder per test; each further database is a new numbered file in it.
  if (dir_.empty()) {
    char pattern[] = "/tmp/pellor-db.XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  sqlitePath_ = (dir_ / ("pellor" + std::to_string(++files_) + ".db")).string();
  return OpenSqlite(sqlitePath_);
}

std::unique_ptr<Connection> DbTest::Open() {
  if (GetParam() == Backend::kPostgres) return OpenPostgres(pg_);
  return OpenSqlite(sqlitePath_);
}

std::unique_ptr<SqlGateway> DbTest::OpenGateway(GatewayOptions options) {
  std::unique_ptr<Connection> confined =
      GetParam() == Backend::kPostgres ? OpenPostgres(pg_) : OpenSqlite(sqlitePath_, true);
  return std::make_unique<SqlGateway>(std::move(confined), Catalogue::Builtin(), options);
}

SqlGateway& DbTest::Gateway() {
  // Opened on first use and kept until NewDatabase or TearDown drops it.
  if (!gateway_) gateway_ = OpenGateway();
  return *gateway_;
}

std::string BackendParamName(const ::testing::TestParamInfo<Backend>& info) {
  return BackendName(info.param);
}

// Leading and trailing blanks vanish because a space is written only between two kept characters:
// "  a \r\n b " gives "a b".
std::string Squeeze(const std::string& text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

}  // namespace suite::db::testing
