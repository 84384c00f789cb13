#!/usr/bin/env bash
# Sets up the machine, checks the formatting, builds everything with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs the whole test
# suite with CTest; then runs every fuzz target for a bounded time
# (scripts/fuzz.sh, FUZZ_SECONDS each, 60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Every C and C++ source as .clang-format asks (--fix formats them).
bash scripts/format-check.sh
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVR_SANITIZE=ON
cmake --build build-sanitize -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"

# Install into temporary prefixes and build a client against them.
bash scripts/install-check.sh

# Fuzz targets, each for a bounded time on its seeds.
bash scripts/fuzz.sh
