#!/usr/bin/env bash
# Builds the library, the stand-alone host, the examples and the tests with
# warnings as errors, then runs every test. Usage: scripts/test.sh [build-dir]
# ZVNEIGHBORHOOD_CMAKE_ARGS adds configure options, ZVNEIGHBORHOOD_CTEST_ARGS
# ctest options (e.g. -E python_package to leave the Python suite out).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/test}"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZVNEIGHBORHOOD_WARNINGS_AS_ERRORS=ON ${ZVNEIGHBORHOOD_CMAKE_ARGS:-}
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" ${ZVNEIGHBORHOOD_CTEST_ARGS:-}
