# Sourced by the play and test scripts: installs the Debian packages that are
# missing, and only those, so a machine that has everything starts at once.

morvessa_need() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local install=(apt-get install -y -qq --no-install-recommends "${missing[@]}")
    echo "Missing packages: ${missing[*]}"
    if [ "$(id -u)" -eq 0 ]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        "${install[@]}"
    elif command -v sudo >/dev/null 2>&1; then
        # Only the package installation asks for root; sudo asks for the
        # password if it needs one.
        sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq \
            && sudo env DEBIAN_FRONTEND=noninteractive "${install[@]}" \
            || { echo "Could not install the packages; as root, run: apt-get install ${missing[*]}" >&2; return 1; }
    else
        echo "Missing packages need root. As root, run:" >&2
        echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        return 1
    fi
}

MORVESSA_BUILD_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-svg-dev qt6-qpa-plugins libqt6svg6 libqt6sql6-sqlite libsqlite3-dev
    libxrandr-dev libx11-dev libgl-dev libpulse-dev
    fonts-comic-neue fonts-liberation2 fonts-liberation fonts-dejavu-core
)
MORVESSA_TEST_PACKAGES=(
    xvfb xauth xdotool x11-xserver-utils imagemagick
    pulseaudio pulseaudio-utils
    libbenchmark-dev
    clang-tidy clang-format python3
    desktop-file-utils appstream man-db groff-base
    dpkg-dev file fakeroot lintian
    dieharder
    dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
    weston xwayland qt6-wayland
)
