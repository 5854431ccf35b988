#!/usr/bin/env bash
# Builds everything and runs every test twice: in the normal build, and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer, where any report
# fails the test that made it. Starts the X server and the sound server that
# the end-to-end and sound tests need, and stops them again.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
morvessa_need "${MORVESSA_BUILD_PACKAGES[@]}" "${MORVESSA_TEST_PACKAGES[@]}"

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMORVESSA_SANITIZE=ON -DMORVESSA_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"

# Private runtime folder for the sound server and Qt, removed on exit.
runtime=$(mktemp -d /tmp/morvessa-test.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
export HOME="$runtime/home" XDG_CONFIG_HOME="$runtime/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT

# A real X server for the end-to-end tests.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$runtime/display" 2>"$runtime/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$runtime/display" ] && break; sleep 0.1; done
export MORVESSA_TEST_DISPLAY=":$(cat "$runtime/display")"

# A sound server with a sink that plays into nothing, so playback is real.
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --system=no \
    --load="module-null-sink sink_name=nullsink" --load=module-native-protocol-unix \
    >"$runtime/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

status=0
echo "== tests (build) =="
(cd build && ctest --output-on-failure -j1) || status=1
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
(cd build-asan && ctest --output-on-failure -j1) || status=1
exit $status
