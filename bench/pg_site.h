// A PostgreSQL database for a benchmark: the suite tests' throwaway cluster
// (tests/suite/db/db_test_support.h), a new database in it, and a server
// root whose profile names that database, so that a TAppServer (or a
// tamlo-appserver) made on the root runs on it.
#ifndef PELLOR_BENCH_PG_SITE_H_
#define PELLOR_BENCH_PG_SITE_H_

#include <filesystem>
#include <memory>

#include "suite/db/database.h"
#include "tests/suite/db/db_test_support.h"

namespace bench {

struct PgSite {
  std::unique_ptr<suite::db::testing::PgCluster> cluster;
  suite::db::PostgresParams database;  // as the server's own user
};

// Starts the cluster and writes ROOT/PellorS.ini for a new database in it.
// Null, with a line on stdout saying why, when the server binaries are
// missing; raises when they are there but the cluster does not start.
// With `flushToDisk` the cluster flushes its commits to disk, as a site's
// server does; the tests' cluster does not.
std::unique_ptr<PgSite> StartPgSite(const std::filesystem::path& root, bool flushToDisk = false);

}  // namespace bench

#endif  // PELLOR_BENCH_PG_SITE_H_
