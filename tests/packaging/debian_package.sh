#!/usr/bin/env bash
# Makes the Debian package with cpack into OUT_DIR and checks its file name,
# its list of files and the dependencies that dpkg-shlibdeps found.
#   debian_package.sh BUILD_DIR OUT_DIR
set -euo pipefail

build=$(realpath "$1")
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common/checks.sh
. "$here/../common/checks.sh"

cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
    cat "$out/cpack.log" >&2
    exit 1
}

arch=$(dpkg --print-architecture)
deb="$out/quillbrook_1.0.0.0_$arch.deb"
[ -f "$deb" ] || {
    echo "FAIL: no $(basename "$deb"); cpack made: $(ls "$out")" >&2
    exit 1
}
echo "ok: the package is $(basename "$deb")"

field() {
    dpkg-deb -f "$deb" "$1"
}
check "Package is quillbrook" test "$(field Package)" = quillbrook
check "Version is 1.0.0.0" test "$(field Version)" = 1.0.0.0
check "Architecture is $arch" test "$(field Architecture)" = "$arch"
check "a Maintainer is named" grep -q '<.*@.*>' <<<"$(field Maintainer)"
check "Section is utils" test "$(field Section)" = utils
check "Homepage is set" grep -q '^https://' <<<"$(field Homepage)"
check "the description has a summary and a long text" test "$(field Description | wc -l)" -gt 2

# dpkg-shlibdeps writes a package with its lowest version for each library
# that the binary needs; SQLite, loaded with dlopen, is named on its own.
depends=$(field Depends)
echo "Depends: $depends"
# Succeeds when Depends names PACKAGE with a version constraint of OPERATOR
# ("" for none).
depends_on() {
    tr ',' '\n' <<<"$depends" | awk -v package="$1" -v operator="$2" '
        { sub(/^ +/, "") }
        $1 == package && (operator == "" ? NF == 1 : $2 == "(" operator) { found = 1 }
        END { exit !found }'
}
for library in libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6 libc6; do
    check "Depends has $library with a version from its shlibs" depends_on "$library" ">="
done
check "Depends has libsqlite3-0" depends_on libsqlite3-0 ""
# The captions fit only in the Tahoma that the window is laid out for.
check "Depends has fonts-wine" depends_on fonts-wine ""
check "recommends nothing" test -z "$(field Recommends)"

# Every file the package holds, and nothing else (no test programs, no
# build helpers, nothing under /usr/local).
expected=(
    ./usr/bin/quillbrook
    ./usr/bin/quillbrook-names
    ./usr/share/bash-completion/completions/quillbrook-names
    ./usr/share/man/man1/quillbrook-names.1.gz
    ./usr/share/applications/org.example.Quillbrook.desktop
    ./usr/share/metainfo/org.example.Quillbrook.metainfo.xml
    ./usr/share/quillbrook/DurizeDodur.sqlite
    ./usr/share/icons/hicolor/scalable/apps/quillbrook.svg
    ./usr/share/doc/quillbrook/copyright
    ./usr/share/doc/quillbrook/changelog.gz
    ./usr/share/man/man1/quillbrook.1.gz
)
for size in 16 24 32 48 64 72 96 128; do
    expected+=("./usr/share/icons/hicolor/${size}x$size/apps/quillbrook.png")
done
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
if [ -d "$source_dir/data/names/LICENSES" ]; then
    for licence in "$source_dir"/data/names/LICENSES/*; do
        expected+=("./usr/share/doc/quillbrook/$(basename "$licence")")
    done
fi
dpkg-deb -c "$deb" >"$out/contents"
files=$(awk '$1 !~ /^d/ {print $6}' "$out/contents" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
check "the package holds exactly the installed files" \
    diff <(echo "$wanted") <(echo "$files")
check "every file belongs to root" \
    test -z "$(awk '$2 != "root/root"' "$out/contents")"
check "the program is rwxr-xr-x" \
    grep -Eq '^-rwxr-xr-x .* \./usr/bin/quillbrook$' "$out/contents"
check "the names database is rw-r--r--" \
    grep -Eq '^-rw-r--r-- .* \./usr/share/quillbrook/DurizeDodur\.sqlite$' "$out/contents"

# Succeeds when each FILE is gzip data that records neither the original
# name nor a modification time (bytes 4 to 7 of the header zero).
gzip_without_name_or_time() {
    local file
    for file in "$@"; do
        gzip -t "$file" || return 1
        [ "$(od -An -tx1 -j3 -N5 "$file" | tr -d ' ')" = 0000000000 ] || return 1
    done
}

dpkg-deb -x "$deb" "$out/root"
check "the packaged desktop entry starts the program in /usr/share/quillbrook" \
    grep -qx 'Path=/usr/share/quillbrook' "$out/root/usr/share/applications/org.example.Quillbrook.desktop"
for program in quillbrook quillbrook-names; do
    check "the packaged $program is stripped" \
        grep -q ', stripped' <<<"$(file -b "$out/root/usr/bin/$program")"
    check "the packaged $program has no .comment section" \
        test -z "$(readelf -S "$out/root/usr/bin/$program" | grep -F .comment)"
    check "the packaged $program is rwxr-xr-x" \
        grep -Eq "^-rwxr-xr-x .* \./usr/bin/$program\$" "$out/contents"
done
check "the program's licence stands in the copyright file only" \
    grep -qF "$(sed -n 5p "$source_dir/LICENSE")" "$out/root/usr/share/doc/quillbrook/copyright"
check "the copyright file is machine-readable (DEP-5)" \
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$out/root/usr/share/doc/quillbrook/copyright"
check "the changelog and the manual pages are gzip -9n files with no name or time stamp" \
    gzip_without_name_or_time "$out/root/usr/share/doc/quillbrook/changelog.gz" \
    "$out/root/usr/share/man/man1/quillbrook.1.gz" \
    "$out/root/usr/share/man/man1/quillbrook-names.1.gz"
check "man reads the bulk command's manual page without a warning" \
    test -z "$(man --warnings -l "$out/root/usr/share/man/man1/quillbrook-names.1.gz" 2>&1 >/dev/null)"

# The bulk command as packaged, on the packaged names database, and its
# completion as bash loads it.
bulk_csv() {
    "$out/root/usr/bin/quillbrook-names" -n 20 -g female -c Japanese --format csv \
        --names-file "$out/root/usr/share/quillbrook/DurizeDodur.sqlite"
}
check "the packaged bulk command writes a header and 20 Japanese women as CSV" \
    test "$(bulk_csv | awk -F, 'NR == 1 || ($4 == "female" && $5 == "Japanese")' | wc -l)" -eq 21
completes() {
    local expected=$1
    shift
    (
        # shellcheck disable=SC1091
        . "$out/root/usr/share/bash-completion/completions/quillbrook-names"
        COMP_WORDS=("$out/root/usr/bin/quillbrook-names" "$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _quillbrook_names
        [ "${COMPREPLY[*]}" = "$expected" ]
    )
}
check "the completion completes an option" completes --shape --sha
check "the completion completes the byte order mark" completes --bom --b
check "the completion completes a shape" completes initial --shape i
check "the completion completes a category from the program's list" completes Japanese -c Ja
check "the completion completes a format after =" completes "json jsonl" --format = j
rm -rf "$out/root" "$out/_CPack_Packages"

finish_checks "package checked: $deb"
