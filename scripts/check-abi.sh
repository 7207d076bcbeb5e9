#!/usr/bin/env bash
# Fails when the exported interface of libzvneighborhood differs from the
# baseline docs/abi/libzvneighborhood.abi: a function, variable or type
# changed, removed or added. Build paths and source locations do not count.
# Usage: scripts/check-abi.sh [build-dir]   (a g++ RelWithDebInfo build
# directory to reuse; otherwise build/abi)
set -euo pipefail
source "$(dirname "$0")/abi-common.sh"

"$abi_root/scripts/install-deps.sh" abigail-tools python3
abi_build_library "${1:-}"
build="$abi_build_dir"
current="$build/libzvneighborhood.abi"
abi_dump "$build" "$current"

# abidiff's status is a bit set: 1 error, 2 usage, 4 ABI change, 8 surely
# incompatible (a symbol removed). --harmless reports and counts what abidiff
# otherwise deems harmless (an enumerator added, for instance),
# --non-reachable-types the types that no exported function names, and
# --leaf-changes-only reports each changed type once.
status=0
abidiff --harmless --non-reachable-types --leaf-changes-only "$abi_baseline" "$current" \
  >"$build/abidiff.txt" || status=$?
# An added or removed symbol whose type information abidiff does not follow
# still changes the interface.
symbols_changed=0
diff <(abi_symbols "$abi_baseline") <(abi_symbols "$current") >"$build/abi-symbols.diff" || symbols_changed=1

if ((status == 0 && symbols_changed == 0)); then
  echo "ABI matches ${abi_baseline#"$abi_root/"}"
  exit 0
fi
if ((status & 3)); then
  cat "$build/abidiff.txt" >&2
  echo "check-abi: abidiff could not compare the ABI (status $status)" >&2
  exit 1
fi
echo "check-abi: the exported interface of libzvneighborhood differs from ${abi_baseline#"$abi_root/"}" >&2
cat "$build/abidiff.txt" >&2
if ((symbols_changed)); then
  echo "exported symbols ('<' only in the baseline, '>' only in this build):" >&2
  grep '^[<>]' "$build/abi-symbols.diff" >&2
fi
((status & 8)) && echo "abidiff deems the change incompatible." >&2
echo "If the change is deliberate, raise SOVERSION (the major version in CMakeLists.txt) when it" >&2
echo "breaks programs built against the baseline (a symbol removed, a layout, size, signature or" >&2
echo "enumerator value changed; an addition does not), then regenerate the baseline with" >&2
echo "scripts/update-abi-baseline.sh and commit it (docs/abi/README.md)." >&2
exit 1
