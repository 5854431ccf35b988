#!/usr/bin/env bash
# The game as `cmake --install` leaves it: every file in its place under the
# prefix and no other, the menu entry and the AppStream metadata valid, the
# manual pages rendering without a warning and naming every option, the
# command lines of both programs, and the installed game opening its window
# from the menu entry's Exec line.
#
#   install_check.sh BUILD_DIR SOURCE_DIR VERSION APP_ID
set -euo pipefail
build=$1 source=$2 version=$3 appid=$4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/morvessa-install.XXXXXX)
chmod 700 "$work"
. "$here/installcommon.sh"
trap 'stop_all; rm -rf "$work"' EXIT

prefix=/usr/local
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log"
top=$root$prefix

echo "== files"
diff -u <(expected_files "$here/installed-files.txt" "$appid") <(files_under "$top") \
    || fail "installed files differ from tests/installed-files.txt (- expected, + installed)"
for f in "$top/games/morvessa" "$top/bin/morvessa-par" "$top/bin/morvessa-history"; do
    [ -x "$f" ] || fail "$f is not executable"
done
extra=$(find "$top/share" -type f -perm /111)
[ -z "$extra" ] || fail "data files installed executable: $extra"

echo "== desktop entry"
desktop=$top/share/applications/morvessa.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate: $desktop"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$top/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no scalable icon"
[ "$(exec_line "$desktop")" = morvessa ] || fail "Exec does not start the game: $(exec_line "$desktop")"

echo "== AppStream metainfo"
metainfo=$top/share/metainfo/$appid.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate: $metainfo"
grep -q "<launchable type=\"desktop-id\">morvessa.desktop</launchable>" "$metainfo" \
    || fail "the metainfo does not launch morvessa.desktop"
grep -q "<release version=\"$version\"" "$metainfo" || fail "no release $version in the metainfo"
grep -q 'id="money-gambling">moderate<' "$metainfo" || fail "no OARS gambling rating"
# The screenshot it shows is the repository's, at its true size.
shot=$(sed -n 's|.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*/\(docs/screenshot.png\)</image>.*|\1x\2 \3|p' "$metainfo")
[ -n "$shot" ] || fail "the metainfo does not show docs/screenshot.png"
if [ -n "$shot" ]; then
    size=$(identify -format '%wx%h' "$source/${shot#* }")
    [ "$size" = "${shot%% *}" ] || fail "screenshot is $size, the metainfo says ${shot%% *}"
fi

echo "== manual pages"
for page in "$top/share/man/man6/morvessa.6.gz" "$top/share/man/man1/morvessa-par.1.gz" \
    "$top/share/man/man1/morvessa-history.1.gz"; do
    warnings=$( { LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" >"$work/page.txt"; } 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
    warnings=$(zcat "$page" | groff -man -ww -z -Tutf8 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page"): groff warns: $warnings"
    grep -q "^NAME" "$work/page.txt" || fail "$(basename "$page") has no NAME section"
    # Every option the program's help names is in its page.
    program=$(basename "$page" | sed 's/\.[0-9]\.gz$//')
    case $program in morvessa) binary=$top/games/morvessa ;; *) binary=$top/bin/$program ;; esac
    for option in $(env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -q -- "$option" "$work/page.txt" || fail "$(basename "$page") does not document $option"
    done
done

echo "== command lines"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
for binary in "$top/games/morvessa" "$top/bin/morvessa-par" "$top/bin/morvessa-history"; do
    name=$(basename "$binary")
    out=$("${nodisplay[@]}" "$binary" --help 2>"$work/err") || fail "$name --help exits $?"
    grep -q -- "--version" <<<"$out" || fail "$name --help lists no --version"
    [ ! -s "$work/err" ] || fail "$name --help writes to stderr: $(cat "$work/err")"
    out=$("${nodisplay[@]}" "$binary" --version) || fail "$name --version exits $?"
    [ "$out" = "$name $version" ] || fail "$name --version says '$out', not '$name $version'"
    # A wrong option stops the program before it opens anything: with no
    # display to open, a program that went on would fail in Qt instead.
    code=0
    "${nodisplay[@]}" timeout 20 "$binary" --no-such-option >"$work/out" 2>"$work/err" || code=$?
    [ "$code" -ne 0 ] && [ "$code" -ne 124 ] || fail "$name --no-such-option exits $code"
    grep -q "no-such-option" "$work/err" || fail "$name does not name the wrong option: $(cat "$work/err")"
    ! grep -qi "qt.qpa\|could not connect\|display" "$work/err" || fail "$name went on to the display: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$name --no-such-option writes to stdout"
done
"${nodisplay[@]}" "$top/games/morvessa" --help | grep -q -- "-platform" || fail "morvessa --help lists no Qt options"

echo "== the installed game"
start_xvfb
check_game_window "$desktop" "$top/games"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "install check passed"
