#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) and runs each for a bounded time, starting from its checked-in
# corpus in fuzz/corpus/<target>. New inputs go to the build directory, never
# into the checked-in corpus; a crashing input is kept in <build>/artifacts.
# Usage: [FUZZ_JOBS=n] fuzz/run.sh [seconds-per-target] [build-dir] [target...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-20}"
build="${2:-$root/build/fuzz}"
shift $(($# < 2 ? $# : 2))

"$root/scripts/install-deps.sh" libclang-rt-14-dev
# ZVNEIGHBORHOOD_FUZZ_BUILD_TYPE=Debug builds in seconds what RelWithDebInfo
# builds in minutes under the sanitizers, for short runs.
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ZVNEIGHBORHOOD_FUZZ_BUILD_TYPE:-RelWithDebInfo}" \
  -DZVNEIGHBORHOOD_BUILD_FUZZERS=ON -DZVNEIGHBORHOOD_BUILD_TESTS=OFF \
  -DZVNEIGHBORHOOD_BUILD_EXAMPLES=OFF -DZVNEIGHBORHOOD_BUILD_PYTHON=OFF \
  -DZVNEIGHBORHOOD_BUILD_BENCHMARKS=OFF -DZVNEIGHBORHOOD_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build"

targets=("$@")
if ((${#targets[@]} == 0)); then
  for corpus in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$corpus")"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-allocator_may_return_null=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# Targets run side by side, FUZZ_JOBS at a time (default: one per core, at
# most six, each below its 2 GB limit).
cores="$(nproc)"
parallel="${FUZZ_JOBS:-$((cores < 6 ? cores : 6))}"
run_target() {
  local target="$1"
  mkdir -p "$build/corpus/$target" "$build/artifacts/$target"
  rm -f "$build/fuzz_$target.failed"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
    "$build/corpus/$target" "$root/fuzz/corpus/$target" 2>"$build/fuzz_$target.log" ||
    touch "$build/fuzz_$target.failed"
}
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  run_target "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  echo "== fuzz_$target, ${seconds} s"
  if [[ -e "$build/fuzz_$target.failed" ]]; then
    failed+=("$target")
    tail -n 60 "$build/fuzz_$target.log"
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb' "$build/fuzz_$target.log" || true
done

if ((${#failed[@]} > 0)); then
  echo "fuzzing found a failure in: ${failed[*]} (inputs in $build/artifacts)" >&2
  exit 1
fi
echo "fuzzing: ${#targets[@]} targets ran clean"
