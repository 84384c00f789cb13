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
#   3. the Python package: installed by cmake --install with the tree of 1,
#      and by pip from the repository into a fresh virtual environment,
#      building its module from scratch; each imported from outside the
#      source tree reads the demo recording as the converter does, and has
#      the installed library's version.
#
# Build directories: build-install-shared and build-install-static.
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
  -DBUILD_SHARED_LIBS=ON -DQVR_BUILD_PYTHON=ON >/dev/null
cmake --build "$build" -j "$jobs" \
  --target qvrapi qvrapi_shared qvr2asc qvrredact qvrdemo _qvr >/dev/null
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

# ---- 3. the Python package ----
# The interpreter the set-up script prepared (python3 on PATH may be another).
python=/usr/bin/python3
version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' \
  "$(find "$work/shared" -name qvrapiConfigVersion.cmake)")
"$work/shared/bin/qvr2asc" -y -q "$work/demo.qvr" "$work/demo_repaired.asc" >/dev/null
samples=$(grep -c '^[0-9]' "$work/demo_repaired.asc")
# Prints where qvr was imported from, with its version and the demo's
# samples (run in $work, outside the source tree, without PYTHONPATH).
probe='import sys, qvr; print(qvr.__file__, qvr.__version__, len(qvr.read(sys.argv[1]).samples))'
check_python() {
  local what=$1 interpreter=$2 under=$3 found file found_version found_samples
  found=$(cd "$work" && env -u PYTHONPATH "${@:4}" "$interpreter" -c "$probe" "$work/demo.qvr") ||
    fail "$what: the package does not import"
  read -r file found_version found_samples <<<"$found"
  case $file in "$under"/*) ;; *) fail "$what: qvr imported from $file" ;; esac
  [ "$found_version" = "$version" ] || fail "$what: version $found_version, library $version"
  [ "$found_samples" = "$samples" ] || fail "$what: $found_samples samples, qvr2asc $samples"
}
# cmake --install put it into the prefix's site-packages directory, which
# this interpreter does not search by itself.
site=$(find "$work/shared" -name __init__.py -path '*/qvr/*' -printf '%h')
check_python "cmake --install" "$python" "$work/shared" PYTHONPATH="$(dirname "$site")"
# pip, from the repository, offline, with a build of the module of its own.
"$python" -m venv --system-site-packages "$work/venv"
QVR_SETUP_BUILD_BASE=$work/setup CMAKE_BUILD_PARALLEL_LEVEL=$jobs \
  "$work/venv/bin/pip" install --no-build-isolation --no-index \
  --no-cache-dir --disable-pip-version-check . >/dev/null || fail "pip could not install the package"
check_python "pip install" "$work/venv/bin/python" "$work/venv"

echo "install-check: installed trees, CMake package, pkg-config file, Python package and example work"
cat "$work/counts.txt"
