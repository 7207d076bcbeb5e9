#!/usr/bin/env bash
# The operations benchmarks, every row: installs the peers, builds in
# Release, writes the inputs, checks every output of ours against scipy's,
# scikit-image's, OpenCV's and ITK's before anything is timed, times ours
# (1 and 8 threads), OpenCV and ITK (1 thread) and the Python peers, and
# writes the operations sections of docs/benchmarks.md.
# Usage: bench/ops/run.sh [CORES [ROUNDS [REPETITIONS]]]  (defaults 0-7, 3
# and 3; CORES is taskset's list, and should hold at least 8 cores for the
# threaded rows; each round times every row REPETITIONS times)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cores="${1:-0-7}"
rounds="${2:-3}"
repetitions="${3:-3}"
build="$root/build/bench-ops"
python=/usr/bin/python3   # Debian's, where python3-scipy and python3-skimage live
pin=(taskset -c "$cores")

"$root/scripts/install-deps.sh" libopencv-dev libinsighttoolkit5-dev python3-scipy python3-skimage
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZVNEIGHBORHOOD_BUILD_BENCHMARKS=ON -DZVNEIGHBORHOOD_BUILD_TESTS=OFF \
  -DZVNEIGHBORHOOD_BUILD_EXAMPLES=OFF -DZVNEIGHBORHOOD_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" --target zvneighborhood_ops_bench zvneighborhood_labelling_bench \
  zvneighborhood_ops_rank_binary_bench zvneighborhood_itk_ops_bench >/dev/null
inputs="$build/inputs" outputs="$build/outputs" results="$build/results"
rm -rf "$results"
mkdir -p "$inputs" "$outputs" "$results"
uptime >"$results/load.txt"
"$python" "$root/bench/ops/make_inputs.py" "$inputs"

echo "writing our outputs; every thread count must give the same"
"${pin[@]}" "$build/bench/ops/zvneighborhood_ops_bench" --inputs="$inputs" --write-outputs="$outputs"
"${pin[@]}" "$build/bench/ops/zvneighborhood_labelling_bench" --inputs="$inputs" --write-outputs="$outputs"

# Rounds take turns with every row, so that a change in the machine's load
# falls on all rows alike; the report takes the median over rounds.
flags=(--benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
       --benchmark_out_format=json)
for round in $(seq "$rounds"); do
  echo "round $round of $rounds: checking the peers' outputs against ours, timing them"
  out="$results/round$round"
  mkdir -p "$out"
  "${pin[@]}" "$python" "$root/bench/ops/scipy_peers.py" "$inputs" "$outputs" "$repetitions" \
    >"$out/peers_ops.tsv"
  "${pin[@]}" "$python" "$root/bench/ops/labelling_peers.py" "$inputs" "$outputs" "$repetitions" \
    >"$out/peers_labelling.tsv"
  "${pin[@]}" "$python" "$root/bench/ops/rank_binary_peers.py" "$inputs" "$outputs" "$repetitions" \
    >"$out/peers_rank_binary.tsv"
  echo "round $round of $rounds: timing ours, OpenCV and ITK"
  "${pin[@]}" "$build/bench/ops/zvneighborhood_ops_bench" --inputs="$inputs" "${flags[@]}" \
    --benchmark_out="$out/ops.json" >/dev/null
  "${pin[@]}" "$build/bench/ops/zvneighborhood_labelling_bench" --inputs="$inputs" "${flags[@]}" \
    --benchmark_out="$out/labelling.json" >/dev/null 2>&1
  "${pin[@]}" "$build/bench/ops/zvneighborhood_ops_rank_binary_bench" "$inputs" "$outputs" "${flags[@]}" \
    --benchmark_out="$out/rank_binary.json" >/dev/null
  "${pin[@]}" "$build/bench/ops/zvneighborhood_itk_ops_bench" "$inputs" "$outputs" "${flags[@]}" \
    --benchmark_out="$out/itk.json" >/dev/null
  uptime >>"$results/load.txt"
done

"$python" "$root/bench/ops/write_ops_report.py" "$results" "$outputs" "$cores" "$root/docs/benchmarks.md"
