#!/usr/bin/python3
"""A name of every category drawn inside the name box of the real window, as
the screen shows it: for each of the 30 category boxes, checked alone, the
window draws a name of that category (one of the shipped file's own rows,
holding the letters of that category that fonts most often lack) and the
screenshot shows its ink inside the box, with a clear row above and below it
and as wide as such a name is drawn, not only its text copied out of the box.
On Linux a user's own names file follows, with a name that a fallback font
with a taller line draws.

    names_in_their_box.py linux PROGRAM
    names_in_their_box.py wine PORTABLE_FOLDER TEMPLATE_PREFIX [plain]

Under Wine the window runs in a copy of TEMPLATE_PREFIX (a Windows
installation's fonts), or with "plain" in a prefix Wine has just made, with
no fonts of its own.
"""

import sqlite3
import sys
from pathlib import Path

here = Path(__file__).resolve()
sys.path.insert(0, str(here.parents[1]))
sys.path.insert(0, str(here.parents[1] / "windows"))

from harness import (Checks, NativeProgram, Person, Session, WineProgram,  # noqa: E402
                     WorkFolder, drive, fail)

# Each category box, the names set it draws from (English draws the Welsh
# names) and the name of that set that the window is to draw.
CASES = [
    ("American", "American", "female", "Abigail Perry"),
    ("Norwegian", "Norwegian", "female", "Marianne Ødegård"),
    ("Arabic", "Arabic", "female", "Abir Bitar"),
    ("Australian", "Australian", "female", "Abbey Barnes"),
    ("Brazilian", "Brazilian", "male", "Antônio Guimarães"),
    ("Russian", "Russian", "female", "Agata Bogdanova"),
    ("Chechen", "Chechen", "female", "Aida Khakiyeva"),
    ("Scottish", "Scottish", "female", "Abbie Jones"),
    ("Chinese", "Chinese", "female", "Dongmei Lü"),
    ("Slovenian", "Slovenian", "male", "Anže Žnidaršič"),
    ("Croatian", "Croatian", "female", "Đurđica Ćorić"),
    ("Swedish", "Swedish", "female", "Linnéa Åström"),
    ("Czech", "Czech", "male", "Matyáš Šťastný"),
    ("Vietnamese", "Vietnamese", "female", "Điệp Dương"),
    ("Danish", "Danish", "male", "Søren Kjærgaard"),
    ("Welsh", "Welsh", "male", "Llŷr Jones"),
    ("Dutch", "Dutch", "female", "Daniëlle Tuinstra"),
    ("Polish", "Polish", "female", "Paulina Żołądź"),
    ("Persian", "Persian", "female", "Afsaneh Tahmasebi"),
    ("English", "Welsh", "male", "Llŷr Jones"),
    ("Eritrean", "Eritrean", "female", "Abrehet Tesfamichael"),
    ("Finnish", "Finnish", "female", "Aleksandra Pöllänen"),
    ("French", "French", "female", "Anaïs Lévêque"),
    ("German", "German", "female", "Bärbel Groß"),
    ("Greenlandish", "Greenlandish", "male", "Jørgen Mathæussen"),
    ("Hispanic", "Hispanic", "male", "Andrés Núñez"),
    ("Hungarian", "Hungarian", "female", "Ágnes Pethő"),
    ("Icelandic", "Icelandic", "female", "Guðbjörg Ágústsdóttir"),
    ("Italian", "Italian", "male", "Nicolò Sala"),
    ("Japanese", "Japanese", "female", "Ai Yamamoto"),
]
# A user's own names file, with names in letters that none of the box's
# fonts has, so that on Linux DejaVu Sans draws them, whose line is taller
# than Tahoma's: Georgian, and Vietnamese capitals with two marks, which reach
# higher still (each in a names set of its own, so that its box draws it).
OWN_FILE_CASES = [
    ("Russian", "Russian", "female", "ნინო ბერიძე"),
    ("Vietnamese", "Vietnamese", "male", "Ứng Thế Hiển"),
    ("Polish", "Polish", "male", "Ẫn Ỗng"),
    ("Danish", "Danish", "male", "Ễn Ặm"),
]
NAMES = "DurizeDodur.sqlite"
# The name box as the window definition places it in the client area, at
# 96 dpi: 152,514, 349 x 27. Its right end never holds a name of these.
BOX_MIDDLE_Y = 514 + 27 // 2
BOX_INSIDE_RIGHT_X = 152 + 349 - 4
WHITE = (255, 255, 255)
# A pixel of a name's ink is far darker than the box's white; anti-aliased
# edges in between count as neither ink nor room.
INK_BELOW = 160
# Every letter of a name drawn at 16 px leaves ink at least this wide on
# average ("Llŷr Jones" is the narrowest here).
INK_WIDTH_PER_LETTER = 3
# A capital drawn at 16 px is at least this tall.
MIN_INK_HEIGHT = 10


def make_names_file(path, cases):
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE RNames (NAME_SET TEXT, GENDER TEXT, GivenName TEXT, "
                   "MiddleInitial TEXT, Surname TEXT)")
        rows = {(names_set, gender, *name.split(" ", 1)) for _, names_set, gender, name in cases}
        db.executemany("INSERT INTO RNames VALUES (?, ?, ?, 'A.', ?)", sorted(rows))
    db.close()


def read_pixels(path):
    """The pixels of a binary PPM as rows of (r, g, b)."""
    data = path.read_bytes()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    width, height = int(fields[1]), int(fields[2])
    flat = data[at:at + width * height * 3]
    return [[tuple(flat[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]


def box_inside(pixels):
    """The white inside of the name box, (left, top, right, bottom),
    inclusive, found from a point at its right end that no name reaches."""
    x, y = BOX_INSIDE_RIGHT_X, BOX_MIDDLE_Y
    if pixels[y][x] != WHITE:
        return None
    top, bottom = y, y
    while pixels[top - 1][x] == WHITE:
        top -= 1
    while pixels[bottom + 1][x] == WHITE:
        bottom += 1
    right = x
    while pixels[top][right + 1] == WHITE:
        right += 1
    # Along the frame above it, which no name reaches (short of its rounded
    # corner, a column or two into the box).
    frame = pixels[top - 1][x]
    left = x
    while left > 0 and pixels[top - 1][left - 1] == frame:
        left -= 1
    return left, top, right, bottom


def ink_of(pixels, inside):
    """The bounding box of the dark pixels inside the box, or None."""
    left, top, right, bottom = inside
    xs, ys = [], []
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if sum(pixels[y][x]) < 3 * INK_BELOW:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def check_case(checks, session, app, window, work, case):
    category, _, _, name = case
    window.toggle_category(category)
    window.generate()
    app.settle(30)
    x, y, width, height = app.geometry()
    picture = work / f"{category}.ppm"
    session.screenshot(picture, (x, y, width, height))
    pixels = read_pixels(picture)
    inside = box_inside(pixels)
    ink = ink_of(pixels, inside) if inside else None
    if inside and ink:
        left, top, right, bottom = inside
        ink_left, ink_top, ink_right, ink_bottom = ink
        # Nothing of a name reaches the box's first or last row of pixels, nor
        # its right end, and a name drawn in its box is at least a capital's
        # height tall.
        inside_the_box = (ink_top > top and ink_bottom < bottom and ink_right < right
                          and ink_bottom - ink_top + 1 >= MIN_INK_HEIGHT)
        wide_enough = ink_right - ink_left + 1 >= INK_WIDTH_PER_LETTER * len(name)
    else:
        inside_the_box = wide_enough = False
    checks.check(f"{category}: {name} is drawn whole inside the name box",
                 inside_the_box and wide_enough, f"box inside {inside}, ink {ink}")
    copied = window.copy_name()
    checks.check(f"{category}: the box holds {name}", copied == name, repr(copied))
    window.toggle_category(category)


def run(checks, session, work, launcher, cases=CASES, folder_name="names"):
    folder = work / folder_name
    folder.mkdir()
    make_names_file(folder / NAMES, cases)
    app = session.run(launcher, folder)
    app.main_window(timeout=60)
    app.settle(30)
    # By keyboard on both systems, so that the focus stays where the cases
    # expect it: on the button, with no name selected, when the screen is
    # read.
    window = drive(app, Person(session.display), keyboard=True)
    window.choose_gender(2)
    window.choose_specific_categories(True)
    for case in cases:
        check_case(checks, session, app, window, work, case)
    status = app.close_and_wait(30)
    checks.check("closing the window ends the program with status 0", status == 0,
                 f"status {status}")


def main():
    arguments = sys.argv[1:]
    checks = Checks()
    if arguments[:1] == ["linux"] and len(arguments) == 2:
        with WorkFolder("names-in-box-") as work, \
                Session(work / "desktop", accessibility=False) as session:
            run(checks, session, work, NativeProgram(arguments[1]))
            run(checks, session, work, NativeProgram(arguments[1]), OWN_FILE_CASES, "own")
        checks.finish("every name is drawn inside the box")
        return
    if arguments[:1] != ["wine"] or len(arguments) not in (3, 4) or \
            arguments[3:] not in ([], ["plain"]):
        sys.exit(__doc__)
    from prefix import DLL_OVERRIDES, WinePrefix
    portable, template = Path(arguments[1]), arguments[2]
    plain = arguments[3:] == ["plain"]
    with WorkFolder("names-in-box-wine-") as work, \
            Session(work / "desktop", accessibility=False, window_manager=True) as session:
        if plain:
            prefix = WinePrefix(work / "prefix")
            prefix.run("wineboot.exe", "--init")
        else:
            prefix = WinePrefix.copy_of(template, work / "prefix")
        try:
            launcher = WineProgram(str(portable / "quillbrook.exe"), prefix.path,
                                   environment={"WINEDLLOVERRIDES": DLL_OVERRIDES})
            run(checks, session, work, launcher)
        finally:
            prefix.end()
    checks.finish("every name is drawn inside the box")


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as failure:
        fail(str(failure))
