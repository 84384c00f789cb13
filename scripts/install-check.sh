#!/usr/bin/env bash
# Installs the project into temporary prefixes and builds a client against
# each installed tree, as a user of the library would:
#   1. static and shared library, headers, CMake package, pkg-config file,
#      programs and manual pages (BUILD_SHARED_LIBS=ON); the shared library
#      must export the C interface alone;
#   2. the static library alone, as a default build installs it.
# Against each, the example client examples/block_counts.c is built once with
# find_package and once with pkg-config and run on a demo recording; its
# counts must agree with what the installed qvr2asc converts.
#
# Build directories: build-install-shared and build-install-static (the
# Python package is left out: it is not installed by these rules).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "install-check: $*" >&2; exit 1; }

# Builds the example in both ways against the tree at $1 and runs each on the
# recording $2; the two outputs must be the same.  Leaves the output in
# $work/counts.txt.
build_example() {
  local prefix=$1 recording=$2 libdir
  libdir=$(dirname "$(find "$prefix" -name qvrapi.pc)")/..
  cmake -S examples -B "$work/example-cmake" -G Ninja \
    -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/example-cmake" >/dev/null
  "$work/example-cmake/block_counts" "$recording" >"$work/counts.txt"

  # shellcheck disable=SC2046  # pkg-config prints several words
  cc -std=c11 -Wall -Wextra -Werror -o "$work/block_counts_pc" \
    examples/block_counts.c \
    $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs qvrapi) \
    -Wl,-rpath,"$libdir"
  "$work/block_counts_pc" "$recording" >"$work/counts_pc.txt"
  cmp -s "$work/counts.txt" "$work/counts_pc.txt" ||
    fail "the pkg-config build of the example counts differently"
  rm -rf "$work/example-cmake" "$work/block_counts_pc" "$work/counts_pc.txt"
}

# ---- 1. static and shared library, programs, manual pages ----
build=build-install-shared
prefix=$work/shared
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=ON -DQVR_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" -j "$jobs" \
  --target qvrapi qvrapi_shared qvr2asc qvrredact qvrdemo >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null

library=$(find "$prefix" -name 'libqvrapi.so' -type l)
[ -n "$library" ] || fail "no shared library installed"
[ -f "$(dirname "$library")/libqvrapi.a" ] || fail "no static library installed"
bash package/tests/exported_symbols.sh "$library" "$prefix"/include/qvr/*.h
MANPATH=$prefix/share/man man -w qvr2asc >/dev/null || fail "no manual page for qvr2asc"
MANPATH=$prefix/share/man man -w qvrredact >/dev/null || fail "no manual page for qvrredact"

"$build/testsupport/qvrdemo" "$work/demo.qvr" >/dev/null
build_example "$prefix" "$work/demo.qvr"
# The installed converter, without its repairs (-z) as the example opens the
# file, sees the same blocks, samples and messages.
"$prefix/bin/qvr2asc" -y -q -z "$work/demo.qvr" "$work/demo.asc" >/dev/null
converted="$(grep -c '^START' "$work/demo.asc") $(grep -c '^[0-9]' "$work/demo.asc") $(grep -c '^MSG' "$work/demo.asc")"
counted=$(awk -F'\t' '$1 ~ /^[0-9]+$/ { b++; s += $3 } NR > 1 { m += $5 }
  END { print b + 0, s + 0, m + 0 }' "$work/counts.txt")
[ "$converted" = "$counted" ] ||
  fail "blocks, samples, messages: example $counted, qvr2asc $converted"
cp "$work/counts.txt" "$work/counts_shared.txt"

# ---- 2. the static library alone ----
build=build-install-static
prefix=$work/static
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DQVR_BUILD_PROGRAMS=OFF -DQVR_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -z "$(find "$prefix" -name 'libqvrapi.so*')" ] || fail "a shared library in a static build"
build_example "$prefix" "$work/demo.qvr"
cmp -s "$work/counts.txt" "$work/counts_shared.txt" ||
  fail "the static and the shared library count differently"

echo "install-check: installed trees, CMake package, pkg-config file and example work"
cat "$work/counts.txt"
