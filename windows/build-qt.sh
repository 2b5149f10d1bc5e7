#!/usr/bin/env bash
# Builds the Qt that the Windows program and its window tests need (Core, Gui,
# Widgets, Test, the windows platform plugin and the Vista style) for 64-bit
# Windows with MinGW-w64, from Debian's own qt6-base source, with Debian's Qt
# as the host tools (moc, rcc, uic). Prints the install prefix on its last line.
#
# The result is kept in a cache outside the checkout,
#   ${XDG_CACHE_HOME:-~/.cache}/quillbrook/qt6-mingw/<key>/
# where the key is a hash of everything the build depends on: the source
# archives' SHA-256 sums, the configure line, the toolchain file, the steps
# below (their revision, $recipe), and the versions of the cross compiler, its
# headers and the host Qt. A second run
# with the same inputs only checks that the prefix is there. Builds of the same
# key on one machine wait for each other.
#
# Only the source package is downloaded, once, with `apt-get source`; its .dsc
# is pinned by SHA-256 here and every archive is checked against the .dsc's
# sums. apt reads a source list of the script's own, a deb-src entry for
# Debian 12 (bookworm) main, with its index in the cache too
# (<cache>/apt/): the system's apt sources and lists are never touched, and
# no step needs root.
#
# Environment: QUILLBROOK_CACHE_DIR replaces ${XDG_CACHE_HOME:-~/.cache}/quillbrook;
# QUILLBROOK_JOBS the number of parallel compile jobs (default: all cores).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
toolchain="$here/cmake/mingw-w64-compilers.cmake"

source_package=qt6-base
source_version=6.4.2+dfsg-10
dsc_name=${source_package}_${source_version}.dsc
dsc_sha256=1b4b5c8610a553d4211fa81e268b1a3b0a6339ae5444fdb7e60d7616da651970

# Raised whenever a change below changes what lands in the prefix.
recipe=2

host_qt=/usr

cache="${QUILLBROOK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillbrook}"
jobs="${QUILLBROOK_JOBS:-$(nproc)}"

# The smallest Qt the window and its tests need. Debian's source leaves out the pen-tablet
# header wintab.h, hence no tablet events; without Direct2D the windows plugin
# still asks for the DirectWrite 3 font database unless that is off too.
configure_options=(
    -release -shared -xplatform win32-g++ -qt-host-path "$host_qt"
    -nomake examples -nomake tests -nomake benchmarks
    -no-opengl -no-direct2d -no-feature-directwrite3 -no-dbus -no-icu
    -no-fontconfig -no-freetype -qt-zlib -qt-libpng -qt-harfbuzz -qt-pcre
    -no-libjpeg -no-gif -no-ico
    -no-feature-network -no-feature-sql -no-feature-xml
    -no-feature-printsupport -no-feature-concurrent -no-feature-vulkan
    -no-feature-androiddeployqt -no-feature-tabletevent
    -no-feature-textmarkdownreader -no-feature-textmarkdownwriter
)

say() { echo "build-qt: $*" >&2; }
die() { say "$*"; exit 1; }

# Debian package versions of what goes into the build, one per line.
package_versions() {
    dpkg-query -W -f='${Package} ${Version}\n' \
        g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
        qt6-base-dev qt6-base-dev-tools cmake ninja-build
}

# Checks the .dsc in $1 against the pinned hash and prints its SHA-256 lines
# (sum, size and name of each archive).
dsc_sums() {
    local dsc="$1/$dsc_name"
    [ -f "$dsc" ] || return 1
    local actual
    actual=$(sha256sum "$dsc" | cut -d' ' -f1)
    if [ "$actual" != "$dsc_sha256" ]; then
        say "$dsc_name has SHA-256 $actual, not $dsc_sha256"
        return 1
    fi
    sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc" | grep . || {
        say "$dsc_name lists no SHA-256 sums"
        return 1
    }
}

# Checks every archive in $1 against the sums of its pinned .dsc.
verify_archives() {
    local dir=$1 sums sum size name actual
    sums=$(dsc_sums "$dir") || return 1
    while read -r sum size name; do
        [ -f "$dir/$name" ] || { say "$name is missing"; return 1; }
        [ "$(stat -c %s "$dir/$name")" = "$size" ] || { say "$name is not $size bytes"; return 1; }
        actual=$(sha256sum "$dir/$name" | cut -d' ' -f1)
        [ "$actual" = "$sum" ] || { say "$name has SHA-256 $actual, not $sum"; return 1; }
    done <<<"$sums"
}

# apt on a source list, index and cache of the script's own, beside the
# build cache; the signing key is Debian's, as for the system's own entries.
private_apt() {
    apt-get -o Dir::Etc::SourceList="$apt_dir/deb-src.sources" \
        -o Dir::Etc::SourceParts=/nonexistent -o Dir::State::Lists="$apt_dir/lists" \
        -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1 "$@"
}

update_private_index() {
    rm -rf "$apt_dir"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    cat >"$apt_dir/deb-src.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    # Run as root, apt fetches as its own unprivileged user, which must be
    # able to write there.
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
        chown -R _apt "$apt_dir"
    fi
    say "fetching the index of Debian's sources into $apt_dir"
    private_apt update -qq >&2
}

# Leaves the source archives, checked, in $sources.
fetch_sources() {
    verify_archives "$sources" 2>/dev/null && return 0
    update_private_index
    local staging="$sources.download"
    rm -rf "$staging"
    mkdir -p "$staging"
    # apt fetches as its own unprivileged user where it can write.
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
        chown _apt "$staging"
    fi
    say "downloading $source_package $source_version with apt-get source"
    # apt checks the files against the signed index; they are checked once
    # more against the pinned .dsc before anything is moved into place.
    (cd "$staging" && private_apt source -qq --download-only "$source_package=$source_version") >&2
    verify_archives "$staging" || { rm -rf "$staging"; die "the downloaded sources do not check"; }
    rm -rf "$sources"
    mv "$staging" "$sources"
}

# Keeps what the packages need of the source's licence material: Qt's own
# licence texts, Debian's copyright file for the whole source, and every
# third-party component's attribution (qt_attribution.json) with the licence
# files beside it, under their paths in the source.
collect_notices() {
    local src=$1 dest=$2 file dir
    mkdir -p "$dest/debian"
    cp -r "$src/LICENSES" "$dest/"
    cp "$src/debian/copyright" "$dest/debian/"
    while IFS= read -r file; do
        dir=$(dirname "${file#"$src"/}")
        mkdir -p "$dest/$dir"
        cp "$file" "$dest/$dir/"
        find "$src/$dir" -maxdepth 1 -type f \( -iname '*licen[cs]e*' -o -iname '*copying*' \
            -o -iname '*notice*' -o -iname '*copyright*' \) -exec cp {} "$dest/$dir/" \;
    done < <(find "$src/src" -name qt_attribution.json | sort)
}

mkdir -p "$cache/qt6-mingw"
# One build or download at a time in one cache.
exec 9>"$cache/qt6-mingw/.lock"
flock 9

sources="$cache/sources/${source_package}_${source_version}"
apt_dir="$cache/apt"
sums=$(dsc_sums "$sources" 2>/dev/null) || { fetch_sources; sums=$(dsc_sums "$sources"); }

key_text=$(
    echo "recipe $recipe"
    echo "source $source_package $source_version"
    echo "$sums"
    echo "configure ${configure_options[*]}"
    echo "toolchain $(sha256sum "$toolchain" | cut -d' ' -f1)"
    echo "compiler $(x86_64-w64-mingw32-g++-posix -dumpfullversion)"
    package_versions
)
key=$(printf '%s\n' "$key_text" | sha256sum | cut -c1-16)
prefix="$cache/qt6-mingw/$key"

if [ -f "$prefix/quillbrook-qt-key.txt" ]; then
    say "Qt for Windows is in the cache: $prefix"
    echo "$prefix"
    exit 0
fi

fetch_sources
say "building Qt for Windows into $prefix with $jobs jobs (once for these inputs)"
work="$cache/qt6-mingw/.build-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/build"
started=$SECONDS
log="$work/build.log"
# Debian's patches are applied too; the .dsc was checked above.
(cd "$work" && dpkg-source --no-check -x "$sources/$dsc_name" src) >"$log" 2>&1
{
    cd "$work/build"
    # Installed into its final place through a staging folder, so that an
    # interrupted build never leaves a prefix that looks complete.
    ../src/configure -prefix "$prefix" "${configure_options[@]}" -- -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH_CMAKE_DIR="$host_qt/lib/x86_64-linux-gnu/cmake"
    cmake --build . --parallel "$jobs"
    DESTDIR="$work/stage" cmake --install .
} >>"$log" 2>&1 || { tail -n 40 "$log" >&2; die "the Qt build failed; its log: $log"; }
collect_notices "$work/src" "$work/stage$prefix/licenses"
mv "$work/stage$prefix" "$prefix"
printf '%s\n' "$key_text" >"$prefix/quillbrook-qt-key.txt"
rm -rf "$work"
say "built in $((SECONDS - started)) s: $prefix"
echo "$prefix"
