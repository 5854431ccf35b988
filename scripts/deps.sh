# Sourced by the play and test scripts: installs the Debian packages that are
# missing, and only those, so a machine that has everything starts at once.

morvessa_need() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages need root: apt-get install ${missing[*]}" >&2
        return 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

MORVESSA_BUILD_PACKAGES=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-qpa-plugins libqt6svg6 libqt6sql6-sqlite
    libxrandr-dev libx11-dev libgl-dev
    fonts-comic-neue fonts-liberation2 fonts-dejavu-core
)
MORVESSA_TEST_PACKAGES=(
    xvfb xauth xdotool x11-xserver-utils imagemagick
    pulseaudio pulseaudio-utils
    libbenchmark-dev
    dieharder
)
