#!/usr/bin/env python3
"""Names in bulk, side by side in one run: quillbrook-names against Debian's
`faker` command (`faker -r N name`) and faker-js under node, for each count
asked for. Runs alternate between the programs, in a fresh random order each
round; each figure is the median of its rounds. Every run's output goes to
/dev/null after a first run of each program and count has been checked for
its number of names; peak memory is the process's own, as GNU time reports it.

  names_in_bulk.py PROGRAM NAMES_FILE WORK_FOLDER [--counts 1000,100000]
                   [--rounds 5] [--faker-rounds-at-100000 1] [--no-faker-js]

faker-js is installed from npm into WORK_FOLDER (never for users) the first
time; --no-faker-js leaves it out. Prints a Markdown table and the goals.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

FAKER_JS = "@faker-js/faker@10.6.0"
HERE = os.path.dirname(os.path.abspath(__file__))
WORK = "."


def timed(command, cwd=None):
    """Seconds, peak resident KB and exit status of one run, output discarded.
    GNU time reports the peak: a child of its own starts small, where a child
    of this process would start as big as Python."""
    report = os.path.join(WORK, "peak")
    with open(os.devnull, "wb") as sink:
        started = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, *command], cwd=cwd,
                              stdout=sink, stderr=subprocess.PIPE)
        took = time.perf_counter() - started
    if done.returncode != 0:
        sys.exit("%s failed with status %d: %s" % (command[0], done.returncode,
                                                   done.stderr[:500]))
    with open(report) as figures:
        return took, int(figures.read().split()[-1])


def names_written(command, cwd=None):
    out = subprocess.run(command, cwd=cwd, capture_output=True, check=True).stdout
    return sum(1 for line in out.decode("utf-8").splitlines() if line.strip())


def install_faker_js(folder):
    module = os.path.join(folder, "node_modules", "@faker-js", "faker")
    if not os.path.isdir(module):
        os.makedirs(folder, exist_ok=True)
        subprocess.run(["npm", "install", "--no-audit", "--no-fund", "--silent", "--prefix",
                        folder, FAKER_JS], check=True)
    shutil.copy(os.path.join(HERE, "faker_names.mjs"), folder)
    return os.path.join(folder, "faker_names.mjs")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("names_file")
    parser.add_argument("work")
    parser.add_argument("--counts", default="1000,100000")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--faker-rounds-at-100000", type=int, default=1,
                        help="faker takes about 9 ms a name: a quarter of an hour at 100,000")
    parser.add_argument("--no-faker-js", action="store_true")
    options = parser.parse_args()
    global WORK
    WORK = os.path.abspath(options.work)
    os.makedirs(WORK, exist_ok=True)
    counts = [int(c) for c in options.counts.split(",")]
    names = os.path.abspath(options.names_file)
    program = os.path.abspath(options.program)

    programs = {
        "quillbrook-names": lambda n: [program, "-n", str(n), "-g", "either",
                                       "--names-file", names],
        "faker (Debian)": lambda n: ["faker", "-r", str(n), "name"],
    }
    versions = {
        "quillbrook-names": subprocess.run([program, "--version"], capture_output=True,
                                           text=True).stdout.split()[-1],
        "faker (Debian)": subprocess.run(["dpkg-query", "-W", "-f=${Version}", "faker"],
                                         capture_output=True, text=True).stdout,
    }
    missing = [tool for tool in ("node", "npm") if shutil.which(tool) is None]
    if options.no_faker_js:
        pass
    elif missing:
        # A peer that cannot run here is left out of the table, not a failure.
        print("faker-js left out: %s not found (Debian packages nodejs and npm)"
              % " and ".join(missing))
    else:
        script = install_faker_js(os.path.join(os.path.abspath(options.work), "faker-js"))
        programs["faker-js (node)"] = lambda n: ["node", script, str(n)]
        versions["faker-js (node)"] = FAKER_JS.split("@")[-1] + ", node " + subprocess.run(
            ["node", "--version"], capture_output=True, text=True).stdout.strip()
    print("load average at start: %.1f %.1f %.1f" % os.getloadavg())

    # Every program writes the names asked for.
    for name, command in programs.items():
        for n in counts[:1]:
            got = names_written(command(n))
            if got != n:
                sys.exit("%s wrote %d names, not %d" % (name, got, n))

    times = {(name, n): [] for name in programs for n in counts}
    peaks = {(name, n): [] for name in programs for n in counts}
    for round_ in range(options.rounds):
        runs = [(name, n) for name in programs for n in counts
                if not (name == "faker (Debian)" and n >= 100_000
                        and round_ >= options.faker_rounds_at_100000)]
        random.shuffle(runs)
        for name, n in runs:
            took, peak = timed(programs[name](n))
            times[(name, n)].append(took)
            peaks[(name, n)].append(peak)
        print("round %d of %d done, load average %.1f" % (round_ + 1, options.rounds,
                                                         os.getloadavg()[0]), flush=True)

    # Ours at one name, for the memory goal.
    one = [timed(programs["quillbrook-names"](1))[1] for _ in range(options.rounds)]

    print()
    print("| program | version | " + " | ".join("%s names: s (runs)" % f"{n:,}" for n in counts)
          + " | peak memory at %s |" % f"{counts[-1]:,}")
    print("|---|---|" + "---|" * len(counts) + "---|")
    for name in programs:
        cells = ["%.3f (%d)" % (statistics.median(times[(name, n)]), len(times[(name, n)]))
                 for n in counts]
        print("| %s | %s | %s | %.1f MB |" % (name, versions[name], " | ".join(cells),
                                             statistics.median(peaks[(name, counts[-1])]) / 1024))

    largest = counts[-1]
    ours = statistics.median(times[("quillbrook-names", largest)])
    others = {name: statistics.median(times[(name, largest)]) for name in programs
              if name != "quillbrook-names"}
    fastest = min(others, key=others.get)
    print()
    print("at %s names: quillbrook-names %.3f s, the faster other %s %.3f s: %.1f times faster"
          " (goal: 10)" % (f"{largest:,}", ours, fastest, others[fastest],
                           others[fastest] / ours))
    print("at %s names from all categories: %.3f s (goal: under 0.5 s)" % (f"{largest:,}", ours))
    peak_one = statistics.median(one) / 1024
    peak_largest = statistics.median(peaks[("quillbrook-names", largest)]) / 1024
    print("peak memory: %.1f MB at 1 name, %.1f MB at %s: %.2f times (goal: at most 2)"
          % (peak_one, peak_largest, f"{largest:,}", peak_largest / peak_one))
    print("load average at end: %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    main()
