#!/usr/bin/python3
"""Starts the program where there is no display to show its window on, and
checks that it says so in one line on standard error and ends with status 1,
not by Qt's abort (which dumps core).

    no_display.py PROGRAM
"""

import os
import resource
import socket
import subprocess
import sys
import tempfile
from pathlib import Path

PREFIX = "quillbrook: cannot show its window: "


class UnservedDisplay:
    """A display number that no X server can answer while this is held: its
    lock file in /tmp is ours, as a server's would be, so that no server
    starts on it meanwhile, and its abstract socket, the one a client tries
    first, is bound here without listening, so that a connection to it is
    refused. A number whose abstract socket is taken is passed over: another
    job's X server in the same network namespace but with a /tmp of its own
    listens there with no file here to show it."""

    def __enter__(self):
        number = 90
        while True:
            lock = Path(f"/tmp/.X{number}-lock")
            if not Path(f"/tmp/.X11-unix/X{number}").exists():
                try:
                    descriptor = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
                except FileExistsError:
                    descriptor = None
                if descriptor is not None:
                    os.write(descriptor, b"%10d\n" % os.getpid())
                    os.close(descriptor)
                    self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    try:
                        self.socket.bind(f"\0/tmp/.X11-unix/X{number}")
                        self.lock = lock
                        return f":{number}"
                    except OSError:
                        self.socket.close()
                        lock.unlink()
            number += 1

    def __exit__(self, *exception):
        self.socket.close()
        self.lock.unlink()


def run_case(program, environment, folder):
    # A core dump, if there were one, would land in FOLDER.
    return subprocess.run([program], cwd=folder, env=environment, capture_output=True, text=True,
                          timeout=30, preexec_fn=lambda: resource.setrlimit(
                              resource.RLIMIT_CORE, (resource.RLIM_INFINITY,) * 2))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: no_display.py PROGRAM")
    program = str(Path(sys.argv[1]).resolve())
    base = {key: value for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    cases = [
        ("no display at all", None, "could not connect to display"),
        ("a display nobody serves", UnservedDisplay, "could not connect to display"),
        ("a platform that does not exist", {"QT_QPA_PLATFORM": "nosuch"},
         'Could not find the Qt platform plugin "nosuch"'),
    ]
    failures = 0
    for name, extra, reason in cases:
        with tempfile.TemporaryDirectory() as folder:
            if extra is UnservedDisplay:
                with UnservedDisplay() as display:
                    ran = run_case(program, {**base, "DISPLAY": display}, folder)
            else:
                ran = run_case(program, {**base, **(extra or {})}, folder)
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
