# Shared by the set-up scripts: package checks and the build.
# shellcheck shell=bash

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

BUILD_PACKAGES=(cmake g++ make qt6-base-dev qt6-base-dev-tools libxcb1-dev libxcb-shape0-dev fonts-liberation)
DISPLAY_PACKAGES=(xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox wmctrl)
TEST_PACKAGES=(desktop-file-utils appstream dpkg-dev binutils valgrind)
BENCH_PACKAGES=(libbenchmark-dev)
# The Windows build: MinGW-w64, Debian's own Qt and cfitsio sources, the host Qt's tools.
WINDOWS_BUILD_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev pkgconf qt6-base-dev qt6-base-dev-tools dpkg-dev zip)
# Running that build under Wine on a virtual display.
WINDOWS_TEST_PACKAGES=(wine wine64 fonts-liberation xvfb xdotool x11-utils x11-xserver-utils
    imagemagick openbox wmctrl)

missing_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

# Installs what is missing when run as root; otherwise names it and fails.
ensure_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with: sudo apt-get install ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; }; then
        echo "Could not install the Debian packages: ${missing[*]}" >&2
        return 1
    fi
}

# Configures and builds into $1 with any further arguments passed to cmake.
build_into() {
    local dir=$1
    shift
    cmake -S "$(repo_root)" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$(nproc)"
}

# Starts Xvfb on a free display number; prints the number.
start_xvfb() {
    local size=${1:-1920x1080} n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    local i
    for i in $(seq 1 50); do
        DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    echo "$n"
}
