/*
 * Implements the shared benchmark helpers: a backend filter read from the environment, elapsed
 * steady-clock microseconds, and the median of a sample.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace bench {

bool BackendSelected(const char* backend) {
  const char* only = std::getenv("PELLOR_BENCH_BACKEND");
  // An empty variable counts as unset; otherwise the match is exact and case-sensitive.
  return only == nullptr || *only == 0 || std::string(only) == backend;
}

double MicrosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
