#!/usr/bin/python3
"""Starts the built program on its own X server, in a working folder that
holds a small names file, checks the hints its window gives and where it
appears, presses "Generate Name", copies the shown name out of the name box
as a user would, then closes the window and expects the program to end
cleanly (a sanitized build checks for leaks there).

    end_to_end.py [--keyboard] PROGRAM MAKE_NAMES_FILE

With --keyboard the window is worked by keyboard alone, in its tab order, as
under Wine; otherwise with the pointer where the accessibility tree puts each
control.
"""

import argparse
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import (NativeProgram, Person, Session, WorkFolder, drive, fail,  # noqa: E402
                     is_centred)
from harness.names_file import SCHEMA  # noqa: E402

NAMES = ["Ann Lee", "Famke Jansen", "Carys Evans"]
FIXTURE = SCHEMA + """
    INSERT INTO RNames VALUES ('American', 'male', 'Ann', 'B', 'Lee');
    INSERT INTO RNames VALUES ('Dutch', 'male', 'Famke', 'J', 'Jansen');
    INSERT INTO RNames VALUES ('Welsh', 'male', 'Carys', 'M', 'Evans');"""

# ICCCM's WM_NORMAL_HINTS: the flags, then (after four obsolete fields) the
# minimum and the maximum size.
MIN_SIZE_GIVEN, MAX_SIZE_GIVEN = 1 << 4, 1 << 5
# Motif's window manager hints: flags, then the functions offered.
MOTIF_FUNCTIONS_GIVEN, MOTIF_MINIMIZE, MOTIF_MAXIMIZE = 1 << 0, 1 << 3, 1 << 4


def check_hints(display, window):
    hints = display.numbers_property(window, "WM_NORMAL_HINTS")
    if not hints or not hints[0] & MIN_SIZE_GIVEN or not hints[0] & MAX_SIZE_GIVEN:
        fail(f"WM_NORMAL_HINTS lack a minimum or a maximum size: {hints}")
    if hints[5:7] != [527, 594]:
        fail(f"minimum size {hints[5]} by {hints[6]}, not 527 by 594")
    if hints[7:9] != [527, 594]:
        fail(f"maximum size {hints[7]} by {hints[8]}, not 527 by 594")
    motif = display.numbers_property(window, "_MOTIF_WM_HINTS")
    if not motif or not motif[0] & MOTIF_FUNCTIONS_GIVEN:
        fail(f"no Motif functions: {motif}")
    if motif[1] & MOTIF_MAXIMIZE:
        fail(f"maximise is offered: {motif}")
    if not motif[1] & MOTIF_MINIMIZE:
        fail(f"minimise is not offered: {motif}")
    print("the window is 527 x 594 at least and at most, and offers minimise but not maximise")


def check_centred(display, window):
    # With no window manager there is no frame: the client area itself is
    # centred on the screen.
    x, y, width, height = display.geometry(window)
    screen_width, screen_height = display.screen_size()
    right, bottom = screen_width - x - width, screen_height - y - height
    print(f"margins with no window manager: left {x}, right {right}, top {y}, bottom {bottom}")
    if not is_centred(x, width, screen_width) or not is_centred(y, height, screen_height):
        fail(f"the window is not centred on the screen: client area at {x},{y}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keyboard", action="store_true")
    parser.add_argument("program")
    parser.add_argument("maker")
    options = parser.parse_args()

    with WorkFolder("end-to-end-") as work, Session(work / "desktop") as session:
        folder = work / "names"
        folder.mkdir()
        subprocess.run([options.maker, str(folder / "DurizeDodur.sqlite"), FIXTURE], check=True)
        # Started from the folder that holds the names file, not from its own.
        app = session.run(NativeProgram(Path(options.program).resolve()), folder)
        window = app.main_window()
        check_hints(session.display, window)
        check_centred(session.display, window)

        user = drive(app, Person(session.display), keyboard=options.keyboard)
        # The first tick, just after the window appears, only opens the file.
        app.settle()
        user.generate()
        app.settle()
        shown = user.copy_name()
        if not app.running():
            fail(f"the program ended: {app.log_text()}")
        if shown not in NAMES:
            fail(f"copied {shown!r}, which is none of the fixture's names")
        print(f"shown and copied: {shown}")

        # Closing the window ends the program normally; a sanitized build
        # checks for leaks on the way out and turns any into a failing status.
        status = app.close_and_wait()
        if status != 0:
            fail(f"closing the window ended the program with status {status}: {app.log_text()}")
        print("closed the window; the program ended with status 0")


if __name__ == "__main__":
    main()
