#!/usr/bin/python3
"""Takes pictures of the real window on a private X server, for looking at the
layout: at start, with Specific Categories and some boxes checked after a
generation, and with the error box of a missing names file.

    docs/take-screenshots.py BUILD_DIR OUT_DIR

Needs xvfb and imagemagick (import and convert).
"""

import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))

from harness import NativeProgram, Person, Session, WorkFolder, drive  # noqa: E402
from harness.names_file import SCHEMA  # noqa: E402

FIXTURE = SCHEMA + """
    INSERT INTO RNames VALUES ('Dutch', 'male', 'Maarten', 'J', 'van der Berg');"""


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: take-screenshots.py BUILD_DIR OUT_DIR")
    build, out = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    with WorkFolder("screenshots-") as work, Session(work / "desktop") as session:
        names, empty = work / "names", work / "empty"
        names.mkdir()
        empty.mkdir()
        subprocess.run([str(build / "tests/makeNamesFile"), str(names / "DurizeDodur.sqlite"),
                        FIXTURE], check=True)
        program = NativeProgram(build / "quillbrook")

        app = session.run(program, names)
        app.main_window()
        app.settle()
        session.screenshot(out / "start.png", app.geometry())
        # Specific Categories, then Dutch, English, Italian and Welsh, then a name.
        window = drive(app, Person(session.display))
        window.choose_specific_categories()
        for category in ("Dutch", "English", "Italian", "Welsh"):
            window.toggle_category(category)
        window.generate()
        app.settle()
        session.screenshot(out / "specific.png", app.geometry())
        app.close_and_wait()

        app = session.run(program, empty, "program-empty")
        app.main_window()
        app.wait_for_boxes(1)
        app.settle()
        time.sleep(0.3)
        session.screenshot(out / "error.png", app.geometry())
        app.stop()


if __name__ == "__main__":
    main()
