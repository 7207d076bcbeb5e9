# Sourced by update-abi-baseline.sh and check-abi.sh: the one configuration
# the ABI baseline of libzvneighborhood is made in, and how it is dumped.
# g++, RelWithDebInfo (-O2 -g, the debug information abidw reads), no extra
# flags, no sanitizers: the configuration of CI's g++ build.

abi_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
abi_baseline="$abi_root/docs/abi/libzvneighborhood.abi"

# True when build directory $1 was configured as above, so that its library
# can be dumped as it is.
abi_build_dir_matches() {
  local cache="$1/CMakeCache.txt"
  [ -f "$cache" ] || return 1
  value() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
  [ "$(value CMAKE_BUILD_TYPE)" = RelWithDebInfo ] &&
    [ -z "$(value CMAKE_CXX_FLAGS)" ] &&
    [ "$(value CMAKE_CXX_FLAGS_RELWITHDEBINFO)" = "-O2 -g -DNDEBUG" ] &&
    [ -z "$(value ZVNEIGHBORHOOD_SANITIZE)" ] &&
    [ "$(value ZVNEIGHBORHOOD_BUILD_FUZZERS)" = OFF ] &&
    grep -qs 'set(CMAKE_CXX_COMPILER_ID "GNU")' "$1"/CMakeFiles/*/CMakeCXXCompiler.cmake
}

# Builds the core library and sets abi_build_dir to the directory it is in:
# build directory $1 when given and configured as above, else build/abi,
# made as above.
abi_build_library() {
  abi_build_dir="$abi_root/build/abi"
  if [ -n "${1:-}" ] && abi_build_dir_matches "$1"; then
    abi_build_dir="$1"
  elif ! abi_build_dir_matches "$abi_build_dir"; then
    rm -rf "$abi_build_dir"
    CXX=g++ cmake -S "$abi_root" -B "$abi_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS= -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g -DNDEBUG" \
      -DZVNEIGHBORHOOD_WARNINGS_AS_ERRORS=ON -DZVNEIGHBORHOOD_BUILD_TESTS=OFF \
      -DZVNEIGHBORHOOD_BUILD_EXAMPLES=OFF -DZVNEIGHBORHOOD_BUILD_BENCHMARKS=OFF \
      -DZVNEIGHBORHOOD_BUILD_DOCS=OFF >/dev/null
  fi
  cmake --build "$abi_build_dir" --target zvneighborhood
}

# Writes the ABI of the library built in $1 to file $2: every type that the
# public headers define (enumerations that no function names included, since
# callers compile their values in), what the exported symbols reach, and none
# of the library's internal types; with neither source locations nor build
# paths, type ids derived from the types and a fixed order, so that the same
# tree gives the same file wherever it is built.
abi_dump() {
  local internal="$2.suppr"
  printf '[suppress_type]\n  source_location_not_regexp = ^%s/include/zvneighborhood/\n  drop = yes\n' \
    "$abi_root" >"$internal"
  abidw --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash \
    --load-all-types --suppressions "$internal" --drop-undefined-syms \
    --out-file "$2.raw" "$1/libzvneighborhood.so"
  /usr/bin/python3 "$abi_root/scripts/abi-canonical.py" "$2.raw" "$2" "$abi_root"
  rm "$2.raw" "$internal"
}

# The exported symbol names an ABI file lists, one a line, sorted.
abi_symbols() {
  sed -n 's/^ *<elf-symbol name="\([^"]*\)".*/\1/p' "$1" | sort
}
