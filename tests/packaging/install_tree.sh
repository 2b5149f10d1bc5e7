#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR) under two prefixes and
# checks what a desktop reads there: the menu entry and the AppStream metadata
# pass their validators, every icon size is there at its size, and the entry's
# working directory is the data folder that holds the names database.
#   install_tree.sh BUILD_DIR SOURCE_DIR
set -euo pipefail

build=$(realpath "$1")
source=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common/checks.sh
. "$here/../common/checks.sh"


validator_silent() {
    local out
    out=$("$@" 2>&1) || {
        echo "$out" >&2
        return 1
    }
    [ -z "$out" ] || {
        echo "$out" >&2
        return 1
    }
}

appstream_valid() {
    # --strict fails on warnings and hints too; only pedantic notes may stay
    # (the component id keeps its capitals, as reverse-DNS ids often do).
    local out
    out=$(appstreamcli validate --no-net --strict "$1" 2>&1) || {
        echo "$out" >&2
        return 1
    }
}

png_of_size() {
    local description
    description=$(file -b "$1")
    [[ "$description" == "PNG image data, $2 x $2,"* ]] || {
        echo "$1: $description" >&2
        return 1
    }
}

for prefix in /usr/local /opt/quillbrook; do
    stage="$work/stage${prefix//\//_}"
    DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
        {
            cat "$work/install.log" >&2
            exit 1
        }
    root="$stage$prefix"
    echo "installed under $prefix"

    entry="$root/share/applications/org.example.Quillbrook.desktop"
    metainfo="$root/share/metainfo/org.example.Quillbrook.metainfo.xml"
    check "the desktop entry is installed" test -f "$entry"
    check "desktop-file-validate reports nothing" validator_silent desktop-file-validate "$entry"
    check "the AppStream metadata is installed" test -f "$metainfo"
    check "appstreamcli validate passes" appstream_valid "$metainfo"
    check "the metadata launches the installed entry" \
        grep -q "<launchable type=\"desktop-id\">org.example.Quillbrook.desktop</launchable>" \
        "$metainfo"
    check "the metadata names the 1.0.0.0 release" grep -q '<release version="1.0.0.0"' "$metainfo"

    path=$(desktop_entry_value "$entry" Path)
    check "Path is the data folder under $prefix" test "$path" = "$prefix/share/quillbrook"
    check "the data folder holds the names database" test -f "$stage$path/DurizeDodur.sqlite"
    check "the installed database is the built one" \
        cmp -s "$stage$path/DurizeDodur.sqlite" "$build/DurizeDodur.sqlite"
    check "the database is readable by everyone and writable by its owner only" \
        test "$(stat -c %a "$stage$path/DurizeDodur.sqlite")" = 644
    exec_cmd=$(desktop_entry_value "$entry" Exec)
    check "Exec names the program in bin/" test -x "$root/bin/$exec_cmd"

    icon=$(desktop_entry_value "$entry" Icon)
    for size in 16 24 32 48 64 72 96 128; do
        check "icon $icon is there at ${size}x$size" \
            png_of_size "$root/share/icons/hicolor/${size}x$size/apps/$icon.png" "$size"
    done
    check "icon $icon is there as SVG" \
        grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$icon.svg"

    check "the program's licence is installed" \
        cmp -s "$root/share/doc/quillbrook/LICENSE" "$source/LICENSE"
    if [ -d "$source/data/names/LICENSES" ]; then
        for licence in "$source"/data/names/LICENSES/*; do
            check "the name list notice $(basename "$licence") is installed" \
                cmp -s "$root/share/doc/quillbrook/$(basename "$licence")" "$licence"
        done
    fi
done

finish_checks "every installed file checked"
