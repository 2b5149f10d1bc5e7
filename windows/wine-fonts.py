#!/usr/bin/python3
"""Gives a Wine prefix the fonts a Windows installation has in its Fonts
folder: Debian's Wine keeps its own fonts in /usr/share/wine/fonts, where GDI
does not look, so a fresh prefix has neither Tahoma (the window's font) nor
Marlett (the caption buttons).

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


def main(prefix: str) -> None:
    fonts = pathlib.Path(prefix) / "drive_c" / "windows" / "Fonts"
    fonts.mkdir(parents=True, exist_ok=True)
    sources = sorted(WINE_FONTS.glob("*.ttf"))
    if not any(source.name == "tahoma.ttf" for source in sources):
        sys.exit(f"no tahoma.ttf in {WINE_FONTS} (Debian package fonts-wine)")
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
