#!/usr/bin/env bash
# Builds the library and runs the demo program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/demo"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZVNEIGHBORHOOD_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zvneighborhood_demo >/dev/null
"$build/examples/zvneighborhood_demo"
