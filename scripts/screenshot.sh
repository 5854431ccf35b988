#!/usr/bin/env bash
# Takes the README's screenshot the way a player sees the game: the real
# program on a private X server, coins in and one spin, then a grab of the
# window. Needs a build (scripts/play.sh or scripts/test.sh makes one).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}
game=build/src/morvessa
[ -x "$game" ] || { echo "build the game first" >&2; exit 1; }

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$work/display" 2>/dev/null &
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work"

"$game" &
id=$(xdotool search --sync --onlyvisible --name "Current Player" | head -n 1)
height=$(xdotool getwindowgeometry --shell "$id" | sed -n 's/^HEIGHT=//p')
top=$((height - 602))
click() { xdotool mousemove "$1" $(($2 + top)) click 1; sleep 0.3; }
for _ in 1 2 3 4; do click 627 483; done   # COINS
click 87 523                                # Bet 1
sleep 5
import -window root -crop "811x${height}+0+0" "$out"
echo "wrote $out"
