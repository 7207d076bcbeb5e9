#!/usr/bin/env bash
# Regenerates docs/abi/libzvneighborhood.abi, the ABI baseline that
# check-abi.sh holds the library to, from the current tree. Run it when the
# exported interface changes on purpose (docs/abi/README.md says when
# SOVERSION must rise too), and commit the result.
# Usage: scripts/update-abi-baseline.sh [build-dir]   (a g++ RelWithDebInfo
# build directory to reuse; otherwise build/abi)
set -euo pipefail
source "$(dirname "$0")/abi-common.sh"

"$abi_root/scripts/install-deps.sh" abigail-tools python3
abi_build_library "${1:-}"
build="$abi_build_dir"
abi_dump "$build" "$abi_baseline"
echo "wrote ${abi_baseline#"$abi_root/"} from $build: $(abi_symbols "$abi_baseline" | wc -l) exported symbols"
