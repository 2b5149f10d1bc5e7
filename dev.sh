#!/usr/bin/env bash
# Sets up, builds and either starts Quillbrook or runs every test.
#   ./dev.sh run    build, then start the program on the shipped names database
#   ./dev.sh test   build, then run every test (what CI runs), the Windows suite too
#   ./dev.sh windows  cross-build the Windows core and run its tests under Wine
#   ./dev.sh bench  build, then run the generation benchmarks in bench/ in full
# Installs the Debian packages it is missing (through sudo when not root) and
# does nothing else when they are all there.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build="${QUILLBROOK_BUILD_DIR:-$here/build}"

build_packages=(cmake g++ make pkg-config qt6-base-dev libsqlite3-dev libsqlite3-0 fonts-wine libxcb1-dev)
test_packages=(libgtest-dev xvfb xauth xdotool xclip x11-utils libx11-dev
    desktop-file-utils appstream dpkg-dev file python3 python3-pyatspi at-spi2-core dbus-daemon
    openbox wmctrl lintian)
windows_packages=(cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 googletest)
# The start-up measurement's probe watches the X server through DAMAGE; the
# generation benchmarks use Google Benchmark.
bench_packages=(libxcb-damage0-dev libbenchmark-dev)

install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    echo "Installing missing packages: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$build" --parallel "$(nproc)"
}

# The Windows core (names/ and its tests, the engine's sqlite3.dll, the program
# file's resources) cross-built with MinGW-w64 and tested under Wine; see
# windows/README.md. npm fetches the SQLite sources once; the build keeps them.
windows_build="$build/windows"
test_windows_core() {
    install_missing "${windows_packages[@]}"
    if ! command -v npm >/dev/null && ! compgen -G "$windows_build/downloads/*.tgz" >/dev/null; then
        install_missing npm
    fi
    cmake -S "$here" -B "$windows_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64-x86_64.cmake" \
        -DQUILLBROOK_WINDOWS_CORE=ON -DBUILD_TESTING=ON >/dev/null
    cmake --build "$windows_build" --parallel "$(nproc)"
    ctest --test-dir "$windows_build" --output-on-failure --parallel "$(nproc)"
}

# Each generation benchmark once with little work, one at a time after the
# tests, so that they keep building and running; the figures mean nothing.
run_bench_smoke() {
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --label-regex bench
}

case "${1:-}" in
run)
    install_missing "${build_packages[@]}"
    configure_and_build -DBUILD_TESTING=OFF
    # The program looks for its names file in the working directory.
    cd "$build"
    exec ./quillbrook
    ;;
test)
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}"
    configure_and_build -DBUILD_TESTING=ON -DQUILLBROOK_BENCH=ON
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" \
        --label-exclude bench
    run_bench_smoke
    test_windows_core
    ;;
bench)
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}"
    configure_and_build -DQUILLBROOK_BENCH=ON
    cmake --build "$build" --target run_benchmarks
    ;;
windows)
    test_windows_core
    ;;
*)
    echo "usage: $0 run|test|windows|bench" >&2
    exit 2
    ;;
esac
