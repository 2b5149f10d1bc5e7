#!/usr/bin/env bash
# Starts the built program on its own X server in the folder of the shipped
# names file, as `./dev.sh run` does, and presses "Generate Name" with the
# mouse many times, copying the shown name now and then. Checks that every
# copied text is a name, that resident memory after the first hundred clicks
# stays where it was (not under AddressSanitizer, whose quarantine keeps freed
# memory resident), that closing the window ends the program cleanly (a
# sanitized build checks for leaks there) and that the names file is byte for
# byte what it was.
#   window_soak.sh PROGRAM DATABASE
# Clicks: $QUILLBROOK_SOAK_CLICKS (default 150); growth allowed:
# $QUILLBROOK_SOAK_MAX_GROWTH_KB (default 1024).
set -euo pipefail

program=$(realpath "$1")
database=$(realpath "$2")
clicks=${QUILLBROOK_SOAK_CLICKS:-150}
max_growth_kb=${QUILLBROOK_SOAK_MAX_GROWTH_KB:-1024}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
# shellcheck source=../common/x_session.sh
. "$here/../common/x_session.sh"

cleanup() {
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

[ "$clicks" -ge 100 ] || fail "at least 100 clicks are needed, $clicks asked for"
folder=$(dirname "$database")
cp "$database" "$work/before.sqlite"
ls -A "$folder" >"$work/folder-before"

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
x_session_start_xvfb

(cd "$folder" && exec "$program") >"$work/program.log" 2>&1 &
program_pid=$!
x_session_track "$program_pid"
window=$(x_session_window "$work/program.log")
sanitized=
grep -q __asan_init "$program" && sanitized=yes

resident_kb() {
    sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$program_pid/status"
}

# A copied name: given name and surname, one blank between them.
check_name() {
    [[ $1 =~ ^[^[:space:]]+( [^[:space:]]+)+$ ]] || fail "copied '$1', which is no name"
}

# The first copy also waits for the first tick, which opens the file.
shown=$(x_session_generate_and_copy "$window")
check_name "$shown"
declare -A seen=(["$shown"]=1)
done_clicks=1

eval "$(xdotool getwindowgeometry --shell "$window")"
# Clicks on "Generate Name" (24,464, 477 x 35) in batches of up to 50, each
# far enough apart for its generation to run; after each batch a copy.
click_until() {
    local target=$1 batch
    while [ "$done_clicks" -lt "$target" ]; do
        batch=$((target - done_clicks))
        [ "$batch" -gt 50 ] && batch=50
        # Then off the button: a --sync move to where the pointer already is
        # waits for a motion that never comes.
        xdotool mousemove --sync $((X + 262)) $((Y + 481)) click --repeat "$batch" --delay 25 1 \
            mousemove --sync $((X + 262)) $((Y + 440))
        done_clicks=$((done_clicks + batch))
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
        shown=$(x_session_generate_and_copy "$window")
        done_clicks=$((done_clicks + 1))
        check_name "$shown"
        seen["$shown"]=1
    done
}

click_until 100
sleep 0.5
rss_first=$(resident_kb)
series=$rss_first
for ((next = 200; next < clicks; next += 100)); do
    click_until "$next"
    series+=" $(resident_kb)"
done
click_until "$clicks"
sleep 0.5
rss_last=$(resident_kb)
series+=" $rss_last"
echo "VmRSS in kB after 100 clicks and every 100 after: $series"
echo "$done_clicks clicks, ${#seen[@]} different names copied;" \
    "VmRSS after 100: $rss_first kB, at the end: $rss_last kB ($((rss_last - rss_first)) kB)"
[ "${#seen[@]}" -ge 3 ] || fail "only ${#seen[@]} different names in $done_clicks clicks"
if [ -n "$sanitized" ]; then
    echo "resident memory not checked under AddressSanitizer"
elif [ $((rss_last - rss_first)) -gt "$max_growth_kb" ]; then
    fail "resident memory grew by $((rss_last - rss_first)) kB (at most $max_growth_kb allowed)"
fi

status=0
x_session_close_and_wait "$window" "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "closing the window ended the program with status $status: $(cat "$work/program.log")"
echo "closed the window; the program ended with status 0"

cmp "$work/before.sqlite" "$database" || fail "the names file changed"
ls -A "$folder" >"$work/folder-after"
diff "$work/folder-before" "$work/folder-after" >/dev/null ||
    fail "files appeared or vanished beside the names file: $(diff "$work/folder-before" "$work/folder-after")"
echo "the names file is unchanged ($(stat -c %s "$database") bytes compared)"
