/*
 * Starts a throwaway PostgreSQL cluster, creates a new database in it, and writes a server profile
 * under the root that names that database, so that a server built on the root connects to it.
 */
#include "pg_site.h"

#include <cstdio>
#include <fstream>

#include "suite/db/server_profile.h"

namespace bench {

std::unique_ptr<PgSite> StartPgSite(const std::filesystem::path& root, bool flushToDisk) {
  using suite::db::testing::PgCluster;
  // This is checked before anything is created, so a missing install returns null without making
  // the root folder.
  if (!PgCluster::BinariesPresent()) {
    std::printf("PostgreSQL: skipped, no server binaries in %s\n", PgCluster::BinDir());
    return nullptr;
  }
  auto site = std::make_unique<PgSite>();
  site->cluster = std::make_unique<PgCluster>(flushToDisk);
  site->database = site->cluster->NewDatabase();
  std::filesystem::create_directories(root);
  // MainServerName is written as host:port, one of the forms the server's usage text accepts; the
  // password entry goes through EncodeProfilePassword.
  std::ofstream(root / "PellorS.ini") << "[DBE Setting]\nMainDBType=POSTGRESQL\nMainDBName=" << site->database.database
                                      << "\nMainServerName=" << site->database.host << ":" << site->database.port
                                      << "\nMainUserName=" << site->database.user
                                      << "\nXXXXXX=" << suite::EncodeProfilePassword("not needed") << "\n";
  return site;
}

}  // namespace bench
