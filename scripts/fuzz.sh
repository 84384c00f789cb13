#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz, and runs each target for a
# bounded time on its seeds, its regression inputs and the corpus kept from
# earlier runs.  Fails on any finding; the input that failed is kept in
# build-fuzz/fuzz/findings.
#
#   bash scripts/fuzz.sh [seconds per target] [target ...]
#
# Seconds default to FUZZ_SECONDS, else 60; targets default to all of them
# (redact_events, redactor_arguments, converter_arguments, message_log,
# reader).  A campaign is the same call with more seconds, e.g.
# bash scripts/fuzz.sh 1800 redact_events
#
# Inputs grow up to FUZZ_MAX_LEN bytes, else 64 KB: room for long runs of
# samples and for compressed recordings that inflate to much more (without
# it libFuzzer keeps every input within the size of the largest seed).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-${FUZZ_SECONDS:-60}}
max_len=${FUZZ_MAX_LEN:-65536}
shift || true

bash scripts/setup.sh
# Optimised, but with assertions and line numbers.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DQVR_FUZZ=ON -DBUILD_TESTING=OFF -DQVR_BUILD_PYTHON=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets

out=$root/build-fuzz/fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for bin in "$out"/fuzz_*; do
    name=${bin##*/fuzz_}
    [[ -x $bin && $name != write_seeds ]] && targets+=("$name")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14

for name in "${targets[@]}"; do
  corpus=$out/corpus/$name
  findings=$out/findings
  log=$out/$name.log
  mkdir -p "$corpus" "$findings"
  inputs=("$corpus" "$out/seeds/$name")
  [[ -d $root/fuzz/regressions/$name ]] && inputs+=("$root/fuzz/regressions/$name")
  echo "fuzz: $name for ${seconds}s"
  if ! "$out/fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" \
      -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$name-" "${inputs[@]}" 2>"$log"; then
    tail -n 60 "$log"
    echo "fuzz: $name FAILED; the input is in $findings, the whole log in $log"
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)' "$log" |
    sed 's/^/  /'
  grep -Eo 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' "$log" | tail -n 1 | sed 's/^/  /'
done
