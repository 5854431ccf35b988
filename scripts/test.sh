#!/usr/bin/env bash
# Builds everything, runs clang-tidy over src/, and runs every test twice: in
# the normal build, and in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer, where any report fails the test that made it.
# Every test starts the X server and the sound server it needs for itself and
# stops them again.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
morvessa_need "${MORVESSA_BUILD_PACKAGES[@]}" "${MORVESSA_TEST_PACKAGES[@]}"

jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DMORVESSA_SANITIZE=ON -DMORVESSA_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"

# Includes run one way between the rooms that scripts/layers.py lists.
echo "== layers =="
status=0
scripts/layers.py || status=1

# clang-tidy over src/ as the Release build compiles it; files that passed
# before and have not changed since (headers included) are not checked again.
echo "== clang-tidy =="
scripts/tidy.py build || status=1

# The layout is clang-format's (.clang-format); a file that strays from it
# is named here. `clang-format -i` on it puts it right.
echo "== clang-format =="
find src tests bench tools assets \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 clang-format --dry-run --Werror || status=1

# Each test runs in a session of its own (tests/own-session.sh, set up by
# ctest): its own home and runtime folders, and the X server and sound server
# it needs, so the tests run side by side, one per core.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

echo "== tests (build) =="
(cd build && ctest --output-on-failure -j"$jobs") || status=1
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer) =="
(cd build-asan && ctest --output-on-failure -j"$jobs") || status=1
exit $status
