#!/usr/bin/env bash
# Conversion benchmark (not a test).
#
# Builds qvr2asc and the benchmark helpers in a Release build directory of
# their own, writes a 60-minute binocular 1000 Hz recording (compressed) with
# the project's recording writer, and times qvr2asc on it with the default
# options and with "-vel -res".  In the same run it times the floor, the
# least work any converter must do for that output: inflate the item stream,
# format every number of the produced .asc text once with std::to_chars at
# its printed precision, and write the bytes (bench/floor.cpp).  It prints
# samples per second, peak memory against the input size, and the ratio of
# conversion time to the floor.
#
# When the Python package is built (QVR_BUILD_PYTHON), it also times the
# summary of a study of 32 ten-minute recordings on 1, 2 and 4 local workers
# (bench/study_bench.py: speed-up, the workers' peak memory, a local cluster
# against the local run), and times
# qvr.read with samples and events on the same recording against qvr2asc with
# the default options, and against qvr2asc followed by reading its .asc into
# pandas (bench/read_python.py), and sets the peak memory of the read against
# the size of the frames it returns plus the reader's index: the memory the
# reader holds while the recording is open (its item index, with the access
# points into the compressed stream and its buffers).  Its goals: qvr.read
# takes no longer than qvr2asc, the text route at least ten times as long,
# and the peak memory is at most the frames plus the index.  Before the
# timed read each process reads a short recording, so that what a process's
# first read costs once (the parts of pandas that making frames loads) is
# not counted as memory of the read.  It also times qvr.quality on that
# recording (goal: under 1 s, counting the first call of a process) and sets
# its peak memory against the frames.
#
# Then it writes a plain recording of BENCH_LARGE_MINUTES (default 1440, 24
# hours: 2.2 GB, more than 2^31 bytes) and converts it with the default
# options: the time, the peak memory and the peak memory per sample, and
# whether the .asc holds every sample of the recording.  It needs about 8 GB
# in BENCH_DATA_DIR for a moment (the recording and its .asc, both removed
# afterwards); BENCH_LARGE_MINUTES=0 leaves it out.
#
# The machine may be shared: besides wall-clock seconds the figures are given
# in processor seconds (user + system), which other load disturbs far less;
# the ratio uses both.  Each conversion and each floor runs BENCH_RUNS times
# (default 2) and the best run counts.
#
# Environment:
#   BENCH_BUILD_DIR  build directory      (default: build-bench)
#   BENCH_DATA_DIR   recording and output (default: /tmp/qvr-bench)
#   BENCH_MINUTES    recording length     (default: 60)
#   BENCH_LARGE_MINUTES  plain recording over 2 GB (default: 1440; 0: none)
#   BENCH_RUNS       runs per mode        (default: 2)
#   BENCH_KEEP=1     keep the .asc files
#   BENCH_PYTHON     interpreter for the Python timings (default: /usr/bin/python3)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BENCH_BUILD_DIR:-build-bench}
data=${BENCH_DATA_DIR:-/tmp/qvr-bench}
minutes=${BENCH_MINUTES:-60}
runs=${BENCH_RUNS:-2}
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

bash scripts/setup.sh
if [ ! -x /usr/bin/time ]; then
  echo "benchmark: /usr/bin/time is needed for the peak memory" >&2
  exit 1
fi

echo "== building (Release) in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DQVR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs" --target qvr2asc make_long_recording bench_floor >/dev/null
python=${BENCH_PYTHON:-/usr/bin/python3}
with_python=0
if grep -q '^QVR_BUILD_PYTHON:BOOL=ON' "$build/CMakeCache.txt"; then
  cmake --build "$build" -j "$jobs" --target _qvr >/dev/null
  with_python=1
fi

mkdir -p "$data"
qvr="$data/long-${minutes}min.qvr"
# Kept between runs; written again when the generator has changed.
if [ ! -s "$qvr" ] || [ "$build/bench/make_long_recording" -nt "$qvr" ]; then
  echo "== writing a $minutes-minute recording"
  "$build/bench/make_long_recording" "$qvr" "$minutes"
fi
input_bytes=$(stat -c %s "$qvr")
# A short recording for the Python read to make first (see read_python.py).
short="$data/short.qvr"
if [ ! -s "$short" ] || [ "$build/bench/make_long_recording" -nt "$short" ]; then
  "$build/bench/make_long_recording" "$short" 0.2 >/dev/null
fi

# Runs "$@" under /usr/bin/time; sets wall, cpu (user + system) and rss_kb.
timed() {
  /usr/bin/time -f "%e %U %S %M" -o "$data/time.txt" "$@" >"$data/run.log"
  read -r wall user sys rss_kb <"$data/time.txt"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
}

# Best of the runs: smallest wall, smallest processor time, largest memory.
convert() {
  local out=$1; shift
  best_wall="" best_cpu="" peak_kb=0
  for ((r = 1; r <= runs; ++r)); do
    timed "$build/converter/qvr2asc" -y -q "$@" "$qvr" "$out"
    best_wall=$(awk -v a="$best_wall" -v b="$wall" 'BEGIN { print (a == "" || b < a) ? b : a }')
    best_cpu=$(awk -v a="$best_cpu" -v b="$cpu" 'BEGIN { print (a == "" || b < a) ? b : a }')
    if ((rss_kb > peak_kb)); then peak_kb=$rss_kb; fi
  done
}

# The smallest value of one figure over the floor's runs.
value() { awk -v k="$1" '$1 == k && (m == "" || $2 < m) { m = $2 } END { print m }' "$data/floor.txt"; }

report() {
  local mode=$1 asc=$2
  local samples
  samples=$(grep -c '^[0-9]' "$asc" || true)
  : >"$data/floor.txt"
  for ((r = 1; r <= runs; ++r)); do
    "$build/bench/bench_floor" "$qvr" "$asc" "$data/floor.asc" >>"$data/floor.txt"
    if ! cmp -s "$asc" "$data/floor.asc"; then
      echo "benchmark: the floor did not reproduce $asc" >&2
      exit 1
    fi
  done
  local fwall fcpu
  fwall=$(value floor_seconds)
  fcpu=$(value floor_cpu_seconds)
  awk -v mode="$mode" -v n="$samples" -v w="$best_wall" -v c="$best_cpu" \
      -v fw="$fwall" -v fc="$fcpu" -v iw="$(value inflate_seconds)" \
      -v fmt="$(value format_write_seconds)" -v nums="$(value numbers)" \
      -v kb="$peak_kb" -v inb="$input_bytes" -v out="$(stat -c %s "$asc")" '
    BEGIN {
      printf "\n== qvr2asc %s\n", mode
      printf "  samples            %d (output %.1f MB, %d numbers)\n", n, out / 1e6, nums
      printf "  conversion         %.2f s wall, %.2f s cpu\n", w, c
      printf "  samples per second %.0f (wall), %.0f (cpu)\n", n / w, n / c
      printf "  floor              %.2f s wall (inflate %.2f, format+write %.2f), %.2f s cpu\n", fw, iw, fmt, fc
      printf "  ratio to floor     %.2f (wall), %.2f (cpu)\n", w / fw, c / fc
      printf "  peak memory        %.1f MB; input file %.1f MB (%.2f x)\n", kb / 1024, inb / 1e6, kb * 1024 / inb
    }'
}

echo "== input $qvr ($(awk -v b="$input_bytes" 'BEGIN { printf "%.1f MB", b / 1e6 }'))"
convert "$data/default.asc"
report "(default options)" "$data/default.asc"
default_wall=$best_wall default_cpu=$best_cpu
convert "$data/vel-res.asc" -vel -res
report "-vel -res" "$data/vel-res.asc"

# The Python package: best of the runs, each in a process of its own so that
# its peak memory is its own.
python_best() {
  local mode=$1
  shift
  : >"$data/python.txt"
  for ((r = 1; r <= runs; ++r)); do
    PYTHONPATH="$build/python" "$python" bench/read_python.py "$mode" "$@" >>"$data/python.txt"
  done
}
pvalue() { awk -v k="$1" '$1 == k && (m == "" || $2 < m) { m = $2 } END { print m }' "$data/python.txt"; }
pmax() { awk -v k="$1" '$1 == k && $2 > m { m = $2 } END { print m + 0 }' "$data/python.txt"; }

if ((with_python)); then
  python_best read "$qvr" "$short"
  read_wall=$(pvalue seconds) read_cpu=$(pvalue cpu_seconds)
  read_samples=$(pvalue samples) read_events=$(pvalue events)
  frames=$(pvalue frames_bytes) peak_above=$(pmax peak_above_start_bytes)
  python_best index "$qvr"
  items=$(pvalue items) reader_bytes=$(pmax reader_bytes)
  python_best asc "$data/default.asc"
  asc_wall=$(pvalue seconds) asc_cpu=$(pvalue cpu_seconds)
  awk -v rw="$read_wall" -v rc="$read_cpu" -v cw="$default_wall" -v cc="$default_cpu" \
      -v aw="$asc_wall" -v ac="$asc_cpu" -v n="$read_samples" -v ev="$read_events" \
      -v fb="$frames" -v pk="$peak_above" -v items="$items" -v rb="$reader_bytes" '
    function verdict(ok) { return ok ? "met" : "NOT met" }
    BEGIN {
      mb = 1048576
      printf "\n== Python qvr.read (samples and events)\n"
      printf "  rows               %d samples, %d events\n", n, ev
      printf "  qvr.read           %.2f s wall, %.2f s cpu\n", rw, rc
      printf "  qvr2asc (default)  %.2f s wall, %.2f s cpu: qvr.read takes %.2f of it (wall), %.2f (cpu)\n", cw, cc, rw / cw, rc / cc
      printf "  .asc into pandas   %.2f s wall, %.2f s cpu\n", aw, ac
      printf "  text route         %.2f s wall, %.2f s cpu: %.1f x qvr.read (wall), %.1f x (cpu)\n", cw + aw, cc + ac, (cw + aw) / rw, (cc + ac) / rc
      printf "  frames             %.1f MB\n", fb / mb
      printf "  reader index       %.1f MB held by the open reader (%d items, %.1f bytes each)\n", rb / mb, items, rb / items
      printf "  peak memory        %.1f MB above the start of the call: %.3f x (frames + index), %+.1f MB\n", pk / mb, pk / (fb + rb), (pk - fb - rb) / mb
      printf "  goal: no longer than qvr2asc         %s (wall), %s (cpu)\n", verdict(rw <= cw), verdict(rc <= cc)
      printf "  goal: text route 10 x qvr.read       %s (wall), %s (cpu)\n", verdict(cw + aw >= 10 * rw), verdict(cc + ac >= 10 * rc)
      printf "  goal: peak within frames + index     %s\n", verdict(pk <= fb + rb)
    }'
fi

# The quality measures on the same recording: the first call of a process
# (the goal), the best and median of five, and the peak memory of the call.
if ((with_python)); then
  python_best quality "$qvr" "$short"
  awk -v first="$(pmax first_seconds)" -v best="$(pvalue best_seconds)" \
      -v median="$(pmax median_seconds)" -v fb="$(pvalue frames_bytes)" \
      -v pk="$(pmax peak_above_start_bytes)" '
    BEGIN {
      mb = 1048576
      printf "\n== Python qvr.quality\n"
      printf "  qvr.quality        first call %.2f s, best %.2f s, median %.2f s\n", first, best, median
      printf "  peak memory        %.1f MB above the start of the call: %.3f x the frames\n", pk / mb, pk / fb
      printf "  goal: first call under 1 s           %s\n", first < 1 ? "met" : "NOT met"
    }'
fi

# The study level: 32 recordings of 10 minutes, summarised on 1, 2 and 4
# local workers, and on a local cluster (bench/study_bench.py).
if ((with_python)); then
  echo
  PYTHONPATH="$build/python" "$python" bench/study_bench.py "$build/bench/make_long_recording" \
    "$data/study"
fi

# A plain recording of more than 2^31 bytes, converted whole.
large_minutes=${BENCH_LARGE_MINUTES:-1440}
if [ "$large_minutes" != 0 ]; then
  large="$data/large-${large_minutes}min.qvr"
  echo
  echo "== writing a plain $large_minutes-minute recording"
  "$build/bench/make_long_recording" "$large" "$large_minutes" -plain | tee "$data/large.txt"
  large_bytes=$(stat -c %s "$large")
  timed "$build/converter/qvr2asc" -y -q "$large" "$data/large.asc"
  # Every sample millisecond the writer made is a sample line.
  written=$(sed -n 's/.*(\([0-9]*\) ms of samples).*/\1/p' "$data/large.txt")
  lines=$(grep -c '^[0-9]' "$data/large.asc" || true)
  warned=$(grep -c 'WARNING' "$data/run.log" || true)
  awk -v w="$wall" -v c="$cpu" -v kb="$rss_kb" -v inb="$large_bytes" \
      -v n="$lines" -v want="$written" -v warned="$warned" -v out="$(stat -c %s "$data/large.asc")" '
    BEGIN {
      printf "\n== qvr2asc on a plain recording over 2 GB (default options)\n"
      printf "  input              %.1f MB (%.2f x 2^31 bytes)\n", inb / 1e6, inb / 2147483648
      printf "  samples            %d of %d written (%s), output %.1f MB, %d warnings\n", n, want, n == want ? "whole" : "NOT whole", out / 1e6, warned
      printf "  conversion         %.2f s wall, %.2f s cpu, %.0f samples per second (wall)\n", w, c, n / w
      printf "  peak memory        %.1f MB: %.1f bytes per sample (index entry: 12 bytes)\n", kb / 1024, kb * 1024 / n
    }'
  rm -f "$large" "$data/large.asc" "$data/large.txt"
fi

rm -f "$data/floor.asc" "$data/run.log" "$data/python.txt" "$data/time.txt" "$data/floor.txt"
if [ "${BENCH_KEEP:-0}" != 1 ]; then rm -f "$data/default.asc" "$data/vel-res.asc"; fi
