#!/usr/bin/env bash
# Takes pictures of the real window on a private X server, for looking at the
# layout: at start, with Specific Categories and some boxes checked after a
# generation, and with the error box of a missing names file.
#   docs/take-screenshots.sh BUILD_DIR OUT_DIR
# Needs xvfb, xdotool and imagemagick (for import and convert).
set -euo pipefail

build=$(realpath "$1")
out=$(realpath "$2")
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime" "$work/names" "$work/empty"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
"$build/tests/makeNamesFile" "$work/names/DurizeDodur.sqlite" "
    CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, MiddleInitial TEXT,
                         Surname TEXT);
    INSERT INTO RNames VALUES ('Dutch', 'male', 'Maarten', 'J', 'van der Berg');"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# Starts the program in folder $1 and sets X and Y to its window's position.
start() {
    (cd "$1" && exec "$build/quillbrook") >/dev/null 2>&1 &
    pids+=($!)
    window=$(timeout 20 xdotool search --sync --name '^Quillbrook$' | head -n1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    sleep 0.5
}
click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; sleep 0.1; }
# Shoots the window's area, widened by $1 pixels on each side.
shoot() {
    local margin=${2:-0}
    import -window root "$work/root.png"
    convert "$work/root.png" -crop $((527 + 2 * margin))x$((594 + 2 * margin))+$((X - margin))+$((Y - margin)) \
        +repage "$out/$1"
}
stop() { kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true; unset 'pids[-1]'; }

start "$work/names"
shoot start.png
# Specific Categories, then Dutch, English, Italian and Welsh, then a name.
click 31 149
click 54 436
click 212 184
click 212 408
click 370 436
click 262 481
sleep 0.3
shoot specific.png
stop

start "$work/empty"
sleep 0.3
shoot error.png
stop
