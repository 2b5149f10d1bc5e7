#!/usr/bin/env bash
# Sets up, builds and either starts Quillbrook or runs its tests, through the
# presets in CMakePresets.json (`cmake --list-presets=all` lists them).
#   ./dev.sh run    build as a user does (build-release/), then start the
#                   program on the shipped names database
#   ./dev.sh check  build and run the normal suite only (build/): the daily loop
#   ./dev.sh test   build, then run every test (what CI runs): the suite in a
#                   normal build (build/) and in a sanitized one
#                   (build-sanitize/), a minute of fuzzing, the Windows suite
#   ./dev.sh windows  cross-build the program for Windows (and, once, the Qt it
#                   needs: windows/build-qt.sh), its zip and MSI, and run the
#                   Windows suite under Wine
#   ./dev.sh bench  build, then run the generation benchmarks in bench/ in full
#   ./dev.sh fuzz [SECONDS]            fuzz the names code (default 1800 s)
#   ./dev.sh soak [GENERATIONS CLICKS] the long soak (default 10000 and 1000)
#   ./dev.sh builds                    every build type with GCC and Clang,
#                                      warnings as errors
# Installs the Debian packages it is missing (through sudo when not root) and
# does nothing else when they are all there.
# QUILLBROOK_BUILD_DIR moves the normal build (the Windows build inside it, and
# the user build of `run`) to another folder; QUILLBROOK_SANITIZE_BUILD_DIR
# moves the sanitized one. QUILLBROOK_JOBS sets the compile and test jobs (the
# machine's cores by default).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=${QUILLBROOK_JOBS:-$(nproc)}
# Each build's folder, and the same where it replaces the preset's own folder
# (empty where it does not).
build="${QUILLBROOK_BUILD_DIR:-$here/build}"
build_moved="${QUILLBROOK_BUILD_DIR:-}"
sanitize_build="${QUILLBROOK_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
sanitize_moved="${QUILLBROOK_SANITIZE_BUILD_DIR:-}"

build_packages=(cmake g++ make pkg-config qt6-base-dev libsqlite3-dev libsqlite3-0 fonts-wine libxcb1-dev)
# wordnet-base lets a test derive data/names/outside/WordNet.tsv again and
# compare; the build itself reads only the derived list.
test_packages=(libgtest-dev xvfb xauth xclip x11-utils python3-xlib fonts-dejavu-core
    desktop-file-utils appstream dpkg-dev file python3 python3-pyatspi at-spi2-core dbus-daemon
    openbox lintian time imagemagick wordnet-base python3-pytest)
# The Windows build; Qt for Windows is built from Debian's qt6-base source
# (dpkg-dev unpacks it) with Debian's Qt as the host tools. Its window tests
# run on the real-window harness, which needs the X pieces of the tests.
windows_packages=(cmake make ninja-build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    wine64 googletest qt6-base-dev dpkg-dev xz-utils wixl msitools fonts-wine fonts-dejavu-core python3
    python3-fonttools xvfb xauth xclip python3-xlib openbox imagemagick python3-pytest)
# The start-up measurement's probe watches the X server through DAMAGE; the
# generation benchmarks use Google Benchmark; the names-in-bulk one compares
# with Debian's faker.
bench_packages=(libxcb-damage0-dev libbenchmark-dev faker)
# Clang with its sanitizer and libFuzzer runtimes, for the sanitized build;
# llvm brings llvm-symbolizer, which puts file and line into the reports.
analysis_packages=(clang libclang-rt-14-dev llvm)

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

# The three steps through the presets. Each takes a preset and a folder that
# replaces the preset's own when not empty; the rest goes to cmake or ctest.
configure() {
    local preset=$1 dir=$2
    shift 2
    cmake --preset "$preset" ${dir:+-B "$dir"} "$@" >/dev/null
}

# A build preset cannot be pointed at another folder, so such a folder is
# built by name.
compile() {
    local preset=$1 dir=$2
    shift 2
    if [ -n "$dir" ]; then
        cmake --build "$dir" --parallel "$jobs" "$@"
    else
        cmake --build --preset "$preset" --parallel "$jobs" "$@"
    fi
}

run_tests() {
    local preset=$1 dir=$2
    shift 2
    ctest --preset "$preset" ${dir:+--test-dir "$dir"} "$@"
}

# All three steps: the workflow preset of that name, or where a folder
# replaces the preset's own, which a workflow cannot be pointed at, the same
# steps one by one.
workflow() {
    local preset=$1 dir=$2
    if [ -n "$dir" ]; then
        configure "$preset" "$dir"
        compile "$preset" "$dir"
        run_tests "$preset" "$dir" --parallel "$jobs"
    else
        # A workflow's build and test steps take their jobs from these alone;
        # set for it only, so that the runs meant one at a time stay so.
        CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$jobs" \
            cmake --workflow --preset "$preset"
    fi
}

# The normal build: RelWithDebInfo with the tests and benchmarks, warnings as
# errors.
build_default() {
    configure default "$build_moved"
    compile default "$build_moved"
}

# The second build the tests run in: Clang with AddressSanitizer,
# UndefinedBehaviorSanitizer (leaks checked at every exit) and the fuzz target.
build_sanitized() {
    configure sanitize "$sanitize_moved"
    compile sanitize "$sanitize_moved"
}

# The Windows build: the program from the same sources, cross-built with
# MinGW-w64 against the Qt for Windows that windows/build-qt.sh builds once
# and keeps in ~/.cache/quillbrook, its portable folder, zip and MSI, and the
# Windows suite under Wine; see windows/README.md. npm fetches the SQLite
# sources once; the build keeps them. WERROR is ON in the test run only: the
# zip and the MSI a user builds never fail on a warning. These are the steps
# of the workflow preset `windows`, taken one by one for the options that a
# workflow cannot be given.
windows_build="$build/windows"
test_windows() {
    local werror=$1
    install_missing "${windows_packages[@]}"
    if ! command -v npm >/dev/null && ! compgen -G "$windows_build/downloads/*.tgz" >/dev/null; then
        install_missing npm
    fi
    local qt moved=${build_moved:+$windows_build}
    qt=$("$here/windows/build-qt.sh")
    configure windows "$moved" -DQUILLBROOK_QT_WINDOWS_PREFIX="$qt" -DQUILLBROOK_WERROR="$werror"
    compile windows "$moved"
    run_tests windows "$moved" --parallel "$jobs"
}

# Fuzzes the names code for SECONDS with a few worker processes, starting from
# the seeds in tests/fuzz/corpus plus what CORPUS already holds; any finding
# stops the run and fails it, its input kept in build-sanitize/fuzz/findings/.
run_fuzzer() {
    local seconds=$1 corpus=$2
    local workers=$(($(nproc) / 4))
    [ "$workers" -lt 1 ] && workers=1
    [ "$workers" -gt 4 ] && workers=4
    workers=${QUILLBROOK_FUZZ_WORKERS:-$workers}
    mkdir -p "$corpus" "$sanitize_build/fuzz/findings"
    cp -n "$here"/tests/fuzz/corpus/* "$corpus/"
    local log="$sanitize_build/fuzz/last-run.log" status=0
    touch "$log.start"
    echo "Fuzzing the names code for $seconds s with $workers workers (log: $log)"
    (cd "$sanitize_build/fuzz" &&
        "$sanitize_build/tests/names_fuzz" -fork="$workers" -ignore_crashes=0 \
            -ignore_timeouts=0 -ignore_ooms=0 -max_total_time="$seconds" -timeout=10 \
            -max_len=16384 -dict="$here/tests/fuzz/names.dict" \
            -artifact_prefix="$sanitize_build/fuzz/findings/" "$corpus") >"$log" 2>&1 || status=$?
    grep -E '^#[0-9]+: cov:' "$log" | tail -n 1 || true
    # In fork mode a seed that crashes or hangs in the first pass is only
    # written out and left behind, so the findings folder is the real verdict.
    local new_findings
    new_findings=$(find "$sanitize_build/fuzz/findings" -type f -newer "$log.start" | wc -l)
    [ "$new_findings" -gt 0 ] && [ "$status" -eq 0 ] && status=1
    if [ "$status" -ne 0 ]; then
        grep -v NEW_FUNC "$log" | tail -n 40
        echo "FAILED: the fuzzer found something (status $status); inputs in $sanitize_build/fuzz/findings/"
        return "$status"
    fi
    echo "Fuzzing found nothing."
}

# Every build type with GCC and with Clang, warnings as errors, builds only:
# the developer build (the preset `default`) with another compiler and build
# type, each in build-matrix/COMPILER-TYPE/.
build_every_type() {
    local compiler cxx type dir log
    for compiler in gcc:g++ clang:clang++; do
        cxx=${compiler#*:}
        compiler=${compiler%%:*}
        for type in Debug Release RelWithDebInfo MinSizeRel; do
            dir="$here/build-matrix/$compiler-${type,,}"
            log="$dir.log"
            echo "== $compiler $type"
            configure default "$dir" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$type"
            compile default "$dir" >"$log" 2>&1 ||
                { tail -n 40 "$log"; echo "FAILED: $compiler $type (log: $log)"; return 1; }
        done
    done
    echo "All eight builds passed with warnings as errors."
}

case "${1:-}" in
run)
    install_missing "${build_packages[@]}"
    # Warnings never stop a user's build.
    configure release "$build_moved"
    compile release "$build_moved"
    # The program looks for its names file in the working directory.
    cd "${build_moved:-$here/build-release}"
    exec ./quillbrook
    ;;
check)
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}"
    workflow default "$build_moved"
    ;;
test)
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}" \
        "${analysis_packages[@]}"
    workflow default "$build_moved"
    # Each generation benchmark once with little work, one at a time after the
    # tests, so that they keep building and running; the figures mean nothing.
    run_tests bench-smoke "$build_moved"
    test_windows ON
    echo "== The same suite, sanitized"
    # The benchmarks build there too, but their smoke runs check time and
    # resident memory, which the sanitizers change by design.
    workflow sanitize "$sanitize_moved"
    rm -rf "$sanitize_build/fuzz/short-run"
    run_fuzzer 60 "$sanitize_build/fuzz/short-run"
    ;;
bench)
    # The names-in-bulk benchmark also sets faker-js under node beside ours.
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}" \
        nodejs npm
    configure default "$build_moved"
    compile benchmarks "$build_moved" --target run_benchmarks
    ;;
windows)
    test_windows OFF
    ;;
fuzz)
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}" \
        "${analysis_packages[@]}"
    configure sanitize "$sanitize_moved"
    compile fuzz "$sanitize_moved" --target names_fuzz
    run_fuzzer "${2:-1800}" "$sanitize_build/fuzz/corpus"
    ;;
soak)
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}" \
        "${analysis_packages[@]}"
    build_default
    build_sanitized
    export QUILLBROOK_SOAK_GENERATIONS="${2:-10000}" QUILLBROOK_SOAK_CLICKS="${3:-1000}"
    figures='generations|clicks|VmRSS|unchanged|status|not checked|FAIL|tests passed'
    echo "== Soak in the normal build"
    run_tests soak "$build_moved" | grep -E "$figures"
    echo "== Soak in the sanitized build"
    run_tests soak-sanitize "$sanitize_moved" | grep -E "$figures"
    ;;
builds)
    install_missing "${build_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}" \
        "${analysis_packages[@]}"
    build_every_type
    ;;
*)
    echo "usage: $0 run|check|test|windows|bench|fuzz [SECONDS]|soak [GENERATIONS CLICKS]|builds" >&2
    exit 2
    ;;
esac
