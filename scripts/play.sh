#!/usr/bin/env bash
# Builds the game and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
morvessa_need "${MORVESSA_BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVESSA_BENCH=OFF >/dev/null
cmake --build build --target morvessa -j"$(nproc)"
exec ./build/src/morvessa
