#!/usr/bin/env bash
# Measures the reel animation's duration at every reel speed on the real
# window under a private X server, against its nominal time. A measuring
# tool, not a test: run it on an idle machine. Usage: scripts/spinpace.sh [spins]
set -euo pipefail
cd "$(dirname "$0")/.."
tool=build/tools/morvessa-spinpace
[ -x "$tool" ] || cmake --build build --target morvessa-spinpace

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$work/display" 2>/dev/null &
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
mkdir -p "$work/config"
chmod 700 "$work"
DISPLAY=":$(cat "$work/display")" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb \
    "$tool" "${1:-5}"
