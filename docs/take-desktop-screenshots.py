#!/usr/bin/python3
"""Takes pictures of the real window as a desktop shows it, framed by openbox
on a private X server: at the screen's own scale, and at QT_SCALE_FACTOR=2 on
a screen twice the size. Each shows the frame, with a name generated.

    docs/take-desktop-screenshots.py BUILD_DIR OUT_DIR

Needs xvfb, openbox and imagemagick.
"""

import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests"))

from harness import NativeProgram, Person, Session, WorkFolder, drive  # noqa: E402
from harness.names_file import SCHEMA  # noqa: E402

FIXTURE = SCHEMA + """
    INSERT INTO RNames VALUES ('Dutch', 'male', 'Maarten', 'J', 'Visser');"""

SHOTS = {
    "screenshot-openbox.png": ("1", "1024x768"),
    "screenshot-2x.png": ("2", "2560x1600"),
}


def shoot(build, out, file):
    """Shoots the program at its scale on its screen into FILE, frame and all."""
    scale, screen = SHOTS[file]
    with WorkFolder("desktop-screenshot-") as work, \
            Session(work / "desktop", screen=screen, window_manager=True) as session:
        names = work / "names"
        names.mkdir()
        subprocess.run([str(build / "tests/makeNamesFile"), str(names / "DurizeDodur.sqlite"),
                        FIXTURE], check=True)
        app = session.run(NativeProgram(build / "quillbrook",
                                        environment={"QT_SCALE_FACTOR": scale}), names)
        window = drive(app, Person(session.display))
        app.settle()
        window.generate()
        app.settle()
        # The picture shows the name selected, as a copy leaves it.
        if window.copy_name() != "Maarten Visser":
            sys.exit("the name was not generated and copied")
        # Away from the window, so that no control is drawn hovered.
        session.display.move_pointer(0, 0)
        time.sleep(0.3)
        x, y, width, height = app.geometry()
        left, right, top, bottom = session.display.numbers_property(app.main_window(),
                                                                    "_NET_FRAME_EXTENTS")
        # 64 colours keep the picture faithful (grey tones, the icon and the
        # link) at a fraction of the size.
        session.screenshot(out / file, (x - left, y - top, width + left + right,
                                        height + top + bottom), "-strip", "-colors", "64")


def main():
    if len(sys.argv) == 4:
        shoot(Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve(), sys.argv[3])
        return
    if len(sys.argv) != 3:
        sys.exit("usage: take-desktop-screenshots.py BUILD_DIR OUT_DIR")
    build, out = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    # Each desktop in a process of its own: a process keeps to the first
    # accessibility bus it reads.
    for file in SHOTS:
        subprocess.run([sys.executable, __file__, str(build), str(out), file], check=True)
        print(out / file)


if __name__ == "__main__":
    main()
