#!/usr/bin/env bash
# Installs what is needed, builds Zavrin with AddressSanitizer and UBSan, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=${ZAVRIN_TEST_BUILD:-build-test}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DZAVRIN_SANITIZE=ON -DZAVRIN_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A program started by a test never reaches the network: its update feed is a
# closed port on the loopback address.
export ZAVRIN_UPDATE_TEST_FEED=http://127.0.0.1:9/
# Nor does it find a session bus unless its test starts one (dbus-run-session):
# without a named bus libdbus would launch one through X11 for every program and
# leave the daemons running.
export DBUS_SESSION_BUS_ADDRESS="unix:path=${TMPDIR:-/tmp}/zavrin-tests-no-session-bus"

# Window tests need an X server and a window manager; start our own, private ones.
cleanup() { [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null; [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null; true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] || [ -n "${CI:-}" ]; then
  # Xvfb picks a free display number itself and writes it to the pipe once it takes
  # connections (-displayfd), so runs started together never race for a number.
  fifo_dir=$(mktemp -d)
  mkfifo "$fifo_dir/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo_dir/display" >/dev/null 2>&1 &
  x_pid=$!
  n=""
  read -r -t 30 n <"$fifo_dir/display" || true
  rm -rf "$fifo_dir"
  if [ -z "$n" ]; then echo "Xvfb did not start" >&2; exit 1; fi
  export DISPLAY=":$n"
  openbox >/dev/null 2>&1 &
  wm_pid=$!
fi

(cd "$build" && ctest -j"$(nproc)" --output-on-failure --timeout 600)

# Bounded fuzzing of the tag readers, when the fuzz script exists.
if [ -f scripts/fuzz.sh ]; then bash scripts/fuzz.sh; fi
