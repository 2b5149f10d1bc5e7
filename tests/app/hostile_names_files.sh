#!/usr/bin/env bash
# Starts the real program on names files made to hurt it, one case at a time,
# each in a fresh working directory on a private X server, and uses it as a
# person would: reads the error box by copying it with Ctrl+C, presses
# "Generate Name", copies the name box, and closes the window. For every case
# it checks what was shown at start and after two clicks, that the window
# closed normally and the program ended with status 0, and that the folder
# holds exactly the bytes it held before (or what the engine's own recovery
# leaves, where the case says so). It prints one table row per case.
#   hostile_names_files.sh PROGRAM MAKE_NAMES_FILE CLOSE_WINDOW GROUP
# GROUP is one of: files tables values heavy changes.
set -uo pipefail

program=$(realpath "$1")
maker=$(realpath "$2")
closer=$(realpath "$3")
group=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
# Cases that run as another user must reach their folders.
chmod 755 "$work"
# shellcheck source=../common/x_session.sh
. "$here/../common/x_session.sh"

program_pid=
marker_pid=
holder_pid=
failures=0
rows=()

stop_own() {
    local pid
    for pid in "$program_pid" "$marker_pid" "$holder_pid"; do
        x_session_kill_child "$pid"
    done
    program_pid='' marker_pid='' holder_pid=''
}

cleanup() {
    stop_own
    x_session_stop
    chmod -R u+rwX "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
x_session_start_xvfb

schema="CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, MiddleInitial TEXT,
                             Surname TEXT);"
one_row="INSERT INTO RNames VALUES ('American', 'male', 'Ann', 'B', 'Lee');"
# Enough rows to span many pages, so that damage in the middle is read.
many_rows="INSERT INTO RNames SELECT 'Dutch', 'male', 'Given' || n, 'B', 'Sur' || n
           FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 20000)
                 SELECT n FROM r);"
names=DurizeDodur.sqlite

# ---- what the user sees -------------------------------------------------

# Moves the pointer to X Y and clicks there. The move waits until the
# pointer arrived, which never happens when it is there already.
click_at() {
    local x y
    eval "$(xdotool getmouselocation --shell | grep -E '^[XY]=' | tr XY xy)"
    [ "$x,$y" = "$1,$2" ] || xdotool mousemove --sync "$1" "$2"
    xdotool click 1
}

visible_windows() {
    xdotool search --onlyvisible --name '^Quillbrook$' 2>/dev/null || true
}

# Prints the main window's id once it is mapped: the one of the window's size.
find_main_window() {
    local w
    for _ in $(seq 200); do
        for w in $(visible_windows); do
            if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 527x594'; then
                echo "$w"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# Prints the id of an open error box, if any: any other window of that title.
error_box() {
    local w
    for w in $(visible_windows); do
        [ "$w" != "$main" ] && echo "$w" && return 0
    done
    return 1
}

# Puts a marker on the clipboard, owned by a helper that ends as soon as
# anything else copies, so that a copy that did nothing reads as empty.
mark_clipboard() {
    x_session_kill_child "$marker_pid"
    printf '%s' '(nothing copied)' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    marker_pid=$!
    sleep 0.1
}

read_clipboard() {
    local text
    sleep 0.2
    text=$(timeout 10 xclip -o -selection clipboard 2>/dev/null; echo x)
    text=${text%x}
    [ "$text" = '(nothing copied)' ] && text=
    printf '%s' "$text"
}

# Copies the open box's text with Ctrl+C, then presses its OK button.
read_and_close_box() {
    local box=$1 text
    mark_clipboard
    xdotool windowfocus --sync "$box" 2>/dev/null
    xdotool key --clearmodifiers ctrl+c
    text=$(read_clipboard)
    xdotool key --clearmodifiers Return
    for _ in $(seq 50); do
        error_box >/dev/null || break
        sleep 0.1
    done
    printf '%s' "$text"
}

copy_name() {
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$main")"
    mark_clipboard
    xdotool windowfocus --sync "$main" 2>/dev/null
    # The name box at 152,514 (349 x 27).
    click_at $((X + 326)) $((Y + 527))
    xdotool key --clearmodifiers ctrl+a ctrl+c
    read_clipboard
}

click_generate() {
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool windowfocus --sync "$main" 2>/dev/null
    # "Generate Name" at 24,464 (477 x 35).
    click_at $((X + 262)) $((Y + 481))
}

# Picks item N of "Specify given names:" from its drop-down list.
choose_shape() {
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool windowfocus --sync "$main" 2>/dev/null
    click_at $((X + 340)) $((Y + 34))
    sleep 0.3
    xdotool key Home
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
    sleep 0.2
}

# The program's CPU time so far, in clock ticks, and whether it is running.
cpu_ticks() {
    awk '{print $14 + $15, ($3 == "R" || $3 == "D")}' "/proc/$program_pid/stat" 2>/dev/null
}

# Waits, at most SECONDS, until the program has been idle for 0.3 s: no CPU
# time spent and not running. A statement keeps it busy throughout.
wait_idle() {
    local limit=$(($(date +%s%N) + $1 * 1000000000)) last='' now quiet=0
    while [ "$(date +%s%N)" -lt "$limit" ]; do
        now=$(cpu_ticks)
        if [ "$now" = "${last%% *} 0" ] && [ "${now#* }" = 0 ]; then
            quiet=$((quiet + 1))
            [ "$quiet" -ge 3 ] && return 0
        else
            quiet=0
        fi
        last=$now
        sleep 0.1
    done
    return 1
}

# Waits up to SECONDS for the program to settle and prints what it shows in
# the form EXPECTED is given in: "box:TEXT" for an error box (read by
# copying it, then closed), "name:TEXT" for the name box, or "nothing".
observe() {
    local expected=$1 seconds=$2 started box
    started=$(date +%s%N)
    wait_idle "$seconds"
    took_ms=$((($(date +%s%N) - started) / 1000000))
    for _ in 1 2 3; do
        if box=$(error_box); then
            seen="box:$(read_and_close_box "$box")"
            return
        fi
        sleep 0.1
    done
    case $expected in
    name:*) seen="name:$(copy_name)" ;;
    *) seen=nothing ;;
    esac
}

# ---- the folder ---------------------------------------------------------

# Lists every entry of DIR with its type and, for regular files, a digest of
# its bytes (a FIFO or a device is never read).
snapshot() {
    (cd "$1" && find . -mindepth 1 -printf '%p %y\n' | sort | while read -r path type; do
        if [ "$type" = f ]; then
            echo "$path f $(sha256sum <"$path" | cut -c1-16)"
        else
            echo "$path $type"
        fi
    done)
}

short() {
    local text=$1
    text=${text//$'\n'/ }
    if [ ${#text} -gt 70 ]; then
        text="${text:0:60}… (${#1} characters)"
    fi
    printf '%s' "${text//|/\\|}"
}

# ---- one case -------------------------------------------------------------

# run_case NAME START CLICK1 CLICK2 [shape=N] [as=nobody] [wait=SECONDS]
#          [between=FUNCTION] [after=FUNCTION]
# make_NAME DIR ASIDE fills the working directory DIR (ASIDE is a folder of
# its own for anything else). between runs between the two clicks; after
# checks the folder instead of comparing it with its state before the start.
run_case() {
    local name=$1 expect_start=$2 expect_first=$3 expect_second=$4
    shift 4
    local shape='' as='' wait=10 between='' after='' option
    for option in "$@"; do
        case $option in
        shape=*) shape=${option#shape=} ;;
        as=*) as=${option#as=} ;;
        wait=*) wait=${option#wait=} ;;
        between=*) between=${option#between=} ;;
        after=*) after=${option#after=} ;;
        esac
    done
    if [ "$as" = nobody ] && [ "$(id -u)" -ne 0 ]; then
        echo "SKIP: $name: needs root to run the program as nobody"
        rows+=("| $name | skipped: needs root to run as \`nobody\` | | | |")
        return
    fi

    local dir="$work/$name/dir" aside="$work/$name/aside" problems=()
    mkdir -p "$dir" "$aside"
    chmod 755 "$work/$name" "$dir"
    "make_$name" "$dir" "$aside" || {
        echo "FAIL: $name: the fixture could not be made" >&2
        failures=$((failures + 1))
        return
    }
    local before
    before=$(snapshot "$dir")

    local runtime="$XDG_RUNTIME_DIR" run=(exec "$program")
    if [ "$as" = nobody ]; then
        runtime="$work/$name/runtime"
        mkdir -m 700 "$runtime"
        chown nobody "$runtime"
        run=(exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$program")
    fi
    (cd "$dir" && XDG_RUNTIME_DIR="$runtime" "${run[@]}") >"$aside/program.log" 2>&1 &
    program_pid=$!

    if ! main=$(find_main_window); then
        echo "FAIL: $name: no window appeared: $(cat "$aside/program.log")" >&2
        failures=$((failures + 1))
        stop_own
        return
    fi

    local seen took_ms start first second first_ms second_ms
    observe "$expect_start" 5
    start=$seen
    [ "$start" = "$expect_start" ] || problems+=("at start: saw '$(short "$start")'")
    [ -n "$shape" ] && choose_shape "$shape"

    click_generate
    observe "$expect_first" "$wait"
    first=$seen first_ms=$took_ms
    [ "$first" = "$expect_first" ] || problems+=("1st click: saw '$(short "$first")'")

    [ -n "$between" ] && "$between" "$dir" "$aside"
    click_generate
    observe "$expect_second" "$wait"
    second=$seen second_ms=$took_ms
    [ "$second" = "$expect_second" ] || problems+=("2nd click: saw '$(short "$second")'")

    local peak_kb
    peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$program_pid/status" 2>/dev/null)

    # The window still answers: closing it ends the program, with status 0.
    "$closer" "$main"
    local status=
    for _ in $(seq 100); do
        kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program_pid" 2>/dev/null; then
        problems+=("the program did not end when its window was closed")
        x_session_kill_child "$program_pid"
    fi
    wait "$program_pid"
    status=$?
    program_pid=
    [ "$status" -eq 0 ] || problems+=("the program ended with status $status")
    [ -n "$holder_pid" ] && wait "$holder_pid" 2>/dev/null
    holder_pid=
    x_session_kill_child "$marker_pid"
    marker_pid=

    if [ -n "$after" ]; then
        local verdict
        verdict=$("$after" "$dir" "$aside") || problems+=("folder: $verdict")
    elif [ "$(snapshot "$dir")" != "$before" ]; then
        problems+=("the folder changed: $(diff <(echo "$before") <(snapshot "$dir") | tr '\n' ' ')")
    fi

    if [ ${#problems[@]} -eq 0 ]; then
        echo "ok: $name"
    else
        echo "FAIL: $name: expected '$(short "$expect_start")', '$(short "$expect_first")'," \
            "'$(short "$expect_second")'" >&2
        printf '  %s\n' "${problems[@]}" >&2
        failures=$((failures + 1))
    fi
    rows+=("| $name | $(short "${start#box:}") | $(short "$first") (${first_ms} ms) | $(short "$second") (${second_ms} ms) | $((peak_kb / 1024)) MB |")
}

# ---- the cases ----------------------------------------------------------

open_failed="box:unable to open database file."
ann=name:"Ann Lee"

make_missing() { :; }
make_empty() { : >"$1/$names"; }
make_text() { printf 'GivenName,Surname\nAnn,Lee\n' >"$1/$names"; }
make_directory() { mkdir "$1/$names"; }
make_fifo() { mkfifo "$1/$names"; }
make_device() { ln -s /dev/zero "$1/$names"; }
make_many() { "$maker" "$1/$names" "$schema $many_rows"; }
make_truncated() {
    make_many "$2" && head -c 65536 "$2/$names" >"$1/$names"
}
make_corrupted() {
    make_many "$1" &&
        head -c 4096 /dev/zero | tr '\0' '\377' |
        dd of="$1/$names" bs=4096 seek=64 conv=notrunc status=none
}
# The page count in the header (bytes 28 to 31) at its largest.
make_page_count() {
    "$maker" "$1/$names" "$schema $one_row" &&
        printf '\377\377\377\377' | dd of="$1/$names" bs=1 seek=28 conv=notrunc status=none
}
# The page size (bytes 16 and 17) not a power of two.
make_page_size() {
    "$maker" "$1/$names" "$schema $one_row" &&
        printf '\377\377' | dd of="$1/$names" bs=1 seek=16 conv=notrunc status=none
}
make_unreadable() { "$maker" "$1/$names" "$schema $one_row" && chmod 000 "$1/$names"; }
make_read_only() { "$maker" "$1/$names" "$schema $one_row" && chmod 444 "$1/$names"; }

make_no_table() { "$maker" "$1/$names" "CREATE TABLE Names (GivenName TEXT);"; }
make_view() {
    "$maker" "$1/$names" "CREATE TABLE People (s, g, f, m, l);
        INSERT INTO People VALUES ('American', 'male', 'Ann', 'B', 'Lee');
        CREATE VIEW RNames AS SELECT s AS NAME_SET, g AS GENDER, f AS GivenName,
                                     m AS MiddleInitial, l AS Surname FROM People;"
}
make_endless_view() {
    "$maker" "$1/$names" "CREATE VIEW RNames AS
        WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)
        SELECT 'American' AS NAME_SET, 'male' AS GENDER, 'Ann' AS GivenName,
               'B' AS MiddleInitial, 'Lee' || n AS Surname FROM r;"
}
make_unknown_function() {
    "$maker" "$1/$names" "CREATE TABLE People (f); INSERT INTO People VALUES ('Ann');
        CREATE VIEW RNames AS SELECT 'American' AS NAME_SET, 'male' AS GENDER,
            shout(f) AS GivenName, '' AS MiddleInitial, '' AS Surname FROM People;"
}
make_fts5() {
    "$maker" "$1/$names" "CREATE VIRTUAL TABLE RNames USING fts5(NAME_SET, GENDER, GivenName,
                                                            MiddleInitial, Surname);
        $one_row"
}
without() {
    "$maker" "$1/$names" "CREATE TABLE RNames ($2); INSERT INTO RNames ($2) SELECT $3;"
}
make_no_given_name() { without "$1" "NAME_SET, GENDER, MiddleInitial, Surname" "'x', 'male', 'B', 'Lee'"; }
make_no_surname() { without "$1" "NAME_SET, GENDER, GivenName, MiddleInitial" "'x', 'male', 'Ann', 'B'"; }
make_no_names() { without "$1" "NAME_SET, GENDER, MiddleInitial" "'x', 'male', 'B'"; }
make_no_middle_initial() { without "$1" "NAME_SET, GENDER, GivenName, Surname" "'x', 'male', 'Ann', 'Lee'"; }
make_no_gender() { without "$1" "NAME_SET, GivenName, MiddleInitial, Surname" "'x', 'Ann', 'B', 'Lee'"; }
make_no_name_set() { without "$1" "GENDER, GivenName, MiddleInitial, Surname" "'male', 'Ann', 'B', 'Lee'"; }

make_numbers_and_blob() {
    "$maker" "$1/$names" "$schema INSERT INTO RNames VALUES ('Welsh', 'male', 42, 2.5, X'4A6F');"
}
make_nulls() { "$maker" "$1/$names" "$schema INSERT INTO RNames VALUES (NULL, 'male', NULL, NULL, NULL);"; }
make_bad_utf8() {
    "$maker" "$1/$names" "$schema INSERT INTO RNames VALUES ('Welsh', 'male',
        CAST(X'41C328FF' AS TEXT), 'B', CAST(X'4C65E2' AS TEXT));"
}
# Mark-up in the names, and an image that would read from a FIFO if the
# text were ever taken for rich text.
make_markup_names() {
    mkfifo "$1/pipe"
    "$maker" "$1/$names" "$schema INSERT INTO RNames VALUES ('Welsh', 'male',
        '<b>Ann</b>', '<a href=\"file:///etc/passwd\">B</a>', '<img src=\"pipe\">');"
}
markup_table='<img src="pipe"><a href="file:///etc/passwd">RNames</a>'
make_markup_message() {
    mkfifo "$1/pipe"
    "$maker" "$1/$names" "CREATE TABLE '$markup_table' (x);
        CREATE VIEW RNames AS SELECT * FROM '$markup_table';
        DROP TABLE '$markup_table';"
}
make_ten_megabytes() {
    "$maker" "$1/$names" "$schema INSERT INTO RNames VALUES ('Welsh', 'male',
        printf('%.*c', 10000000, 'a'), 'B', 'Lee');"
}
make_generated_column() {
    "$maker" "$1/$names" "CREATE TABLE RNames (NAME_SET, GENDER, MiddleInitial, Surname,
            GivenName GENERATED ALWAYS AS (hex(zeroblob(200000000))) VIRTUAL);
        INSERT INTO RNames VALUES ('Welsh', 'male', 'B', 'Lee');"
}
long_name=$(head -c 900000 /dev/zero | tr '\0' 'n')
make_long_message() {
    "$maker" "$1/$names" - <<<"CREATE TABLE $long_name (x);
        CREATE VIEW RNames AS SELECT * FROM $long_name; DROP TABLE $long_name;"
}

make_five_million() {
    "$maker" "$1/$names" "$schema INSERT INTO RNames SELECT 'Dutch', 'male', 'Ann', 'B', 'Lee'
        FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 5000000)
              SELECT n FROM r);"
}

make_locked() {
    "$maker" "$1/$names" "$schema $one_row" || return 1
    "$maker" --hold=4 "$1/$names" "BEGIN EXCLUSIVE;" >"$2/holder.out" &
    holder_pid=$!
    for _ in $(seq 50); do
        grep -q held "$2/holder.out" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}
wait_for_holder() {
    wait "$holder_pid"
    holder_pid=
}
make_replaced() {
    "$maker" "$1/$names" "$schema $one_row" &&
        "$maker" "$2/other.sqlite" "$schema
            INSERT INTO RNames VALUES ('American', 'male', 'Bea', 'C', 'Moss');" &&
        cp "$2/other.sqlite" "$2/other.reference"
}
# The next click asks for the given name only: the old file, still open,
# answers "Ann"; the new one would answer "Bea".
replace_file() {
    mv "$2/other.sqlite" "$1/$names"
    choose_shape 0
}
replaced_folder() {
    [ "$(ls -A "$1")" = "$names" ] || { echo "holds $(ls -A "$1")"; return 1; }
    cmp -s "$1/$names" "$2/other.reference" || { echo "the new file changed"; return 1; }
}
make_deleted() { "$maker" "$1/$names" "$schema $one_row"; }
delete_file() {
    rm "$1/$names"
    choose_shape 0
}
empty_folder() { [ -z "$(ls -A "$1")" ] || { echo "holds $(ls -A "$1")"; return 1; }; }
# Committed in WAL mode by a process that then died: the names are in the
# -wal file only, beside a database file that holds no table yet.
make_wal() {
    "$maker" --abandon "$1/$names" "PRAGMA journal_mode=WAL; $schema $one_row" >/dev/null &&
        [ -s "$1/$names-wal" ]
}
# In WAL mode but closed cleanly: nothing beside it.
make_wal_mode() {
    "$maker" "$1/$names" "PRAGMA journal_mode=WAL; $schema $one_row" >/dev/null &&
        [ ! -e "$1/$names-wal" ]
}
wal_folder() {
    [ "$(ls -A "$1")" = "$names" ] || { echo "holds $(ls -A "$1" | tr '\n' ' ')"; return 1; }
}
# A transaction that had written into the database file when its process
# died: a hot journal beside it holds the pages as they were committed.
make_hot_journal() {
    "$maker" "$1/$names" "$schema $one_row
        INSERT INTO RNames SELECT 'Welsh', 'female', 'Padding', 'P', hex(randomblob(100))
        FROM (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 2000)
              SELECT n FROM r);" &&
        cp "$1/$names" "$2/committed.reference" &&
        "$maker" --abandon "$1/$names" "PRAGMA cache_size=2; BEGIN;
            UPDATE RNames SET GivenName = 'Uncommitted', Surname = hex(randomblob(100));" &&
        [ -s "$1/$names-journal" ] && ! cmp -s "$1/$names" "$2/committed.reference"
}
rolled_back_folder() {
    [ "$(ls -A "$1")" = "$names" ] || { echo "holds $(ls -A "$1" | tr '\n' ' ')"; return 1; }
    cmp -s "$1/$names" "$2/committed.reference" ||
        { echo "not the last committed state"; return 1; }
}

case $group in
files)
    run_case missing "$open_failed" "$open_failed" "$open_failed" after=empty_folder
    run_case empty nothing "box:no such table: RNames." "box:no such table: RNames."
    run_case text nothing "box:file is not a database." "box:file is not a database."
    run_case directory "$open_failed" "$open_failed" "$open_failed"
    run_case fifo "$open_failed" "$open_failed" "$open_failed"
    run_case device "$open_failed" "$open_failed" "$open_failed"
    run_case truncated nothing "box:database disk image is malformed." \
        "box:database disk image is malformed."
    run_case corrupted nothing "box:database disk image is malformed." \
        "box:database disk image is malformed."
    run_case page_count nothing "box:database disk image is malformed." \
        "box:database disk image is malformed."
    run_case page_size nothing "box:file is not a database." "box:file is not a database."
    run_case unreadable "$open_failed" "$open_failed" "$open_failed" as=nobody
    run_case read_only nothing "$ann" "$ann" as=nobody
    ;;
tables)
    run_case no_table nothing "box:no such table: RNames." "box:no such table: RNames."
    run_case view nothing "$ann" "$ann"
    run_case unknown_function nothing "box:no such function: shout." \
        "box:no such function: shout."
    run_case fts5 nothing "$ann" "$ann"
    run_case no_given_name nothing "box:Field 'GivenName' not found." \
        "box:Field 'GivenName' not found." shape=0
    run_case no_surname nothing "box:Field 'Surname' not found." \
        "box:Field 'Surname' not found." shape=1
    run_case no_names nothing "box:Field 'GivenName' not found." \
        "box:Field 'GivenName' not found."
    run_case no_middle_initial nothing "box:Field 'MiddleInitial' not found." \
        "box:Field 'MiddleInitial' not found." shape=3
    run_case no_gender nothing "box:no such column: GENDER." "box:no such column: GENDER."
    run_case no_name_set nothing "$ann" "$ann"
    ;;
values)
    run_case numbers_and_blob nothing "name:42 2.5 Jo" "name:42 2.5 Jo" shape=3
    run_case nulls nothing "name:  " "name:  " shape=3
    run_case bad_utf8 nothing "name:A�(� Le�" "name:A�(� Le�"
    run_case markup_names nothing 'name:<b>Ann</b> <a href="file:///etc/passwd">B</a> <img src="pipe">' \
        'name:<b>Ann</b> <a href="file:///etc/passwd">B</a> <img src="pipe">' shape=3
    run_case markup_message nothing "box:no such table: main.$markup_table." \
        "box:no such table: main.$markup_table."
    run_case ten_megabytes nothing "box:string or blob too big." "box:string or blob too big."
    run_case generated_column nothing "box:string or blob too big." \
        "box:string or blob too big."
    run_case long_message nothing "box:no such table: main.$long_name." \
        "box:no such table: main.$long_name."
    ;;
heavy)
    run_case endless_view nothing "box:interrupted." "box:interrupted." wait=20
    run_case five_million nothing "$ann" "$ann" wait=15
    ;;
changes)
    run_case locked nothing "box:database is locked." "$ann" between=wait_for_holder
    run_case replaced nothing "$ann" name:Ann between=replace_file after=replaced_folder
    run_case deleted nothing "$ann" name:Ann between=delete_file after=empty_folder
    run_case wal_mode nothing "$ann" "$ann"
    run_case wal nothing "$ann" "$ann" after=wal_folder
    run_case hot_journal nothing "$ann" "$ann" after=rolled_back_folder
    ;;
*)
    echo "unknown group: $group" >&2
    exit 2
    ;;
esac

echo
echo "| case | at start | 1st click | 2nd click | peak memory |"
echo "|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed" >&2; exit 1; }
