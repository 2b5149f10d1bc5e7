#!/usr/bin/env bash
# Prints what each step of the program's start-up costs, as medians over runs
# of startupSteps on a private Xvfb: wall time, CPU time, peak-memory growth.
#   bench/startup/steps.sh BUILD_DIR [RUNS]       (RUNS defaults to 21)
set -euo pipefail

build=$(realpath "$1")
runs=${2:-21}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# On an X server of its own, without the accessibility bus: the figures are
# those of a plain desktop.
if [ -z "${QUILLBROOK_PRIVATE_DESKTOP:-}" ]; then
    QUILLBROOK_PRIVATE_DESKTOP=1 exec /usr/bin/python3 "$here/../../tests/harness/desktop.py" \
        --no-accessibility -- bash "$0" "$@"
fi
steps="$build/bench/startup/startupSteps"
[ -x "$steps" ] || {
    echo "missing $steps (configure with -DQUILLBROOK_BENCH=ON and build)" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -m 700 "$work/runtime" "$work/names"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
cp "$build/DurizeDodur.sqlite" "$work/names/"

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
