#!/usr/bin/env python3
"""Runs the Windows quillbrook-names.exe under Wine on a terminal, where Wine
gives it a console, and checks that the console shows every name and message
whole, as the Linux program writes them: a console shows bytes one by one as
characters of its code page (437 here), so letters beyond ASCII reach it only
through WriteConsoleW.

  console_under_wine.py PROGRAM_EXE NAMES_FILE LINUX_PROGRAM -- EMULATOR...

(with tests/ on PYTHONPATH, for the harness's terminal).
"""

import os
import re
import subprocess
import sys

from harness.terminal import STREAMS, run_on_terminal

program, names, linux = sys.argv[1:4]
emulator = sys.argv[sys.argv.index("--") + 1:]
failures = 0

# Wine's console hides and shows the cursor around what it draws, and may
# draw blanks as a move to the right after clearing the rest of the line.
CURSOR = re.compile(rb"\x1b\[\?25[lh]")
BLANKS = re.compile(rb"\x1b\[K(?:\x1b\[(\d*)C)?")


def check(what, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else ": " + detail))
    failures += 0 if ok else 1


def blanks(match):
    # "\x1b[K" alone clears what is not there yet; "\x1b[C" moves one place.
    return b"" if match.group(1) is None else b" " * int(match.group(1) or 1)


def on_console(args):
    """The status and the lines the terminal showed, without the cursor's
    codes and the carriage returns."""
    status, seen = run_on_terminal([*emulator, program, *args], STREAMS, timeout=300)
    shown = BLANKS.sub(blanks, CURSOR.sub(b"", seen))
    return status, shown.replace(b"\r", b"")


def native(args):
    done = subprocess.run([linux, *args], capture_output=True, timeout=300)
    return done.returncode, done.stdout, done.stderr


for path in (names, linux):
    if not os.path.exists(path):
        print("SKIP: no %s: build the Linux program first" % path)
        sys.exit(77)

names_arg = "Z:" + os.path.abspath(names).replace("/", "\\")
cases = [
    # what, arguments, which stream of the Linux program the console shows
    ("Icelandic and Vietnamese names", ["-n", "40", "--seed", "1", "-c", "Icelandic", "-c",
                                        "Vietnamese", "-g", "either"], 1),
    # More than one 64 KiB block, the last name of each whole.
    ("5,000 names with middle initials, in several blocks",
     ["-n", "5000", "--seed", "2", "-g", "either", "--shape", "initial", "-c", "Icelandic",
      "-c", "Czech", "-c", "Vietnamese"], 1),
    ("CSV", ["-n", "30", "--seed", "3", "--format", "csv", "-c", "Hungarian"], 1),
    ("a usage error quoting a letter beyond ASCII", ["-c", "Klingoñ"], 2),
    ("an unknown letter beyond ASCII", ["-é"], 2),
]
for what, args, stream in cases:
    status, shown = on_console(args + ["--names-file", names_arg])
    wanted = native(args + ["--names-file", names])
    check("the console shows what Linux writes: " + what,
          (status, shown) == (wanted[0], wanted[stream].replace(b"\r", b"")),
          "status %d, shown %r, Linux %r" % (status, shown[:300], wanted[stream][:300]))

sys.exit(1 if failures else 0)
