#!/usr/bin/env bash
# Installs the peers, builds the benchmark in Release, runs every row in one
# process (scipy in its own), counts instructions per pixel for C1 under
# callgrind, and writes docs/benchmarks.md and docs/benchmarks.png.
# Usage: bench/run.sh   (a few minutes; nothing else should load the machine)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/bench"
results="$build/results"
python=/usr/bin/python3   # Debian's, where python3-scipy and python3-matplotlib live

"$root/scripts/install-deps.sh" libinsighttoolkit5-dev libopencv-dev python3-scipy \
  python3-matplotlib valgrind

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DZVNEIGHBORHOOD_BUILD_BENCHMARKS=ON -DZVNEIGHBORHOOD_BUILD_TESTS=OFF \
  -DZVNEIGHBORHOOD_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target zvneighborhood_bench >/dev/null
bench="$build/bench/zvneighborhood_bench"
rm -rf "$results"
mkdir -p "$results/cases" "$results/callgrind"

echo "== Google Benchmark: every row, every case"
# Repetitions of all rows interleave at random, so a change in load falls on every row alike.
"$bench" --benchmark_enable_random_interleaving=true \
  --benchmark_out="$results/benchmark.json" --benchmark_out_format=json \
  >"$results/benchmark.log" 2>&1 || { tail -20 "$results/benchmark.log"; exit 1; }

echo "== scipy.ndimage.correlate, in its own process"
"$bench" --write-cases="$results/cases"
"$python" "$root/bench/scipy_correlate.py" "$results/cases" 7 "$results/scipy.json"

echo "== callgrind: instructions per pixel on C1"
# Instruction counts do not depend on the machine's load, so the rows run side by side.
number=0
while IFS= read -r row; do
  number=$((number + 1))
  printf '%s\t%s\n' "$number" "$row" >>"$results/callgrind/rows.tsv"
  valgrind --tool=callgrind --callgrind-out-file="$results/callgrind/callgrind.$number" \
    --collect-atstart=no --toggle-collect=zvbench_profiled_runs \
    "$bench" --profile="$row" --profile-repetitions=2 >"$results/callgrind/run.$number.log" 2>&1 &
done < <("$bench" --list-profiled=C1)
wait

echo "== docs/benchmarks.md, docs/benchmarks.png"
mkdir -p "$root/docs"
"$python" "$root/bench/write_report.py" "$results" "$root/docs"
