#!/usr/bin/env bash
# Starts the built program on its own X server, in a working directory that
# holds a small names file, presses "Generate Name" with the mouse, copies the
# shown name out of the name box as a user would, then closes the window and
# expects the program to end cleanly.
#   end_to_end.sh PROGRAM MAKE_NAMES_FILE
set -euo pipefail

program=$(realpath "$1")
make_names_file=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
# shellcheck source=../common/x_session.sh
. "$here/../common/x_session.sh"

cleanup() {
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

names=("Ann Lee" "Famke Jansen" "Carys Evans")
"$make_names_file" "$work/DurizeDodur.sqlite" "
    CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, MiddleInitial TEXT,
                         Surname TEXT);
    INSERT INTO RNames VALUES ('American', 'male', 'Ann', 'B', 'Lee');
    INSERT INTO RNames VALUES ('Dutch', 'male', 'Famke', 'J', 'Jansen');
    INSERT INTO RNames VALUES ('Welsh', 'male', 'Carys', 'M', 'Evans');"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM

x_session_start_xvfb

# Started from the folder that holds the names file, not from its own.
(cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
program_pid=$!
x_session_track "$program_pid"

window=$(x_session_window "$work/program.log")

hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q 'minimum size: 527 by 594' <<<"$hints" || fail "minimum size: $hints"
grep -q 'maximum size: 527 by 594' <<<"$hints" || fail "maximum size: $hints"
motif=$(xprop -id "$window" _MOTIF_WM_HINTS)
functions=$(sed -n 's/.*= *[^,]*, *\([^,]*\),.*/\1/p' <<<"$motif")
[ -n "$functions" ] || fail "no Motif hints: $motif"
((functions & 16)) && fail "maximise is offered: $motif"
((functions & 8)) || fail "minimise is not offered: $motif"

# With no window manager there is no frame: the client area itself is
# centred on the 1024 x 768 screen.
read -r x y < <(x_session_client_origin "$window")
echo "margins with no window manager: left $x, right $((1024 - x - 527)), top $y, bottom $((768 - y - 594))"
left_right=$((x - (1024 - x - 527))) top_bottom=$((y - (768 - y - 594)))
if [ "${left_right#-}" -gt 1 ] || [ "${top_bottom#-}" -gt 1 ]; then
    fail "the window is not centred on the screen: client area at $x,$y"
fi

shown=$(x_session_generate_and_copy "$window")

kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
known=
for name in "${names[@]}"; do
    [ "$shown" = "$name" ] && known=yes
done
[ -n "$known" ] || fail "copied '$shown', which is none of the fixture's names"
echo "shown and copied: $shown"

# Closing the window ends the program normally; a sanitized build checks for
# leaks on the way out and turns any into a failing exit status.
status=0
x_session_close_and_wait "$window" "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "closing the window ended the program with status $status: $(cat "$work/program.log")"
echo "closed the window; the program ended with status 0"
