# Shell functions for the tests that start the real program on a
# private X server. Source it; the caller sets `work` (a temporary folder it
# removes) and calls x_session_stop from its EXIT trap.

x_session_pids=()

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on a display it picks itself once it accepts clients, so that
# tests running side by side never share one, and exports DISPLAY. The
# screen is 1024 x 768 unless a size such as 1600x1200 is given. Without
# -noreset the server resets whenever its last client leaves, and a program
# started during that reset (the next case of a test) cannot connect.
x_session_start_xvfb() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset \
        >"$work/xvfb.log" 2>&1 &
    x_session_pids+=($!)
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    export DISPLAY=":$(head -n1 "$work/display")"
}

# Starts openbox with Debian's own configuration (none of the user's) on the
# session's display and waits until it has taken over the screen: openbox
# runs its --startup command once it manages windows.
x_session_start_openbox() {
    mkdir -p "$work/openbox-home"
    rm -f "$work/openbox-ready"
    XDG_CONFIG_HOME="$work/openbox-home" XDG_CACHE_HOME="$work/openbox-home" \
        openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml \
        --startup "touch $work/openbox-ready" >"$work/openbox.log" 2>&1 &
    x_session_pids+=($!)
    for _ in $(seq 100); do
        [ -e "$work/openbox-ready" ] && return 0
        sleep 0.1
    done
    fail "openbox did not start: $(cat "$work/openbox.log")"
}

# Prints the root coordinates of the top-left pixel of WINDOW's client area
# as "X Y". (xdotool getwindowgeometry adds the frame's offset a second time
# under a window manager that reparents.)
x_session_client_origin() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        END {print x, y}'
}

# Remembers a process that x_session_stop is to end.
x_session_track() {
    x_session_pids+=("$1")
}

# Signals PID only while it is still a child of this shell. A child that
# ended by itself has been reaped, and on a busy machine its number soon
# belongs to another program: a server of a test running alongside, say.
x_session_kill_child() {
    local pid=$1 stat parent
    [ -n "$pid" ] || return 1
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    # The command name in brackets may hold blanks; the parent follows the state.
    read -r _ parent _ <<<"${stat##*) }"
    [ "$parent" = "$$" ] || [ "$parent" = "$BASHPID" ] || return 1
    kill "$pid" 2>/dev/null
}

# Ends the tracked processes, the last started first, each before the next,
# so that a wrapper such as dbus-run-session sees its child end and tidies up
# after it instead of being killed first.
x_session_stop() {
    local pid i
    for ((i = ${#x_session_pids[@]} - 1; i >= 0; i--)); do
        pid=${x_session_pids[i]}
        x_session_kill_child "$pid" || continue
        for _ in $(seq 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
    done
    x_session_pids=()
    wait 2>/dev/null || true
}

# Prints the id of the program's window once it is mapped.
x_session_window() {
    local log=$1
    timeout 20 xdotool search --sync --onlyvisible --name '^Quillbrook$' | head -n1 ||
        fail "no Quillbrook window appeared: $(cat "$log")"
}

# Presses "Generate Name" with the mouse, then selects and copies the name box
# as a user would, and prints what was copied. A click that lands before the
# first tick only opens the database, so it tries a few times. A program run
# at a scale factor of 2 is clicked with x_session_scale=2.
x_session_generate_and_copy() {
    local window=$1 shown= X Y scale=${x_session_scale:-1}
    read -r X Y < <(x_session_client_origin "$window")
    xdotool windowfocus --sync "$window"
    # Button "Generate Name" at 24,464 (477 x 35); name box at 152,514 (349 x 27).
    for _ in 1 2 3 4 5; do
        xdotool mousemove --sync $((X + 262 * scale)) $((Y + 481 * scale)) click 1
        sleep 0.3
        xdotool mousemove --sync $((X + 326 * scale)) $((Y + 527 * scale)) click 1
        xdotool key --clearmodifiers ctrl+a ctrl+c
        sleep 0.2
        shown=$(timeout 5 xclip -o -selection clipboard 2>/dev/null || true)
        [ -n "$shown" ] && break
    done
    printf '%s\n' "$shown"
}

# Closes the window as a window manager's close button would and waits up to
# 30 s for the program to end by itself; prints nothing and returns the
# program's exit status. A sanitized build checks for leaks at that exit.
x_session_close_and_wait() {
    local window=$1 pid=$2 here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    python3 "$here/close_window.py" "$window" || return 125
    for _ in $(seq 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && return 124
    # Forget it once it has ended: its number may soon belong to another
    # process, which x_session_stop must not kill.
    local kept=() tracked
    for tracked in "${x_session_pids[@]}"; do
        [ "$tracked" = "$pid" ] || kept+=("$tracked")
    done
    x_session_pids=("${kept[@]}")
    wait "$pid"
}
