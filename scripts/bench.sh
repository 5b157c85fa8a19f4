#!/bin/sh
# Builds the benchmarks in Release in a folder of their own (build-release/,
# away from the RelWithDebInfo build the tests use, whose assertions and
# debug flags would skew the timings) and runs them. Arguments name the
# benchmarks to run; none runs fetch_bench and save_bench, whose ratios are
# the ones compared against the direct statements.
#
#   scripts/bench.sh                      # fetch_bench save_bench
#   scripts/bench.sh keyset_bench dataset_bench convlib_bench
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-release"
[ $# -gt 0 ] || set -- fetch_bench save_bench
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release -DPELLOR_BUILD_BENCH=ON >/dev/null
cmake --build "$out" -j"${JOBS:-2}" --target "$@"
for bench in "$@"; do
  echo "== $bench"
  "$out/bin/$bench"
done
