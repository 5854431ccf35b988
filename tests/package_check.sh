#!/usr/bin/env bash
# The Debian package CPack makes from the install rules: its control data,
# its files, lintian with no error (warnings are printed), and a dpkg
# install into a private root from which the game opens its window, then a
# removal that leaves nothing behind.
#
#   package_check.sh BUILD_DIR VERSION APP_ID
set -euo pipefail
build=$1 version=$2 appid=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/morvessa-package.XXXXXX)
chmod 700 "$work"
. "$here/installcommon.sh"
trap 'stop_all; rm -rf "$work"' EXIT

echo "== building the package"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/out/*.deb)
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "morvessa_${version}_${arch}.deb" ] || fail "package file is $(basename "$deb")"

echo "== control data"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = morvessa ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), not $version"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
# Computed from the binaries by dpkg-shlibdeps, plus the fonts.
for dep in libc6 libqt6core6 libqt6widgets6 libqt6svg6 libpulse0 libxrandr2 fonts-comic-neue; do
    grep -Eq "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done
description=$(field Description)
[ "$(head -n 1 <<<"$description" | wc -w)" -ge 3 ] || fail "no synopsis: $description"
[ "$(wc -l <<<"$description")" -ge 4 ] || fail "no long description"

echo "== files"
diff -u <(expected_files "$here/installed-files.txt" "$appid" | sed 's|^|usr/|') \
        <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | LC_ALL=C sort) \
    || fail "package files differ from tests/installed-files.txt under /usr (- expected, + packaged)"
owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[ -z "$owners" ] || fail "files not owned by root: $owners"

echo "== lintian"
lintian --display-info "$deb" >"$work/lintian.txt" 2>&1 || true
grep -v "running with root privileges" "$work/lintian.txt" || true
! grep -q '^E:' "$work/lintian.txt" || fail "lintian reports errors"

echo "== apt would install it here"
apt-get -s install "$deb" >"$work/apt.txt" 2>&1 || { cat "$work/apt.txt" >&2; fail "apt-get cannot install the package"; }
grep -Eq "^Inst morvessa |morvessa is already the newest version \($version\)" "$work/apt.txt" \
    || { cat "$work/apt.txt" >&2; fail "apt-get would not install morvessa"; }

echo "== installed with dpkg into a private root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# fakeroot lets dpkg give its files to root as a normal user too; its
# dependencies are this machine's, so the private database may lack them.
dpkg_root() {
    PATH="$PATH:/usr/sbin:/sbin" fakeroot dpkg --root="$root" --force-not-root --force-depends \
        --log=/dev/null "$@"
}
dpkg_root -i "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
diff -u <(expected_files "$here/installed-files.txt" "$appid") <(files_under "$root/usr") \
    || fail "dpkg installed other files than listed"
desktop=$root/usr/share/applications/morvessa.desktop
start_xvfb
check_game_window "$desktop" "$root/usr/games"

dpkg_root -r morvessa >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "dpkg -r failed"; }
left=$(cd "$root" && find . -mindepth 1 ! -path './var' ! -path './var/lib' ! -path './var/lib/dpkg' ! -path './var/lib/dpkg/*')
[ -z "$left" ] || fail "removal left behind: $left"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package check passed"
