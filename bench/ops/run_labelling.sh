#!/usr/bin/env bash
# The labelling and reconstruction benchmark: installs the peers, builds in
# Release, writes the inputs, runs ours and OpenCV under Google Benchmark
# and scipy and scikit-image in their own process, each output checked
# against ours first. Usage: bench/ops/run_labelling.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$root/build/bench-labelling"
python=/usr/bin/python3   # Debian's, where python3-scipy and python3-skimage live

"$root/scripts/install-deps.sh" libopencv-dev python3-scipy python3-skimage
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZVNEIGHBORHOOD_BUILD_BENCHMARKS=ON -DZVNEIGHBORHOOD_BUILD_TESTS=OFF \
  -DZVNEIGHBORHOOD_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zvneighborhood_labelling_bench >/dev/null
bench="$build/bench/ops/zvneighborhood_labelling_bench"
mkdir -p "$build/inputs" "$build/outputs"
"$python" "$root/bench/ops/labelling_peers.py" inputs "$build/inputs"
"$bench" --inputs="$build/inputs" --write-outputs="$build/outputs"
"$bench" --inputs="$build/inputs" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
"$python" "$root/bench/ops/labelling_peers.py" peers "$build/inputs" "$build/outputs" 3
