#!/usr/bin/env bash
# Starts the built program under a real window manager, openbox, on its own X
# server and checks what a desktop user sees of it. One case per run:
#   window     the framed window centred on the screen, its title, no way to
#              maximise or resize it, minimise and restore, a name generated;
#   error-box  no names file: the error box modal to the window and centred
#              on it, and the window taking no input while the box is open;
#   high-dpi   at QT_SCALE_FACTOR=2: a client area of 1054 x 1188 device
#              pixels, its frame centred on the screen.
#   window_manager.sh CASE PROGRAM MAKE_NAMES_FILE
set -euo pipefail

case_name=$1
program=$(realpath "$2")
make_names_file=$(realpath "$3")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
# shellcheck source=../common/x_session.sh
. "$here/../common/x_session.sh"
# shellcheck source=../common/checks.sh
. "$here/../common/checks.sh"

cleanup() {
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime" "$work/names" "$work/empty"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR
"$make_names_file" "$work/names/DurizeDodur.sqlite" "
    CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, MiddleInitial TEXT,
                         Surname TEXT);
    INSERT INTO RNames VALUES ('Dutch', 'male', 'Maarten', 'J', 'Visser');"

# The windows titled Quillbrook: the main one has no WM_TRANSIENT_FOR, a box
# has one.
quillbrook_windows() {
    xdotool search --onlyvisible --name '^Quillbrook$' 2>/dev/null || true
}
main_windows() {
    local id
    for id in $(quillbrook_windows); do
        xprop -id "$id" WM_TRANSIENT_FOR | grep -q 'window id' || echo "$id"
    done
}
boxes() {
    local id
    for id in $(quillbrook_windows); do
        xprop -id "$id" WM_TRANSIENT_FOR | grep -q 'window id' && echo "$id"
    done
    true
}
count_boxes() {
    boxes | wc -l
}

# Waits until exactly one main window is mapped and prints its id.
wait_for_main_window() {
    local found
    for _ in $(seq 200); do
        found=$(main_windows)
        if [ "$(wc -w <<<"$found")" -eq 1 ]; then
            echo "$found"
            return 0
        fi
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.05
    done
    fail "no Quillbrook window appeared: $(cat "$work/program.log")"
}

# Waits up to a few seconds for the number of error boxes to become $1.
wait_for_boxes() {
    for _ in $(seq 60); do
        [ "$(count_boxes)" -eq "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

client_size() {
    xwininfo -id "$1" | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w "x" h}'
}

# The frame WINDOW's window manager drew, as "LEFT TOP RIGHT BOTTOM" root
# coordinates of its outer edges (right and bottom one past the last pixel).
frame_edges() {
    local x y size w h extents l r t b
    read -r x y < <(x_session_client_origin "$1")
    size=$(client_size "$1")
    w=${size%x*} h=${size#*x}
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS)
    read -r l r t b < <(sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p' <<<"$extents")
    [ -n "${b:-}" ] || fail "no _NET_FRAME_EXTENTS on $1: $extents"
    echo $((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))
}

# Succeeds when |$1 - $2| <= $3.
within() {
    local d=$(($1 - $2))
    [ "${d#-}" -le "$3" ]
}

# Checks that WINDOW's frame is centred on the screen, its opposite margins
# differing by at most TOLERANCE pixels (1 unless given), and prints them.
check_frame_centred_on_screen() {
    local left top right bottom sw sh tolerance=${2:-1}
    read -r left top right bottom < <(frame_edges "$1")
    read -r sw sh < <(xdotool getdisplaygeometry)
    echo "frame margins on the ${sw}x$sh screen: left $left, right $((sw - right)), top $top, bottom $((sh - bottom))"
    check "the frame's left and right margins differ by at most $tolerance px" \
        within "$left" $((sw - right)) "$tolerance"
    check "the frame's top and bottom margins differ by at most $tolerance px" \
        within "$top" $((sh - bottom)) "$tolerance"
}

state_of() {
    xprop -id "$1" _NET_WM_STATE
}
has_state() {
    grep -q "$2" <<<"$(state_of "$1")"
}
not() {
    ! "$@"
}
# Runs COMMAND until it succeeds, for up to three seconds.
eventually() {
    for _ in $(seq 60); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
is_iconic() {
    grep -q 'window state: Iconic' <<<"$(xprop -id "$1" WM_STATE)"
}
is_normal() {
    grep -q 'window state: Normal' <<<"$(xprop -id "$1" WM_STATE)"
}

# Clicks at X Y. (mousemove --sync waits for a motion, which never comes when
# the pointer is already there.)
click_at() {
    xdotool mousemove "$1" "$2" sleep 0.1 click 1
}

start_program() {
    local folder=$1
    shift
    (cd "$folder" && exec env "$@" "$program") >"$work/program.log" 2>&1 &
    program_pid=$!
    x_session_track "$program_pid"
}

# --- the main window -------------------------------------------------------

resize_tries() {
    local window=$1 left top right bottom
    read -r left top right bottom < <(frame_edges "$window")
    # Each way a user or another program may ask the window manager for
    # another size; the window keeps its own after each.
    try() {
        local what=$1
        shift
        "$@"
        sleep 0.4
        check "$what leaves the client area 527 x 594" test "$(client_size "$window")" = 527x594
        check "$what leaves it unmaximised" not has_state "$window" _NET_WM_STATE_MAXIMIZED
    }
    try "a configure request for 800 x 700 (xdotool windowsize)" \
        xdotool windowsize "$window" 800 700
    try "a _NET_MOVERESIZE_WINDOW request for 800 x 700 (wmctrl -e)" \
        wmctrl -i -r "$window" -e 0,-1,-1,800,700
    try "a _NET_WM_STATE request to maximise (wmctrl -b)" \
        wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
    try "a double click on the title bar" \
        xdotool mousemove --sync $(((left + right) / 2)) $((top + 8)) click --repeat 2 --delay 60 1
    try "dragging the bottom-right corner with Alt and the right button" \
        drag_corner "$right" "$bottom"
    try "dragging the bottom edge with the left button" \
        drag_from $(((left + right) / 2)) $((bottom - 1)) 0 150
    try "a request for fullscreen (wmctrl -b)" \
        wmctrl -i -r "$window" -b add,fullscreen
    wmctrl -i -r "$window" -b remove,fullscreen
    sleep 0.3
}

drag_from() {
    xdotool mousemove --sync "$1" "$2" mousedown 1 mousemove --sync $(($1 + $3)) $(($2 + $4)) \
        sleep 0.1 mouseup 1
}

drag_corner() {
    xdotool mousemove --sync $(($1 - 5)) $(($2 - 5)) keydown alt mousedown 3 \
        mousemove --sync $(($1 + 150)) $(($2 + 120)) sleep 0.1 mouseup 3 keyup alt
}

check_window() {
    x_session_start_xvfb 1600x1200
    x_session_start_openbox
    start_program "$work/names"
    window=$(wait_for_main_window)
    # Where the frame is the moment the window is first seen.
    local first_seen
    first_seen=$(frame_edges "$window")
    sleep 0.3

    check "the window stays where it first appeared (it does not jump once shown)" \
        test "$(frame_edges "$window")" = "$first_seen"
    check "the window is framed by the window manager" \
        grep -Eq '= [0-9]+, [0-9]+, [1-9][0-9]*, [0-9]+$' <<<"$(xprop -id "$window" _NET_FRAME_EXTENTS)"
    check_frame_centred_on_screen "$window"
    check "the title is Quillbrook" \
        grep -qx '_NET_WM_NAME(UTF8_STRING) = "Quillbrook"' <<<"$(xprop -id "$window" _NET_WM_NAME)"
    check "the client area is 527 x 594" test "$(client_size "$window")" = 527x594

    local actions
    actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
    echo "$actions"
    for action in MINIMIZE CLOSE MOVE; do
        check "the window manager offers $action" grep -q "_NET_WM_ACTION_$action\b" <<<"$actions"
    done
    for action in MAXIMIZE_HORZ MAXIMIZE_VERT RESIZE; do
        check "the window manager offers no $action" not grep -q "_NET_WM_ACTION_$action\b" <<<"$actions"
    done

    local before
    before=$(frame_edges "$window")
    resize_tries "$window"

    xdotool windowminimize --sync "$window"
    check "minimising hides the window (_NET_WM_STATE_HIDDEN)" \
        eventually has_state "$window" _NET_WM_STATE_HIDDEN
    check "minimising iconifies the window (WM_STATE Iconic)" eventually is_iconic "$window"
    wmctrl -i -a "$window"
    check "restoring shows it again (WM_STATE Normal)" eventually is_normal "$window"
    check "restoring clears _NET_WM_STATE_HIDDEN" \
        eventually not has_state "$window" _NET_WM_STATE_HIDDEN
    # openbox animates the frame back from where it iconified it.
    local after
    for _ in $(seq 60); do
        after="$(frame_edges "$window") $(client_size "$window")"
        [ "$after" = "$before 527x594" ] && break
        sleep 0.05
    done
    check "after all that the frame is where it was ($before), 527 x 594 inside ($after)" \
        test "$after" = "$before 527x594"

    local shown
    shown=$(x_session_generate_and_copy "$window")
    check "a name is generated and copied under the window manager" test "$shown" = "Maarten Visser"
    check "the program still runs" kill -0 "$program_pid"
}

# --- the error box ----------------------------------------------------------

check_error_box() {
    x_session_start_xvfb 1600x1200
    x_session_start_openbox
    # No names file: the first tick fails to open it and shows the box.
    start_program "$work/empty"
    window=$(wait_for_main_window)
    wait_for_boxes 1 || fail "no error box appeared: $(cat "$work/program.log")"
    sleep 0.3
    local box
    box=$(boxes)

    check "the box is transient for the main window" \
        grep -q "window id # $(printf '0x%x' "$window")\$" <<<"$(xprop -id "$box" WM_TRANSIENT_FOR)"
    check "the box is modal (_NET_WM_STATE_MODAL)" has_state "$box" _NET_WM_STATE_MODAL
    check "the box is the active window" \
        grep -q "$(printf '0x%x' "$box")" <<<"$(xprop -root _NET_ACTIVE_WINDOW)"

    local bl bt br bb wl wt wr wb
    read -r bl bt br bb < <(frame_edges "$box")
    read -r wl wt wr wb < <(frame_edges "$window")
    echo "box frame $bl,$bt-$br,$bb; window frame $wl,$wt-$wr,$wb"
    check "the box is centred across the window within 2 px" within $((bl + br)) $((wl + wr)) 4
    check "the box is centred down the window within 2 px" within $((bt + bb)) $((wt + wb)) 4

    # While the box is open, a click on "Generate Name" and keys typed at the
    # window must not reach it: either would arm the timer, whose tick would
    # try to open the names file again and raise a second box.
    local x y
    read -r x y < <(x_session_client_origin "$window")
    generate_x=$((x + 262)) generate_y=$((y + 481))
    click_at "$generate_x" "$generate_y"
    sleep 0.6
    check "a click on Generate Name while the box is open raises no second box" \
        test "$(count_boxes)" -eq 1
    check "the box stays open and active after that click" \
        grep -q "$(printf '0x%x' "$box")" <<<"$(xprop -root _NET_ACTIVE_WINDOW)"

    # From the first control, three Tabs reach "Generate Name" and Space
    # presses it. Qt hands the keys to the box, whose OK button takes the
    # Space and closes it; the window itself does nothing.
    xdotool key --window "$window" Tab Tab Tab space
    wait_for_boxes 0 || true
    sleep 0.6
    check "keys typed at the window while the box is open reach the box, not the window" \
        test "$(count_boxes)" -eq 0
    check "the program still runs" kill -0 "$program_pid"

    # The same input once the box is closed does reach the window: proof that
    # the checks above could see it.
    xdotool key --window "$window" Tab Tab Tab space
    check "with no box open, the same keys at the window do press Generate Name (a new box)" \
        wait_for_boxes 1
    xdotool key Return
    wait_for_boxes 0 || fail "Return did not close the box"
    click_at "$generate_x" "$generate_y"
    check "with no box open, the same click does press Generate Name (a new box)" \
        wait_for_boxes 1
}

# --- high DPI -----------------------------------------------------------------

check_high_dpi() {
    x_session_start_xvfb 2560x1600
    x_session_start_openbox
    start_program "$work/names" QT_SCALE_FACTOR=2
    window=$(wait_for_main_window)
    sleep 0.3
    check "at scale factor 2 the client area is 1054 x 1188 device pixels" \
        test "$(client_size "$window")" = 1054x1188
    # The program places its window in whole pixels of its own, two device
    # pixels each: a frame of 1056 device pixels on 2560 cannot sit exactly
    # in the middle.
    check_frame_centred_on_screen "$window" 2
    local shown
    shown=$(x_session_scale=2 x_session_generate_and_copy "$window")
    check "a name is generated and copied at scale factor 2" test "$shown" = "Maarten Visser"
}

case "$case_name" in
window) check_window ;;
error-box) check_error_box ;;
high-dpi) check_high_dpi ;;
*) fail "unknown case $case_name" ;;
esac
finish_checks "window manager case $case_name checked"
