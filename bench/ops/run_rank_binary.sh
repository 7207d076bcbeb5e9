#!/usr/bin/env bash
# Builds the median and binary dilation benchmark in Release, writes the
# coins image and scipy's outputs and times, checks every output against
# scipy's and times the library and OpenCV.
# Usage: bench/ops/run_rank_binary.sh [benchmark flags]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/bench-ops"
data="$build/rank_binary_data"
"$root/scripts/install-deps.sh" libopencv-dev python3-scipy python3-skimage
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZVNEIGHBORHOOD_BUILD_BENCHMARKS=ON -DZVNEIGHBORHOOD_BUILD_TESTS=OFF \
  -DZVNEIGHBORHOOD_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zvneighborhood_ops_rank_binary_bench >/dev/null
echo "== scipy (ns per pixel, best of 5)"
/usr/bin/python3 "$root/bench/ops/rank_binary_peers.py" "$data"
cat "$data/scipy_times.txt"
echo "== zvneighborhood and OpenCV"
"$build/bench/ops/zvneighborhood_ops_rank_binary_bench" "$data" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true "$@"
