#!/usr/bin/env bash
# Runs lintian, Debian's own package checker, on the .deb with the pedantic
# tags on. Fails on any error or warning, and on an informational or pedantic
# tag that packaging/README.md does not explain.
#   lintian.sh DEB PACKAGING_README
set -euo pipefail

deb=$(realpath "$1")
readme=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../common/checks.sh
. "$here/../common/checks.sh"

# lintian's exit status says only whether it failed on a tag of the levels
# it was told; the tags themselves are read off its report.
status=0
lintian --display-info --pedantic --tag-display-limit 0 "$deb" >"$work/report" 2>"$work/errors" ||
    status=$?
grep -v 'running with root privileges is not recommended' "$work/errors" >&2 || true
cat "$work/report"
check "lintian ran to the end (status 0, or 2 for tags)" test "$status" -eq 0 -o "$status" -eq 2
check "lintian reported on the package" \
    test -z "$(grep -v '^[EWIPXON]: quillbrook' "$work/report" | grep -v '^N: ' || true)"

errors_and_warnings=$(grep -E '^[EW]: ' "$work/report" || true)
check "no errors and no warnings" test -z "$errors_and_warnings"

while read -r level _ tag _; do
    [ -n "$tag" ] || continue
    check "packaging/README.md explains the remaining $level tag $tag" grep -q -- "$tag" "$readme"
done < <(grep -E '^[IP]: ' "$work/report" || true)

finish_checks "lintian: $(basename "$deb") has no errors and no warnings"
