#!/usr/bin/env bash
# Measures Quillbrook's start-up against an empty Qt window on a private Xvfb:
# wall time, CPU time and peak resident memory up to the window being mapped
# and up to it being painted, as medians over interleaved runs, with ratios.
#   bench/startup/run.sh BUILD_DIR [RUNS]       (RUNS defaults to 41)
# BUILD_DIR is a tree configured with -DQUILLBROOK_BENCH=ON. The program runs
# once on the shipped names file and once on one that holds every row sixteen
# times, to show that start-up does not read the names.
# A second reference, the empty window with one line of Tahoma text, shows
# what any text costs before the program's own work.
# QUILLBROOK_BENCH_BASELINE=PROGRAM adds another build of the program to the
# same interleaved rounds (say, one built from an earlier commit), started in
# the folder of the shipped names file.
# QUILLBROOK_BENCH_CALLGRIND=1 also counts instructions up to the painted
# window under callgrind (one run each; slow, but independent of load).
set -euo pipefail

build=$(realpath "$1")
runs=${2:-41}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# On an X server of its own, without the accessibility bus: the figures are
# those of a plain desktop.
if [ -z "${QUILLBROOK_PRIVATE_DESKTOP:-}" ]; then
    QUILLBROOK_PRIVATE_DESKTOP=1 exec /usr/bin/python3 "$here/../../tests/harness/desktop.py" \
        --no-accessibility -- bash "$0" "$@"
fi
probe="$build/bench/startup/startupProbe"
floor="$build/bench/startup/startupFloor"
text_floor="$build/bench/startup/startupTextFloor"
program="$build/quillbrook"
names="$build/DurizeDodur.sqlite"
for file in "$probe" "$floor" "$text_floor" "$program" "$names"; do
    [ -e "$file" ] || {
        echo "missing $file (configure with -DQUILLBROOK_BENCH=ON and build)" >&2
        exit 1
    }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -m 700 "$work/runtime" "$work/shipped" "$work/sixteen" "$work/floor" "$work/text" \
    "$work/baseline"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
cp "$names" "$work/shipped/DurizeDodur.sqlite"
cp "$names" "$work/baseline/DurizeDodur.sqlite"
cp "$names" "$work/sixteen/DurizeDodur.sqlite"
python3 - "$work/sixteen/DurizeDodur.sqlite" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("PRAGMA journal_mode = OFF")
db.execute("PRAGMA synchronous = OFF")
# Every row appears once (the table's key is the whole row), so each copy
# gets a suffix of its own to the surname.
for copy in range(1, 5):
    db.execute("INSERT INTO RNames (NAME_SET, GENDER, GivenName, MiddleInitial, Surname) "
               "SELECT NAME_SET, GENDER, GivenName, MiddleInitial, Surname || ' ' || ? "
               "FROM RNames", (copy,))
db.commit()
db.close()
EOF

# Each kind starts from its own folder; the order rotates every round so that
# no kind always follows the same one.
kinds=(floor text shipped sixteen)
declare -A command=([floor]="$floor" [text]="$text_floor" [shipped]="$program" [sixteen]="$program")
if [ -n "${QUILLBROOK_BENCH_BASELINE:-}" ]; then
    kinds+=(baseline)
    command[baseline]=$(realpath "$QUILLBROOK_BENCH_BASELINE")
fi
# One warm-up round, not counted, brings every file into the page cache.
for kind in "${kinds[@]}"; do
    (cd "$work/$kind" && "$probe" "${command[$kind]}") >/dev/null
done
for ((round = 0; round < runs; round++)); do
    for ((i = 0; i < ${#kinds[@]}; i++)); do
        kind=${kinds[(i + round) % ${#kinds[@]}]}
        (cd "$work/$kind" && "$probe" "${command[$kind]}") >>"$work/$kind.txt"
    done
done

if [ "${QUILLBROOK_BENCH_CALLGRIND:-0}" = 1 ]; then
    for kind in "${kinds[@]}"; do
        (cd "$work/$kind" &&
            "$probe" --term valgrind --tool=callgrind --callgrind-out-file="$work/$kind.callgrind" \
                "${command[$kind]}") >/dev/null
        callgrind_annotate "$work/$kind.callgrind" 2>/dev/null |
            sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d , >"$work/$kind.instructions"
    done
fi

python3 - "$work" "$runs" "${kinds[@]}" <<'EOF'
import os, statistics, sys
work, runs, present = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
columns = ["wall to mapped, ms", "wall to painted, ms", "CPU to mapped, ms",
           "CPU to painted, ms", "peak RSS mapped, MB", "peak RSS painted, MB"]
names = {"floor": "empty window", "text": "one line of text", "shipped": "quillbrook",
         "sixteen": "16x names", "baseline": "baseline"}
kinds = [k for k in names if k in present]
medians = {}
for kind in kinds:
    rows = [list(map(float, line.split())) for line in open(os.path.join(work, kind + ".txt"))]
    if len(rows) != runs or any(len(row) != 6 or min(row) <= 0 for row in rows):
        sys.exit(f"{kind}: expected {runs} rows of six positive figures, got {rows}")
    medians[kind] = [statistics.median(column) for column in zip(*rows)]
    for i in (4, 5):
        medians[kind][i] /= 1024
width = 18
def line(label, cells):
    print(f"{label:22}" + "".join(f"{cell:>{width}}" for cell in cells))
print(f"medians of {runs} interleaved runs under Xvfb")
line("", [names[k] for k in kinds])
for i, name in enumerate(columns):
    line(name, [f"{medians[k][i]:.2f}" for k in kinds])
programs = [k for k in kinds if k not in ("floor", "text")]
for reference in ("floor", "text"):
    print(f"ratios to the {names[reference]}")
    line("", [names[k] for k in programs])
    for i, name in enumerate(columns):
        line(name.split(",")[0], [f"{medians[k][i] / medians[reference][i]:.2f}" for k in programs])
counts = {}
for kind in kinds:
    path = os.path.join(work, kind + ".instructions")
    if os.path.exists(path) and open(path).read().strip():
        counts[kind] = int(open(path).read().split()[0])
if len(counts) == len(kinds):
    print("instructions to the painted window (callgrind, one run each)")
    line("", [names[k] for k in kinds])
    line("millions", [f"{counts[k] / 1e6:.1f}" for k in kinds])
    line("ratio to empty window", [f"{counts[k] / counts['floor']:.2f}" for k in kinds])
EOF
