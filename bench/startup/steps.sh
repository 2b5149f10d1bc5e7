#!/usr/bin/env bash
# Prints what each step of the program's start-up costs, as medians over runs
# of startupSteps on a private Xvfb: wall time, CPU time, peak-memory growth.
#   bench/startup/steps.sh BUILD_DIR [RUNS]       (RUNS defaults to 21)
set -euo pipefail

build=$(realpath "$1")
runs=${2:-21}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
steps="$build/bench/startup/startupSteps"
[ -x "$steps" ] || {
    echo "missing $steps (configure with -DQUILLBROOK_BENCH=ON and build)" >&2
    exit 1
}

work=$(mktemp -d)
# shellcheck source=../../tests/common/x_session.sh
. "$here/../../tests/common/x_session.sh"
cleanup() {
    x_session_stop
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime" "$work/names"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
cp "$build/DurizeDodur.sqlite" "$work/names/"
x_session_start_xvfb

(cd "$work/names" && "$steps") >/dev/null
for ((run = 0; run < runs; run++)); do
    (cd "$work/names" && "$steps") >>"$work/steps.txt"
done

python3 - "$work/steps.txt" "$runs" <<'PY'
import statistics, sys
figures = {}
for line in open(sys.argv[1]):
    step, *values = line.rstrip("\n").split("\t")
    figures.setdefault(step, []).append([float(v) if v != "-" else 0.0 for v in values])
print(f"medians of {sys.argv[2]} runs under Xvfb")
print(f"{'step':40}{'wall ms':>10}{'CPU ms':>10}{'peak +kB':>10}")
for step, rows in figures.items():
    wall, cpu, peak = (statistics.median(column) for column in zip(*rows))
    print(f"{step:40}{wall:10.2f}{cpu:10.2f}{peak:10.0f}")
PY
