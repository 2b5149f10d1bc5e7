#!/usr/bin/env bash
# Starts the built program on its own X server, in a working directory that
# holds a small names file, presses "Generate Name" with the mouse and copies
# the shown name out of the name box as a user would.
#   end_to_end.sh PROGRAM MAKE_NAMES_FILE
set -euo pipefail

program=$(realpath "$1")
make_names_file=$(realpath "$2")
work=$(mktemp -d)
xvfb_pid=
program_pid=

cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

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

# The server picks a free display and names it once it accepts clients, so
# several of these tests can run at the same time.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

# Started from the folder that holds the names file, not from its own.
(cd "$work" && exec "$program") >"$work/program.log" 2>&1 &
program_pid=$!

window=$(timeout 20 xdotool search --sync --name '^Quillbrook$' | head -n1) ||
    fail "no Quillbrook window appeared: $(cat "$work/program.log")"

hints=$(xprop -id "$window" WM_NORMAL_HINTS)
grep -q 'minimum size: 527 by 594' <<<"$hints" || fail "minimum size: $hints"
grep -q 'maximum size: 527 by 594' <<<"$hints" || fail "maximum size: $hints"
motif=$(xprop -id "$window" _MOTIF_WM_HINTS)
functions=$(sed -n 's/.*= *[^,]*, *\([^,]*\),.*/\1/p' <<<"$motif")
[ -n "$functions" ] || fail "no Motif hints: $motif"
((functions & 16)) && fail "maximise is offered: $motif"
((functions & 8)) || fail "minimise is not offered: $motif"

eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool windowfocus --sync "$window"

# Button "Generate Name" at 24,464 (477 x 35); name box at 152,514 (349 x 27).
shown=
for _ in 1 2 3 4 5; do
    xdotool mousemove --sync $((X + 262)) $((Y + 481)) click 1
    sleep 0.3
    xdotool mousemove --sync $((X + 326)) $((Y + 527)) click 1
    xdotool key --clearmodifiers ctrl+a ctrl+c
    sleep 0.2
    shown=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
    # A click that lands before the first tick opens the file instead.
    [ -n "$shown" ] && break
done

kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
for name in "${names[@]}"; do
    if [ "$shown" = "$name" ]; then
        echo "shown and copied: $shown"
        exit 0
    fi
done
fail "copied '$shown', which is none of the fixture's names"
