#!/usr/bin/env bash
# Starts the program as a screen reader meets it: on a private X server and a
# private session bus with the AT-SPI accessibility bus, accessibility turned
# on, and the names database in its working directory; then
# accessibility_tree.py reads and works the window through AT-SPI alone.
#   accessibility_tree.sh PROGRAM DATABASE MAKER_URL
set -euo pipefail

if [ -z "${QUILLBROOK_PRIVATE_BUS:-}" ]; then
    # The bus, and with it the AT-SPI services it started, ends with this script.
    QUILLBROOK_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
database=$(realpath "$2")
maker_url=$3
work=$(mktemp -d)
# shellcheck source=../common/x_session.sh
. "$here/../common/x_session.sh"
trap 'x_session_stop; rm -rf "$work"' EXIT

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
x_session_start_xvfb

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
x_session_track $!
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.1
done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null 2>&1 ||
    fail "the accessibility bus did not start: $(cat "$work/bus.log")"

mkdir "$work/data"
cp "$database" "$work/data/DurizeDodur.sqlite"
# Qt's AT-SPI bridge starts only when a screen reader is said to be running;
# these make it start regardless.
(cd "$work/data" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 exec "$program") \
    >"$work/program.log" 2>&1 &
program_pid=$!
x_session_track "$program_pid"

status=0
/usr/bin/python3 "$here/accessibility_tree.py" "$work/data/DurizeDodur.sqlite" "$maker_url" ||
    status=$?
kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
cmp -s "$database" "$work/data/DurizeDodur.sqlite" || fail "the names database was changed"
[ "$status" -eq 0 ] || fail "the accessibility tree is not as it should be"
