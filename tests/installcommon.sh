# Shared by the install and package checks: failures that let the check go
# on, the expected file list, a private X server, and starting the installed
# game the way its menu entry does.

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# The expected files under a prefix, sorted, one a line.
expected_files() {
    grep -v '^#' "$1" | sed "s/@APP_ID@/$2/" | LC_ALL=C sort
}

# The files (not directories) under a folder, relative to it, sorted.
files_under() {
    (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
}

# A private X server for this check; sets DISPLAY. Stopped by stop_all.
pids=()
start_xvfb() {
    Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
}
stop_all() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}

# The command of a desktop entry's Exec line, field codes dropped.
exec_line() {
    sed -n 's/^Exec=//p' "$1" | head -n 1 | sed 's/ *%[fFuUdDnNickvm]//g'
}

# Starts the desktop entry's Exec line with the install's game folder first
# on PATH, as the menu would, and checks that the window opens and that it
# belongs to the installed binary. The game gets a home of its own.
check_game_window() {
    local desktop=$1 gamesdir=$2
    local command
    command=$(exec_line "$desktop")
    [ -n "$command" ] || { fail "no Exec line in $desktop"; return; }
    mkdir -p "$work/home"
    (
        export PATH="$gamesdir:$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
        unset QT_QPA_PLATFORM WAYLAND_DISPLAY
        exec $command
    ) >"$work/game.log" 2>&1 &
    local game=$!
    local window="" tries
    for tries in $(seq 300); do
        window=$(xdotool search --onlyvisible --name "Current Player" 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        kill -0 "$game" 2>/dev/null || break
        sleep 0.2
    done
    if [ -z "$window" ]; then
        fail "the installed game opened no window (Exec=$command)"
        cat "$work/game.log" >&2
    else
        local exe
        exe=$(readlink "/proc/$game/exe" || true)
        [ "$exe" = "$gamesdir/morvessa" ] || fail "the window's game runs $exe, not $gamesdir/morvessa"
        echo "installed game opened window $window ($(xdotool getwindowname "$window"))"
    fi
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
}
