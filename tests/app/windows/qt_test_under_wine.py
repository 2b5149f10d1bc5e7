#!/usr/bin/python3
"""Runs a QtTest program built for Windows under Wine, on a private X server
and in a Wine prefix of its own (a copy of TEMPLATE_PREFIX), so that its
window is laid out and drawn through the Windows platform plugin with GDI's
font metrics, as on Windows; ends with the test program's status.

    qt_test_under_wine.py TEMPLATE_PREFIX PORTABLE_FOLDER EXTRA_DLL... -- PROGRAM [ARGUMENT...]

The program runs from a copy of the portable folder (Qt's DLLs and plugins,
MinGW's runtime), with the EXTRA_DLLs (Qt's Test library) beside it, as the
program itself is laid out. QT_SCALE_FACTOR passes through.
"""

import os
import shutil
import sys
from pathlib import Path

here = Path(__file__).resolve()
sys.path.insert(0, str(here.parents[2]))
sys.path.insert(0, str(here.parents[2] / "windows"))

from harness import Session, WorkFolder  # noqa: E402
from prefix import WinePrefix, WINE  # noqa: E402


def main():
    arguments = sys.argv[1:]
    if "--" not in arguments or arguments.index("--") < 2 or arguments[-1] == "--":
        sys.exit(__doc__)
    split = arguments.index("--")
    template, portable, *extra_dlls = arguments[:split]
    program, *program_arguments = arguments[split + 1:]
    with WorkFolder("qt-test-wine-") as work, \
            Session(work / "desktop", accessibility=False) as session:
        prefix = WinePrefix.copy_of(template, work / "prefix")
        folder = work / "program"
        shutil.copytree(portable, folder)
        for dll in [*extra_dlls, program]:
            shutil.copy(dll, folder)
        env = prefix.environment(session.environment())
        # The desktop leaves the caller's scale out, and Wine hands a Windows
        # program a QT_ variable only when it comes as WINEQT_.
        if "QT_SCALE_FACTOR" in os.environ:
            env["WINEQT_SCALE_FACTOR"] = os.environ["QT_SCALE_FACTOR"]
        test = session.processes.start(
            [WINE, str(folder / Path(program).name), *program_arguments], cwd=folder, env=env)
        status = session.processes.wait(test, None)
        prefix.end()
    sys.exit(status)


if __name__ == "__main__":
    main()
