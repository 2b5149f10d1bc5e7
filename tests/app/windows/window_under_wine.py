#!/usr/bin/python3
"""The Windows program's real window under Wine, used as a person would: each
case starts quillbrook.exe from (a copy of) the portable folder in a working
folder of its own, on a private desktop (Xvfb with openbox: without a window
manager Wine waits two seconds for each window it takes down), works the
window by keyboard in its fixed tab order (Windows' accessibility does not reach AT-SPI), closes it as a
window manager's close button does and expects status 0 and the working
folder's bytes unchanged.

    window_under_wine.py CASE PORTABLE_FOLDER TEMPLATE_PREFIX WINDOW_PROBE FAKE_ENGINE ICONS \
        FAKE_PLUGINS HUNG_PROBE

Cases:
  window     the window maps with the caption "Quillbrook", a client area of
             527 x 594 that cannot be resized, a title bar with the system
             menu and minimise but no maximise (the style Windows holds, read
             back by WINDOW_PROBE, and the hints Wine gives X), and the
             program's icon, pixel for pixel, at 16 and 32 pixels; prints the
             time from start to the mapped window;
  names      Generate Name shows a male name of any category; with Female and
             only Japanese checked, every name is a Japanese woman's; with
             Specific Categories and no box checked, a press changes nothing;
  engine     with no sqlite3.dll beside the program the window shows
             "sqlite3.dll not found." (copied with Ctrl+C), even with a
             working sqlite3.dll in the working folder, which is never loaded;
             with an impostor sqlite3.dll (FAKE_ENGINE) in the working folder
             and the real one beside the program, names come as usual;
  plugins    Qt plugins of every kind the program loads (FAKE_PLUGINS/<kind>/,
             each writing a file beside itself once it is loaded) in a folder
             laid out as Qt's prefix above the program's folder, in the
             working folder on a relative QT_PLUGIN_PATH or
             QT_QPA_PLATFORM_PLUGIN_PATH, and on an absolute QT_PLUGIN_PATH
             outside the program's folder: the window shows a name each time
             and none of them is loaded.
  busy       on a names file whose view never ends, a press runs its statement
             to the 10 s bound, and meanwhile Windows never calls the window
             hung (IsHungAppWindow, asked over and over by HUNG_PROBE for
             9 s of it, where Windows' rule is 5 s without a message); then
             "interrupted." as before, and the close ends the program.
"""

import shutil
import sqlite3
import statistics
import sys
import time
from pathlib import Path

here = Path(__file__).resolve()
sys.path.insert(0, str(here.parents[2]))
sys.path.insert(0, str(here.parents[2] / "windows"))

from harness import (Checks, Person, Session, WineProgram, WorkFolder, differences,  # noqa: E402
                     drive, fail, snapshot, wait_until)
from prefix import DLL_OVERRIDES, WinePrefix  # noqa: E402

NAMES = "DurizeDodur.sqlite"
TITLE = "Quillbrook"
# ICCCM's WM_NORMAL_HINTS flags: a minimum and a maximum size given.
MIN_SIZE_GIVEN, MAX_SIZE_GIVEN = 1 << 4, 1 << 5
# Motif's window manager hints: the functions offered.
MOTIF_RESIZE, MOTIF_MAXIMIZE, MOTIF_MINIMIZE = 1 << 1, 1 << 4, 1 << 3


class Run:
    """One case's desktop, prefix and folders."""

    def __init__(self, work, session, portable, template):
        self.work = work
        self.session = session
        self.portable = Path(portable)
        self.prefix = WinePrefix.copy_of(template, work / "prefix")
        self.person = Person(session.display)
        self.started = 0

    def folder(self, name, names_file=True):
        """A working folder, holding a copy of the shipped names file."""
        folder = self.work / name
        folder.mkdir()
        if names_file:
            shutil.copyfile(self.portable / NAMES, folder / NAMES)
        return folder

    def start(self, folder, program_folder=None, name="program"):
        program = Path(program_folder or self.portable) / "quillbrook.exe"
        launcher = WineProgram(str(program), self.prefix.path,
                               environment={"WINEDLLOVERRIDES": DLL_OVERRIDES})
        self.started = time.monotonic()
        app = self.session.run(launcher, folder, name)
        app.main_window(timeout=60)
        mapped = time.monotonic() - self.started
        app.settle(30)
        return app, drive(app, self.person), mapped

    def finish(self, checks, app, folder, before):
        status = app.close_and_wait(30)
        checks.check("closing the window ends the program with status 0", status == 0,
                     f"status {status}")
        changed = differences(before, snapshot(folder))
        checks.check("the working folder holds the bytes it held before", not changed,
                     "; ".join(changed))


def shown(app, window):
    """What the window shows once idle: ("box", text) or ("name", text)."""
    app.settle(30)
    box = window.open_box()
    if box is not None:
        return "box", window.read_and_close_box(box)
    return "name", window.copy_name()


def shown_anew(app, window, previous, timeout=10):
    """What the window shows once it differs from PREVIOUS. Wine answers a
    ping while the press's timer has yet to tick, so a reading right after a
    press can still be the name before it; a name drawn twice in a row by
    chance ends the wait at TIMEOUT."""
    deadline = time.monotonic() + timeout
    while True:
        now = shown(app, window)
        if now != previous or time.monotonic() > deadline:
            return now
        time.sleep(0.2)


def names_of(names_file, gender, category=None):
    """Every "given surname" the names file holds for GENDER (and CATEGORY)."""
    with sqlite3.connect(f"file:{names_file}?mode=ro", uri=True) as db:
        query = "SELECT GivenName || ' ' || Surname FROM RNames WHERE GENDER = ?"
        arguments = [gender]
        if category:
            query += " AND NAME_SET = ?"
            arguments.append(category)
        return {row[0] for row in db.execute(query, arguments)}


def case_window(run, checks, probe, icons, **_):
    folder = run.folder("window")
    before = snapshot(folder)
    times = []
    for attempt in range(3):
        app, _, mapped = run.start(folder, name=f"program-{attempt}")
        times.append(mapped)
        if attempt < 2:
            checks.check(f"start {attempt + 1} ends with status 0", app.close_and_wait(30) == 0)
    print(f"start to mapped window: {', '.join(f'{t:.2f}' for t in times)} s, "
          f"median {statistics.median(times):.2f} s", flush=True)
    display = run.session.display
    main = app.main_window()

    caption = (display.text_property(main, "_NET_WM_NAME")
               or display.text_property(main, "WM_NAME"))
    checks.check(f"the caption is {TITLE!r}", caption == TITLE, caption)
    _, _, width, height = app.geometry()
    checks.check("X shows a client area of 527 x 594", (width, height) == (527, 594),
                 f"{width} x {height}")
    read = run.prefix.output(probe, TITLE, env=run.session.environment())
    fields = dict(item.split("=", 1) for item in read.split() if "=" in item)
    print(f"Windows holds: {' '.join(f'{k}={v}' for k, v in fields.items())}", flush=True)
    checks.check("Windows holds the caption and a client area of 527 x 594",
                 fields.get("caption") == TITLE and fields.get("client") == "527x594", fields)
    checks.check("the style has a title bar, the system menu and minimise",
                 all(fields.get(k) == "1" for k in ("title_bar", "system_menu", "minimise")),
                 fields)
    checks.check("the style has no maximise and no sizing border",
                 fields.get("maximise") == "0" and fields.get("sizing_border") == "0", fields)

    hints = display.numbers_property(main, "WM_NORMAL_HINTS") or []
    checks.check("Wine gives X a minimum and a maximum size of 527 x 594",
                 len(hints) > 8 and hints[0] & MIN_SIZE_GIVEN and hints[0] & MAX_SIZE_GIVEN
                 and hints[5:9] == [527, 594, 527, 594], hints)
    motif = display.numbers_property(main, "_MOTIF_WM_HINTS") or [0, 0]
    checks.check("Wine offers X minimise, but neither maximise nor resizing",
                 motif[1] & MOTIF_MINIMIZE and not motif[1] & (MOTIF_MAXIMIZE | MOTIF_RESIZE),
                 motif)

    # The icon Wine gives X for the caption: ARGB in the low 32 bits of each
    # number, alpha premultiplied.
    icon = display.numbers_property(main, "_NET_WM_ICON") or []
    images, at = {}, 0
    while at + 2 <= len(icon):
        size = icon[at] * icon[at + 1]
        images[icon[at]] = icon[at + 2:at + 2 + size]
        at += 2 + size
    for size in (16, 32):
        expected = (Path(icons) / f"quillbrook-{size}.rgba").read_bytes()
        pixels = images.get(size)
        worst = None
        if pixels is not None and len(pixels) * 4 == len(expected):
            worst = max(abs(channel - expected[4 * index + offset])
                        for index, pixel in enumerate(pixels)
                        for offset, channel in enumerate(
                            ((pixel >> 16) & 255, (pixel >> 8) & 255, pixel & 255,
                             (pixel >> 24) & 255)))
        # Premultiplying and back again rounds a channel by a step or so.
        checks.check(f"the caption's {size} x {size} icon is the program's",
                     worst is not None and worst <= 2,
                     f"sizes {sorted(images)}, largest channel difference {worst}")
    run.finish(checks, app, folder, before)


def case_names(run, checks, **_):
    folder = run.folder("names")
    before = snapshot(folder)
    app, window, _ = run.start(folder)
    male = names_of(folder / NAMES, "male")
    window.generate()
    kind, name = shown_anew(app, window, ("name", ""))
    checks.check("Generate Name shows a male name", kind == "name" and name in male,
                 f"{kind} {name!r}")

    window.choose_gender(1)
    window.choose_specific_categories(True)
    window.toggle_category("Japanese")
    japanese_women = names_of(folder / NAMES, "female", "Japanese")
    seen = []
    for _ in range(3):
        window.generate()
        seen.append(shown_anew(app, window, seen[-1] if seen else (kind, name)))
    checks.check("with Female and Japanese every name is a Japanese woman's",
                 all(kind == "name" and name in japanese_women for kind, name in seen), seen)

    # The name above is the last one drawn, read after it changed; a press
    # that drew one more would show it well within this wait.
    window.toggle_category("Japanese")
    window.generate()
    app.settle(30)
    time.sleep(1)
    after = shown(app, window)
    checks.check("with no box checked a press changes nothing", after == seen[-1],
                 f"{after} after {seen[-1]}")
    run.finish(checks, app, folder, before)


def case_engine(run, checks, fake, **_):
    # The program in a folder without the engine; a working engine (the one
    # that lay beside it) in the working folder, where it must not be taken.
    without = run.work / "program-without-engine"
    shutil.copytree(run.portable, without)
    (without / "sqlite3.dll").unlink()
    folder = run.folder("engine-in-working-folder")
    shutil.copyfile(run.portable / "sqlite3.dll", folder / "sqlite3.dll")
    before = snapshot(folder)
    app, window, _ = run.start(folder, without, "without-engine")
    at_start = shown(app, window)
    checks.check('no sqlite3.dll beside the program shows "sqlite3.dll not found."',
                 at_start == ("box", "sqlite3.dll not found."), at_start)
    window.generate()
    again = shown(app, window)
    checks.check("a press tries again and shows the same", again == at_start, again)
    run.finish(checks, app, folder, before)

    # An impostor in the working folder; the real engine beside the program.
    folder = run.folder("impostor-in-working-folder")
    shutil.copyfile(fake, folder / "sqlite3.dll")
    before = snapshot(folder)
    app, window, _ = run.start(folder, name="impostor")
    window.generate()
    kind, name = shown(app, window)
    checks.check("an impostor sqlite3.dll in the working folder is not loaded",
                 kind == "name" and name in names_of(folder / NAMES, "male"), f"{kind} {name!r}")
    run.finish(checks, app, folder, before)


def place_plugins(fakes, folder, flat=False):
    """Every fake plugin into FOLDER/<kind>/, as Qt's plugin folders hold
    them, or all into FOLDER if FLAT, as a platform plugin folder does."""
    for plugin in Path(fakes).glob("*/*.dll"):
        target = folder if flat else folder / plugin.parent.name
        target.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(plugin, target / plugin.name)


def unpacked_under_a_prefix(run, base, fakes):
    # The zip unpacked into a folder that looks like Qt's installation: an
    # import library, even an empty one, and a plugins folder. Started as
    # from Explorer, in the program's folder.
    program = base / "Downloads" / "Quillbrook-1.0.0-win64"
    shutil.copytree(run.portable, program)
    (base / "Downloads" / "lib").mkdir()
    (base / "Downloads" / "lib" / "libQt6Core.a").touch()
    place_plugins(fakes, base / "Downloads" / "plugins")
    return program, program, {}


def working_folder_on_plugin_path(run, base, fakes):
    # Wine hands a Windows program a QT_ variable only as WINEQT_.
    folder = run.folder(base.relative_to(run.work) / "names")
    place_plugins(fakes, folder)
    place_plugins(fakes, folder / "plugins")
    return None, folder, {"WINEQT_PLUGIN_PATH": ".;plugins"}


def working_folder_on_platform_plugin_path(run, base, fakes):
    folder = run.folder(base.relative_to(run.work) / "names")
    place_plugins(fakes, folder / "qpa", flat=True)
    return None, folder, {"WINEQT_QPA_PLATFORM_PLUGIN_PATH": "qpa"}


def absolute_plugin_path_elsewhere(run, base, fakes):
    elsewhere = base / "elsewhere"
    place_plugins(fakes, elsewhere)
    folder = run.folder(base.relative_to(run.work) / "names")
    return None, folder, {"WINEQT_PLUGIN_PATH": run.prefix.windows_path(elsewhere)}


# Where plugins the program must never load lie: what the row says, the
# folder it works in, and the layout (program folder or None for the
# portable one, working folder, environment).
PLUGIN_PLACES = [
    ("unpacked into a folder holding lib\\libQt6Core.a and plugins\\", "prefix_above",
     unpacked_under_a_prefix),
    ("QT_PLUGIN_PATH=.;plugins, the plugins in the working folder", "relative_path",
     working_folder_on_plugin_path),
    ("QT_QPA_PLATFORM_PLUGIN_PATH=qpa in the working folder", "platform_path",
     working_folder_on_platform_plugin_path),
    ("an absolute QT_PLUGIN_PATH outside the program's folder", "absolute_path",
     absolute_plugin_path_elsewhere),
]


def case_plugins(run, checks, fakes, **_):
    for what, slug, lay_out in PLUGIN_PLACES:
        base = run.work / slug
        base.mkdir()
        program, folder, environment = lay_out(run, base, fakes)
        before = snapshot(folder)
        app = run.session.run(
            WineProgram(str(Path(program or run.portable) / "quillbrook.exe"), run.prefix.path,
                        environment={"WINEDLLOVERRIDES": DLL_OVERRIDES, **environment}),
            folder, slug)
        # A plugin that took the platform's place keeps the window from
        # coming, or takes it down: then which plugin it was is the verdict.
        try:
            app.main_window(timeout=60)
            window = drive(app, run.person)
            window.generate()
            kind, name = shown_anew(app, window, ("name", ""))
            checks.check(f"{what}: Generate Name shows a male name",
                         kind == "name" and name in names_of(folder / NAMES, "male"),
                         f"{kind} {name!r}")
            run.finish(checks, app, folder, before)
        except RuntimeError as failure:
            checks.check(f"{what}: the window shows a name and closes", False, str(failure))
            app.stop()
        loaded = sorted(str(marker.relative_to(base)) for marker in base.rglob("*.loaded"))
        checks.check(f"{what}: no plugin of those is loaded", not loaded, ", ".join(loaded))


def make_endless_view(names_file):
    with sqlite3.connect(names_file) as db:
        db.executescript("""CREATE VIEW RNames AS
            WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)
            SELECT 'American' AS NAME_SET, 'male' AS GENDER, 'Ann' AS GivenName,
                   'B' AS MiddleInitial, 'Lee' || n AS Surname FROM r;""")
    db.close()


def case_busy(run, checks, hung_probe, **_):
    folder = run.folder("busy", names_file=False)
    make_endless_view(folder / NAMES)
    before = snapshot(folder)
    app, window, _ = run.start(folder)
    window.generate()
    pressed = time.monotonic()
    checks.check("the press starts the statement", wait_until(app.busy, 5))
    # Wine takes a second or so to start the probe, and the statement stops
    # 10 s after the press.
    code, read = run.prefix.status_and_output(hung_probe, TITLE, "9",
                                              env=run.session.environment())
    print(f"while the statement ran: {read.strip()}, ended {time.monotonic() - pressed:.1f} s"
          " after the press", flush=True)
    checks.check("Windows never calls the window hung while the statement runs",
                 code == 0 and "hung=0" in read, read.strip() or f"status {code}")
    at_end = shown(app, window)
    checks.check('the statement still ends in "interrupted."', at_end == ("box", "interrupted."),
                 at_end)
    run.finish(checks, app, folder, before)


CASES = {"window": case_window, "names": case_names, "engine": case_engine,
         "plugins": case_plugins, "busy": case_busy}


def main():
    if sys.argv[1:] == ["--list-groups"]:  # for the build, which makes one test of each
        print("\n".join(CASES))
        return
    if len(sys.argv) != 9 or sys.argv[1] not in CASES:
        sys.exit(__doc__)
    case, portable, template, probe, fake, icons, fakes, hung_probe = sys.argv[1:]
    checks = Checks()
    with WorkFolder(f"wine-{case}-") as work, \
            Session(work / "desktop", accessibility=False, window_manager=True) as session:
        run = Run(work, session, portable, template)
        try:
            CASES[case](run, checks, probe=probe, fake=fake, icons=icons, fakes=fakes,
                        hung_probe=hung_probe)
        finally:
            run.prefix.end()
    checks.finish(f"{case}: every check passed")


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as failure:
        fail(str(failure))
