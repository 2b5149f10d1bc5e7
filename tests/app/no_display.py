#!/usr/bin/python3
"""Starts the program where there is no display to show its window on, and
checks that it says so in one line on standard error and ends with status 1,
not by Qt's abort (which dumps core).

    no_display.py PROGRAM
"""

import os
import resource
import subprocess
import sys
import tempfile
from pathlib import Path

PREFIX = "quillbrook: cannot show its window: "


def unused_display():
    number = 90
    while Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
        number += 1
    return f":{number}"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: no_display.py PROGRAM")
    program = str(Path(sys.argv[1]).resolve())
    base = {key: value for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    cases = [
        ("no display at all", {}, "could not connect to display"),
        ("a display nobody serves", {"DISPLAY": unused_display()}, "could not connect to display"),
        ("a platform that does not exist", {"QT_QPA_PLATFORM": "nosuch"},
         'Could not find the Qt platform plugin "nosuch"'),
    ]
    failures = 0
    for name, extra, reason in cases:
        with tempfile.TemporaryDirectory() as folder:
            # A core dump, if there were one, would land here.
            ran = subprocess.run([program], cwd=folder, env={**base, **extra},
                                 capture_output=True, text=True, timeout=30,
                                 preexec_fn=lambda: resource.setrlimit(
                                     resource.RLIMIT_CORE, (resource.RLIM_INFINITY,) * 2))
            left = os.listdir(folder)
        lines = ran.stderr.splitlines()
        problems = []
        if ran.returncode != 1:
            problems.append(f"status {ran.returncode}" +
                            (" (killed by a signal)" if ran.returncode < 0 else ""))
        if len(lines) != 1 or not lines[0].startswith(PREFIX) or reason not in lines[0]:
            problems.append(f"standard error was {ran.stderr!r}")
        if ran.stdout:
            problems.append(f"standard output was {ran.stdout!r}")
        if left:
            problems.append(f"it left {' '.join(left)}")
        if problems:
            failures += 1
            print(f"FAIL: {name}: " + "; ".join(problems))
        else:
            print(f"ok: {name}: {lines[0]}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
