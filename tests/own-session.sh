#!/usr/bin/env bash
# usage: own-session.sh [--display] [--sound] -- COMMAND [ARGS...]
# Runs one test in a session of its own, so that tests can run side by side:
# a private home, config, data, cache and runtime folder; with --display an
# X server (Xvfb) of its own, named in MORVESSA_TEST_DISPLAY; with --sound a
# PulseAudio server with a null sink, found through XDG_RUNTIME_DIR. Nothing
# is shared with other tests or with the user's own session, and no sound
# server is ever spawned behind the test's back. Everything started here is
# stopped again however COMMAND ends (and dies with this script if it is
# killed, as a timed-out test is). COMMAND's exit code is this script's.
set -uo pipefail
tied() { exec setpriv --pdeathsig KILL "$@"; }

display=0 sound=0
while [ $# -gt 0 ]; do
    case "$1" in
        --display) display=1 ;;
        --sound) sound=1 ;;
        --) shift; break ;;
        *) echo "own-session.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
[ $# -gt 0 ] || { echo "usage: own-session.sh [--display] [--sound] -- COMMAND [ARGS...]" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/morvessa-session.XXXXXX") || exit 1
chmod 700 "$dir"
pids=()
test=
cleanup() {
    [ -n "$test" ] && kill "$test" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share"
export XDG_CACHE_HOME="$dir/home/.cache" XDG_RUNTIME_DIR="$dir/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# As a normal user, a sound client that finds no server starts one of its own
# (autospawn), which would outlive the test; only the servers started here run.
printf 'autospawn = no\n' >"$dir/client.conf"
export PULSE_CLIENTCONFIG="$dir/client.conf"
# Whatever the calling session offered is not this test's.
unset MORVESSA_TEST_DISPLAY PULSE_SERVER DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

if [ $display -eq 1 ]; then
    command -v Xvfb >/dev/null || { echo "own-session.sh: Xvfb is missing (see scripts/deps.sh)" >&2; exit 1; }
    tied Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$dir/display" 2>"$dir/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || { echo "own-session.sh: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    export MORVESSA_TEST_DISPLAY=":$(cat "$dir/display")"
fi

if [ $sound -eq 1 ]; then
    command -v pulseaudio >/dev/null || { echo "own-session.sh: pulseaudio is missing (see scripts/deps.sh)" >&2; exit 1; }
    tied pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --system=no \
        --load="module-null-sink sink_name=nullsink" --load=module-native-protocol-unix \
        >"$dir/pulse.log" 2>&1 &
    pids+=($!)
    ready=
    for _ in $(seq 100); do pactl info >/dev/null 2>&1 && { ready=1; break; }; sleep 0.1; done
    [ -n "$ready" ] || { echo "own-session.sh: pulseaudio did not start" >&2; cat "$dir/pulse.log" >&2; exit 1; }
fi

setpriv --pdeathsig KILL "$@" &
test=$!
wait $test
status=$?
test=
exit $status
