#!/usr/bin/env bash
# usage: session.sh COMMAND [ARGS...]
# Runs COMMAND inside an accessibility session of its own: a private session
# D-Bus, the AT-SPI bus and its registry on it, and an X server (the test
# run's, or a private Xvfb when there is none). Everything started here is
# stopped again, whatever COMMAND does (and killed with this script if it is
# killed, as a timed-out test is); works as root and as a normal user.
set -uo pipefail
# Started in the background through this, a program is this script's own
# child and dies with it.
tied() { exec setpriv --pdeathsig KILL "$@"; }

launcher=/usr/libexec/at-spi-bus-launcher
for need in setpriv dbus-daemon dbus-send Xvfb "$launcher"; do
    command -v "$need" >/dev/null 2>&1 || { echo "session.sh: $need is missing (see scripts/deps.sh)" >&2; exit 1; }
done

dir=$(mktemp -d /tmp/morvessa-a11y.XXXXXX)
chmod 700 "$dir"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export XDG_RUNTIME_DIR="$dir"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config"
mkdir -p "$XDG_CONFIG_HOME"

if [ -n "${MORVESSA_TEST_DISPLAY:-}" ]; then
    export DISPLAY="$MORVESSA_TEST_DISPLAY"
else
    tied Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$dir/display" 2>"$dir/xvfb.log" &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || { echo "session.sh: Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(cat "$dir/display")"
fi

# The session bus: the one a desktop session gives every program.
tied dbus-daemon --session --nofork --nopidfile --address="unix:path=$dir/bus" --print-address=3 3>"$dir/bus.address" \
    2>"$dir/dbus.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$dir/bus.address" ] && break; sleep 0.1; done
[ -s "$dir/bus.address" ] || { echo "session.sh: the session bus did not start" >&2; cat "$dir/dbus.log" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus.address")

# The accessibility bus. The launcher runs without DISPLAY: given one, it
# would publish its address on the X server's root window, where games of
# other tests sharing that server would find it after it is gone.
tied env -u DISPLAY "$launcher" --launch-immediately >"$dir/launcher.log" 2>&1 &
pids+=($!)
ready=
for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >"$dir/a11y.address" 2>/dev/null && grep -q 'unix:' "$dir/a11y.address"; then
        ready=1
        break
    fi
    sleep 0.1
done
[ -n "$ready" ] || { echo "session.sh: the AT-SPI bus did not start" >&2; cat "$dir/launcher.log" >&2; exit 1; }

# Qt leaves its bridge off until a screen reader asks for it; a test has no
# screen reader to ask.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
setpriv --pdeathsig KILL "$@"
