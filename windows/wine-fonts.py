#!/usr/bin/python3
"""Gives a Wine prefix the fonts a Windows installation has in its Fonts
folder: Debian's Wine keeps its own fonts in /usr/share/wine/fonts, where GDI
does not look, so a fresh prefix has neither Tahoma (the window's font) nor
Marlett (the caption buttons).

Wine's Tahoma also lacks the letters of Vietnamese (U+1Exx, ơ, ư) that
Windows' own has; the window draws them in a font of its fallback list, and a
Windows installation always holds one that has them. Here that is DejaVu Sans
(Debian's fonts-dejavu-core, under the Bitstream Vera licence with its DejaVu
changes in the public domain, which allows copying the font unchanged).

Wine's Tahoma carries bitmap strikes up to 16 pixels, which Qt draws with
pixels missing at the window's 16 px; Windows' own Tahoma draws every size
from its outlines, so the copies here leave those bitmaps out.

    wine-fonts.py WINEPREFIX
"""
import pathlib
import shutil
import sys

from fontTools.ttLib import TTFont

WINE_FONTS = pathlib.Path("/usr/share/wine/fonts")
BITMAP_TABLES = ("EBDT", "EBLC", "EBSC")
VIETNAMESE_FONT = pathlib.Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")


def main(prefix: str) -> None:
    fonts = pathlib.Path(prefix) / "drive_c" / "windows" / "Fonts"
    fonts.mkdir(parents=True, exist_ok=True)
    sources = sorted(WINE_FONTS.glob("*.ttf"))
    if not any(source.name == "tahoma.ttf" for source in sources):
        sys.exit(f"no tahoma.ttf in {WINE_FONTS} (Debian package fonts-wine)")
    if not VIETNAMESE_FONT.is_file():
        sys.exit(f"no {VIETNAMESE_FONT} (Debian package fonts-dejavu-core)")
    shutil.copyfile(VIETNAMESE_FONT, fonts / VIETNAMESE_FONT.name)
    for source in sources:
        if not source.name.startswith("tahoma"):
            shutil.copyfile(source, fonts / source.name)
            continue
        font = TTFont(source)
        for table in BITMAP_TABLES:
            if table in font:
                del font[table]
        font.save(fonts / source.name)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
