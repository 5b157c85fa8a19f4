// What the benchmarks that compare the provider with the database share:
// the choice of backend and the figures they take of their runs.
#ifndef PELLOR_BENCH_BENCH_SUPPORT_H_
#define PELLOR_BENCH_BENCH_SUPPORT_H_

#include <chrono>
#include <vector>

namespace bench {

// Whether the benchmark measures `backend` ("SQLite", "PostgreSQL"):
// PELLOR_BENCH_BACKEND names the one backend to measure; unset, both.
bool BackendSelected(const char* backend);

// Microseconds of wall-clock time since `start`.
double MicrosSince(std::chrono::steady_clock::time_point start);

// The middle of `values` (the upper one of an even count); not empty.
double Median(std::vector<double> values);

}  // namespace bench

#endif  // PELLOR_BENCH_BENCH_SUPPORT_H_
