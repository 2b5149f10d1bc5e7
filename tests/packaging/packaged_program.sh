#!/usr/bin/env bash
# Starts the packaged program the way its desktop entry says (its Exec, in
# its Path) on a private X server, as a user who may not write the installed
# names database, presses "Generate Name" and copies the shown name; then
# checks the name is one of the database's and that nothing was written.
#
# With root rights and CI=true or QUILLBROOK_SYSTEM_TESTS=1 the package is
# installed for real with apt-get and purged again afterwards; otherwise it is
# unpacked into a temporary root.
#   packaged_program.sh DEB
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
deb=$(realpath "$1")
work=$(mktemp -d)
# The program runs as another user, who must reach the unpacked files.
chmod 755 "$work"
installed_here=false
# shellcheck source=../common/x_session.sh
. "$here/../common/x_session.sh"
# shellcheck source=../common/checks.sh
. "$here/../common/checks.sh"

cleanup() {
    x_session_stop
    if $installed_here; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=120 quillbrook >"$work/purge.log" 2>&1 ||
            cat "$work/purge.log" >&2
    fi
    # Unpacked as a plain user, the data folder was made read-only below.
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

is_root=false
[ "$(id -u)" -eq 0 ] && is_root=true
system=false
if $is_root && { [ "${CI:-}" = true ] || [ "${QUILLBROOK_SYSTEM_TESTS:-}" = 1 ]; }; then
    system=true
    # A quillbrook that was there before is someone's own: leave it alone.
    if dpkg-query -W -f='${Status}' quillbrook 2>/dev/null | grep -q 'install ok installed'; then
        echo "quillbrook is installed already; unpacking into a temporary root instead"
        system=false
    fi
fi

if $system; then
    # apt-get's download user must be able to read the file.
    cp "$deb" "$work/" && chmod 644 "$work/$(basename "$deb")"
    installed_here=true
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=120 \
        "$work/$(basename "$deb")" >"$work/install.log" 2>&1 ||
        fail "apt-get install failed: $(cat "$work/install.log")"
    dpkg-query -W -f='${Status}' quillbrook | grep -q 'install ok installed' ||
        fail "apt-get did not install quillbrook"
    echo "installed $(basename "$deb") with apt-get"
    root=
    search_path=/usr/local/bin:/usr/bin:/bin
else
    dpkg-deb -x "$deb" "$work/root"
    echo "unpacked $(basename "$deb") into a temporary root"
    root="$work/root"
    search_path="$root/usr/bin:/usr/bin:/bin"
fi

entry="$root/usr/share/applications/org.example.Quillbrook.desktop"
[ -f "$entry" ] || fail "no desktop entry at $entry"
exec_line=$(desktop_entry_value "$entry" Exec)
path=$(desktop_entry_value "$entry" Path)
read -r -a command <<<"$exec_line"
program=$(PATH="$search_path" command -v "${command[0]}") ||
    fail "Exec=$exec_line is not on the PATH"
[ "$program" = "$root/usr/bin/quillbrook" ] || fail "Exec=$exec_line resolves to $program"
data="$root$path"
database="$data/DurizeDodur.sqlite"
[ -f "$database" ] || fail "the entry's Path $path holds no DurizeDodur.sqlite"

# The user who starts it from the menu. As root that is nobody, so that the
# root-owned database is really not writable for the program.
mkdir -m 700 "$work/home" "$work/runtime"
if $is_root; then
    chown nobody:nogroup "$work/home" "$work/runtime"
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    [ "$(stat -c %U:%a "$database")" = root:644 ] ||
        fail "the installed database is $(stat -c %U:%a "$database"), not root:644"
else
    chmod a-w "$database" "$data"
    as_user=()
fi
"${as_user[@]}" test ! -w "$database" || fail "the program's user may write $database"

snapshot() {
    sha256sum "$database"
    (cd "$data" && find . -printf '%p %s %m %T@\n' | sort)
    (cd "$work/home" && find . | sort)
}
snapshot >"$work/before"

x_session_start_xvfb
# A desktop session has a session bus; without one, libdbus would start a
# bus of its own for the program and leave its address in the home folder.
# The bus ends with the program, so the program is what gets stopped.
(cd "$data" && exec "${as_user[@]}" env -i DISPLAY="$DISPLAY" HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/runtime" PATH="$search_path" \
    dbus-run-session -- sh -c 'echo $$ >"$0/program.pid" && exec "$@"' "$work/runtime" \
    "${command[@]}") >"$work/program.log" 2>&1 &
x_session_track $!
for _ in $(seq 100); do
    [ -s "$work/runtime/program.pid" ] && break
    sleep 0.1
done
program_pid=$(cat "$work/runtime/program.pid" 2>/dev/null) ||
    fail "the program did not start: $(cat "$work/program.log")"
x_session_track "$program_pid"

window=$(x_session_window "$work/program.log")
shown=$(x_session_generate_and_copy "$window")
kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/program.log")"
[ -n "$shown" ] || fail "no name was shown: $(cat "$work/program.log")"

# The window starts on "First Name and Last Name", "Male" and All Categories.
matches=$(/usr/bin/python3 - "$database" "$shown" <<'PY'
import sqlite3, sys
connection = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro&immutable=1", uri=True)
print(connection.execute(
    "SELECT COUNT(*) FROM RNames WHERE GENDER = 'male' AND GivenName || ' ' || Surname = ?",
    (sys.argv[2],)).fetchone()[0])
PY
)
[ "$matches" -gt 0 ] || fail "'$shown' is no male name of the shipped database"
echo "shown and copied: $shown"

snapshot >"$work/while-running"
x_session_stop
snapshot >"$work/after"
diff "$work/before" "$work/while-running" >&2 ||
    fail "something was written while the program ran"
diff "$work/before" "$work/after" >&2 || fail "something was written by the time it ended"
echo "nothing was written: the database and its folder are unchanged, the home folder is empty"
grep -v '^$' "$work/program.log" >&2 || true
