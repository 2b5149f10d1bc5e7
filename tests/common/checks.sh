# Shell functions for test scripts that run many small checks and report each
# one. Source it, run `check WHAT COMMAND...` for each, then `finish_checks`.

check_failures=0

# Runs COMMAND and prints "ok: WHAT" or "FAIL: WHAT"; a failure is counted,
# not fatal, so that one run shows every check.
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what" >&2
        check_failures=$((check_failures + 1))
    fi
}

# Ends the script with a failure when any check failed, else prints SUMMARY.
finish_checks() {
    if [ "$check_failures" -ne 0 ]; then
        echo "$check_failures check(s) failed" >&2
        exit 1
    fi
    echo "$1"
}

# The value of KEY in the [Desktop Entry] group of the desktop file FILE.
desktop_entry_value() {
    sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$2"'=//p}' "$1"
}
