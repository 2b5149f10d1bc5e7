#!/usr/bin/python3
"""Takes a picture of the Windows build's window as Windows draws it: the
portable folder's quillbrook.exe under Wine, on a Wine desktop (where Wine
draws the title bar and the frame itself, from the window's style), with Specific Categories, four boxes checked and a name generated,
all by keyboard.

    docs/take-windows-screenshot.py WINDOWS_BUILD_DIR OUT_FILE

WINDOWS_BUILD_DIR is the build of `./dev.sh windows` (build/windows). Needs
xvfb and imagemagick (import and convert).
"""

import sys
import time
from pathlib import Path

here = Path(__file__).resolve()
sys.path.insert(0, str(here.parents[1] / "tests"))
sys.path.insert(0, str(here.parents[1] / "tests" / "windows"))

from harness import Person, Session, WorkFolder, wait_until  # noqa: E402
from harness.window import CATEGORIES_IN_TAB_ORDER  # noqa: E402
from prefix import WINE, WinePrefix  # noqa: E402

DESKTOP = (800, 720)
MARGIN = 10
CHECKED = ("Dutch", "English", "Italian", "Welsh")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, out = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    portable = build / "Quillbrook-1.0.0-win64"
    probe = build / "bin" / "WindowProbe.exe"
    with WorkFolder("windows-screenshot-") as work, \
            Session(work / "desktop", screen="{}x{}".format(*DESKTOP),
                    accessibility=False) as session:
        prefix = WinePrefix.copy_of(build / "wineprefix", work / "prefix")
        env = prefix.environment(session.environment())
        # Every program of the prefix on one Wine desktop, the probe too.
        prefix.run("reg", "add", "HKCU\\Software\\Wine\\Explorer", "/v", "Desktop",
                   "/d", "Default", "/f", env=env)
        prefix.run("reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v", "Default",
                   "/d", "{}x{}".format(*DESKTOP), "/f", env=env)
        session.processes.start([WINE, str(portable / "quillbrook.exe")], cwd=portable, env=env,
                                log=work / "wine.log")

        def frame():
            done = prefix._run([str(probe), "Quillbrook"], env)
            fields = dict(item.split("=", 1) for item in done[1].split() if "=" in item)
            return fields.get("frame")

        where = wait_until(frame, 60)
        if not where:
            sys.exit("the window did not appear")
        x, y, width, height = (int(n) for n in where.split(","))
        display = session.display
        desktop = [w for w in display.all_windows() if display.is_viewable(w)
                   and display.geometry(w)[2:] == DESKTOP]
        if not desktop:
            sys.exit("no Wine desktop window")
        person = Person(display)
        display.focus(desktop[0])
        time.sleep(1)
        # In the tab order: the two lists, the checked radio button (Down
        # checks Specific Categories), the panel, then the boxes.
        person.press("Tab", "Tab", "Down")
        time.sleep(0.5)
        at = -2  # on the radio button, two stops before the first box
        for category in CHECKED:
            index = CATEGORIES_IN_TAB_ORDER.index(category)
            person.press(*["Tab"] * (index - at), "space")
            at = index
        # On to Generate Name, just after the last box.
        person.press(*["Tab"] * (len(CATEGORIES_IN_TAB_ORDER) - at), "space")
        time.sleep(2)
        session.screenshot(out, (max(0, x - MARGIN), max(0, y - MARGIN),
                                 width + 2 * MARGIN, height + 2 * MARGIN))
        prefix.end()


if __name__ == "__main__":
    main()
