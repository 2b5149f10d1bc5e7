#!/usr/bin/env python3
"""Runs the Windows quillbrook-names.exe under Wine and checks that it writes
what the Linux build writes, byte for byte: the pinned output of one seed on
the golden names file, and, when the Linux program is there, the output of
a table of seeds, formats and choices on the shipped names file, and the same
errors with the same statuses.

  same_output_under_wine.py PROGRAM_EXE NAMES_FILE GOLDEN_NAMES_FILE PINNED LINUX_PROGRAM \
      -- EMULATOR...
"""

import os
import subprocess
import sys
import tempfile

program, names, golden, pinned, linux = sys.argv[1:6]
emulator = sys.argv[sys.argv.index("--") + 1:]
failures = 0


def check(what, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAIL: ") + what + ("" if ok else ": " + detail))
    failures += 0 if ok else 1


def windows(args, cwd=None, timeout=300):
    # Wine takes the Linux path on drive Z:.
    done = subprocess.run([*emulator, program, *args], cwd=cwd, capture_output=True,
                          timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def native(args, cwd=None):
    done = subprocess.run([linux, *args], cwd=cwd, capture_output=True, timeout=300)
    return done.returncode, done.stdout, done.stderr


for path in (names, golden):
    if not os.path.exists(path):
        print("SKIP: no names file at %s: build the Linux program and its tests first" % path)
        sys.exit(77)


def on_drive_z(path):
    # Wine takes the Linux path on drive Z:.
    return "Z:" + os.path.abspath(path).replace("/", "\\")


names_arg = on_drive_z(names)
status, out, err = windows(["--seed", "20261220", "-n", "60", "-g", "either", "--shape",
                            "initial", "--format", "csv", "--names-file", on_drive_z(golden)])
check("the pinned seed gives the pinned output under Wine",
      (status, err) == (0, b"") and out == open(pinned, "rb").read(),
      "status %d, %r" % (status, (out + err)[:300]))

cases = [
    ["-n", "2000", "--seed", "1"],
    ["-n", "2000", "--seed", "18446744073709551615", "-g", "either", "--format", "json"],
    ["-n", "500", "--seed", "77", "-c", "Czech", "-c", "English", "-g", "female", "--format",
     "tsv", "--shape", "initial"],
    ["-n", "949", "--seed", "3", "-c", "japanese", "-g", "female", "--unique", "--format", "jsonl"],
    ["-n", "300", "--seed", "5", "--shape", "surname", "-c", "Icelandic", "-c", "Vietnamese"],
    ["-n", "1000000", "--unique"],
    ["--list-categories"],
    ["--version"],
    ["--help"],
    ["-n", "0"],
    ["-c", "Klingon"],
    ["--frobnicate"],
    # The command line by getopt_long's conventions, on the arguments wmain
    # has turned from UTF-16 into UTF-8.
    ["--cat=icelandic", "--co", "30", "--se=4", "-gfemale", "--"],
    ["-hn", "5"],
    ["--c", "5"],
    ["--", "-n", "3"],
    ["--unique=yes"],
    ["-é"],
    ["-c", "Þýska"],
    ["-n"],
    # The mark only when asked, on both.
    ["-n", "50", "--seed", "6", "--format", "csv", "--bom", "-c", "Icelandic"],
    ["-n", "50", "--seed", "6", "--format", "tsv", "--bom", "-c", "Vietnamese"],
    ["--bom", "--format", "json"],
]
if os.path.exists(linux):
    for args in cases:
        name = " ".join(args)
        got = windows(args + ["--names-file", names_arg])
        wanted = native(args + ["--names-file", names])
        check("the same status, output and message as on Linux: " + name, got == wanted,
              "Windows %r, Linux %r" % ((got[0], got[1][:200], got[2][:200]),
                                         (wanted[0], wanted[1][:200], wanted[2][:200])))
    with tempfile.TemporaryDirectory() as empty:
        got = windows([], cwd=empty)
        check("a missing names file: the engine's message and status 1",
              got == (1, b"", b"quillbrook-names: unable to open database file.\n"), repr(got))
        check("and nothing was created", os.listdir(empty) == [], repr(os.listdir(empty)))
else:
    print("SKIP: no Linux program at %s to compare with" % linux)

# What is no file on a disk is refused before anything reads it: NUL opened
# as a disk I/O error, and COM1 held the program for good.
with tempfile.TemporaryDirectory() as work:
    for name in ("NUL", "CON", "COM1", "Z:" + work.replace("/", "\\")):
        try:
            got = windows(["--names-file", name], timeout=60)
        except subprocess.TimeoutExpired:
            got = "still running after 60 s"
        check("refused at once as no file on a disk: " + name,
              got == (1, b"", b"quillbrook-names: unable to open database file.\n"), repr(got))

# A reader that goes away early ends the program quietly, as on Linux.
reader = subprocess.Popen([*emulator, program, "-n", "10000000", "--names-file", names_arg],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
first = reader.stdout.readline()
reader.stdout.close()
err = reader.stderr.read()
reader.stderr.close()
status = reader.wait(timeout=300)
check("a closed pipe ends the program quietly with status 0",
      first.endswith(b"\n") and (status, err) == (0, b""), "status %d, %r" % (status, err[:300]))

sys.exit(1 if failures else 0)
