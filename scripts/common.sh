# Shared by the project's scripts: installing what is missing and building.
# shellcheck shell=bash
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev qt6-translations-l10n libqcustomplot-dev libqcustomplot2.1-qt6
    portaudio19-dev libsndfile1-dev libfftw3-dev libpulse-dev libasound2-dev libjack-jackd2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-roboto-unhinted fonts-crosextra-carlito fonts-material-design-icons-iconfont

)
TEST_PACKAGES=(pulseaudio pulseaudio-utils libasound2-plugins xvfb xauth)
# Building the Debian package (dpkg-shlibdeps, file) and checking it.
PACKAGE_PACKAGES=(dpkg-dev file lintian desktop-file-utils appstream)
# Only for remaking the sound library by hand (tools/make_library.sh).
LIBRARY_PACKAGES=(fluidsynth fluid-soundfont-gm csound-soundfont espeak-ng sox flac python3)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages given that are not installed yet.
install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    local dir="$1"
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    fi
    cmake --build "$dir" -j "$(nproc)"
}

# The release build that the tests run is the one the Debian package is made
# from: CMakeLists.txt gives every optimised build Debian's hardening flags.
RELEASE_BUILD="$ROOT/build"
configure_and_build_release() {
    configure_and_build "$RELEASE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

# build_package DIR: the Debian package of the build in DIR, made by CPack;
# prints its path.
build_package() {
    local dir="$1" version arch
    version="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$dir/CPackConfig.cmake")"
    arch="$(dpkg --print-architecture)"
    rm -f "$dir/vel-turi_${version}_${arch}.deb"
    (cd "$dir" && cpack -G DEB --config CPackConfig.cmake -B "$dir" >"$dir/cpack.log" 2>&1) || {
        cat "$dir/cpack.log" >&2
        return 1
    }
    echo "$dir/vel-turi_${version}_${arch}.deb"
}
