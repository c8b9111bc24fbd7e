#!/usr/bin/env bash
# Builds the libFuzzer targets of the tag readers with clang (address and undefined-
# behaviour sanitizers), makes a seed corpus, and runs every target for a bounded
# time. Exits non-zero when a target crashes, leaks past its limits or hangs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${ZAVRIN_FUZZ_BUILD:-fuzz-build}
seconds=${ZAVRIN_FUZZ_SECONDS:-30}
targets="fuzz_read_mp3 fuzz_read_wav fuzz_read_aiff fuzz_read_flac fuzz_read_m4a fuzz_id3"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZAVRIN_FUZZ=ON -DZAVRIN_TESTS=OFF -DZAVRIN_BENCH=OFF -DZAVRIN_SANITIZE=OFF -DZAVRIN_WERROR=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target $targets >/dev/null

corpus="$build/corpus"
rm -rf "$corpus"
/usr/bin/python3 fuzz/make_seeds.py "$corpus"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
logs="$build/logs"
mkdir -p "$logs"

# Up to three targets at a time keeps the whole run near a minute and a half.
status=0
pids=()
names=()
run_one() {
  local t=$1
  mkdir -p "$corpus/$t" "$build/found/$t"
  "$build/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 \
    -max_len=131072 -artifact_prefix="$build/found/$t/" "$build/found/$t" "$corpus/$t" >"$logs/$t.log" 2>&1
}
wait_all() {
  local i
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "fuzz: ${names[$i]} ok: $(grep -o 'Done [0-9]* runs' "$logs/${names[$i]}.log" || echo 'no summary')"
    else
      echo "fuzz: ${names[$i]} FAILED, see $logs/${names[$i]}.log"
      tail -n 40 "$logs/${names[$i]}.log"
      status=1
    fi
  done
  pids=()
  names=()
}
for t in $targets; do
  run_one "$t" &
  pids+=($!)
  names+=("$t")
  if [ ${#pids[@]} -ge 3 ]; then wait_all; fi
done
wait_all
exit $status
