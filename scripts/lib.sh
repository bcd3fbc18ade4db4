# Shared by the set-up scripts: package checks, the build and the virtual display.
# shellcheck shell=bash
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh"

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

# Everything the program can do is built by default: X11 and Wayland (PipeWire) capture, sound,
# INDI devices, the Python module; a package missing here leaves its feature out, which --version
# then says.
BUILD_PACKAGES=(cmake g++ make ccache qt6-base-dev qt6-base-dev-tools libxcb1-dev libxcb-shape0-dev libxcb-shm0-dev
    fonts-liberation pkg-config libcfitsio-dev qt6-image-formats-plugins libindi-dev
    qt6-multimedia-dev libpipewire-0.3-dev libcpp-httplib-dev zlib1g-dev liblz4-dev libzstd-dev
    pybind11-dev python3-dev)
DISPLAY_PACKAGES=(xvfb xdotool x11-utils x11-xserver-utils imagemagick openbox wmctrl)
TEST_PACKAGES=(desktop-file-utils appstream dpkg-dev binutils valgrind libfftw3-dev lintian groff-base
    pulseaudio pulseaudio-utils
    indi-bin python3 python3-numpy python3-pytest curl chromium libxml2-utils fonts-dejavu-core)
BENCH_PACKAGES=(libbenchmark-dev)
# scripts/fuzz: Debian's clang and its runtime libraries, which hold libFuzzer
# (libclang_rt.fuzzer) and the sanitizers for the default clang version; dpkg-dev to unpack
# cfitsio's source, zlib for it.
FUZZ_PACKAGES=(clang libclang-rt-dev dpkg-dev zlib1g-dev)
# Reading the screen in a Wayland session: PipeWire for the build (also in BUILD_PACKAGES, so
# that scripts/run builds it); for the tests a headless
# GNOME compositor with Xwayland, PipeWire, WirePlumber, the GNOME screen-cast portal, the
# accessibility bus and bindings that answer its dialog, and Qt's Wayland platform for the
# native test window.
WAYLAND_BUILD_PACKAGES=(libpipewire-0.3-dev)
WAYLAND_TEST_PACKAGES=(mutter xwayland pipewire pipewire-bin wireplumber xdg-desktop-portal
    xdg-desktop-portal-gnome at-spi2-core gir1.2-atspi-2.0 python3-gi qt6-wayland
    dbus-user-session libglib2.0-bin)
# The Windows build: MinGW-w64, Debian's own Qt, cfitsio and cpp-httplib sources, the host Qt's
# tools, NSIS for the installer.
WINDOWS_BUILD_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    libz-mingw-w64-dev pkgconf qt6-base-dev qt6-base-dev-tools dpkg-dev zip nsis)
# Running that build under Wine on a virtual display.
WINDOWS_TEST_PACKAGES=(wine wine64 fonts-liberation xvfb xdotool x11-utils x11-xserver-utils
    imagemagick openbox wmctrl)

# The test builds keep line tables (-g1), which is all the sanitizers' and valgrind's reports
# need, and not the variables' descriptions: compiling takes a fifth less.
TEST_BUILD_FLAGS="-O2 -g1 -DNDEBUG"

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
    if ! { apt-get update -qq && apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}" >/dev/null; }; then
        echo "Could not install the Debian packages: ${missing[*]}" >&2
        return 1
    fi
}

# build_into DIR [CMAKE_ARGUMENT...] [-- TARGET...]: configures and builds into DIR; only the
# targets named, or everything.
build_into() {
    local dir=$1 configure=() targets=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        configure+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift
    targets=("$@")
    # ccache keeps what the two suites and other clones of the tree compiled alike; paths
    # below the tree count as relative, so a fresh clone elsewhere hits the same entries.
    if command -v ccache >/dev/null; then
        export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(repo_root)}"
        configure=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "${configure[@]}")
    fi
    cmake -S "$(repo_root)" -B "$dir" "${configure[@]}" >/dev/null
    if [ ${#targets[@]} -gt 0 ]; then
        cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
    else
        cmake --build "$dir" -j"$(nproc)"
    fi
}

# apt-get source needs the source lists of the mirror the binaries come from.
enable_source_lists() {
    local list=/etc/apt/sources.list.d/sparvel-deb-src.sources
    apt-get indextargets --format '$(CREATED_BY)' 2>/dev/null | grep -qx Sources && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "No deb-src entry for Debian's sources; as root this script adds $list" >&2
        return 1
    fi
    sed -n 's/^Types: deb$/Types: deb-src/; p' /etc/apt/sources.list.d/debian.sources >"$list"
    apt-get update -qq
}

# Downloads and unpacks a Debian source package into $cache/src (the caller's $cache: the
# Windows cache, which scripts/fuzz shares for cfitsio); prints its folder. Unpacked in
# a scratch folder and moved into place, so that another run sharing the cache never finds a
# half-unpacked source.
debian_source() {
    local package=$1 dir scratch
    mkdir -p "$cache/src"
    exec 8>"$cache/src/.lock"
    flock 8
    dir=$(find "$cache/src" -maxdepth 1 -type d -name "$package-*" | head -n1)
    if [ -z "$dir" ]; then
        enable_source_lists >&2
        scratch=$(mktemp -d "$cache/src/.unpack.XXXXXX")
        # Debian's packaging is wanted for its patches but not essential: when the mirror
        # lacks it, the upstream tarball Debian ships is built as it is.
        (cd "$scratch" && { apt-get source -qq --download-only "$package" >&2 || true; })
        if ! (cd "$scratch" && dpkg-source -x "$package"_*.dsc >&2 2>/dev/null); then
            local orig
            orig=$(find "$scratch" -maxdepth 1 -name "${package}_*.orig.tar.*" | head -n1)
            if [ -n "$orig" ]; then
                echo "Debian's packaging of $package is not available: building its upstream source" >&2
                mkdir -p "$scratch/$package-upstream"
                tar -xf "$orig" -C "$scratch/$package-upstream" --strip-components=1
            fi
        fi
        dir=$(find "$scratch" -maxdepth 1 -type d -name "$package-*" | head -n1)
        if [ -n "$dir" ]; then
            mv "$dir" "$cache/src/"
            dir="$cache/src/$(basename "$dir")"
        fi
        rm -rf "$scratch"
    fi
    flock -u 8
    [ -n "$dir" ] || { echo "Could not unpack Debian's $package source" >&2; return 1; }
    echo "$dir"
}
