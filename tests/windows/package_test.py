#!/usr/bin/python3
"""Checks the portable folder and its zip as a Windows user gets them.

    package_test.py CASE FOLDER ZIP WINEPREFIX OBJDUMP

Cases:
  imports    every import of every program and DLL resolves to a DLL at the
             top of the folder (where Windows looks first, also for the
             plugins' imports) or to a DLL that is part of Windows;
  needed     every DLL in the folder is imported by something in it, or is one
             that the program loads by name (sqlite3.dll, Qt's plugins);
  contents   the folder holds the programs, DLLs, plugins, the names database,
             the licence notices and a qt.conf that fixes Qt's prefix and
             plugin folder to the folder itself, and nothing else; no binary
             carries debug information;
  notices    NOTICES.txt names every binary of the folder and every other
             licence file, and every file it names is there;
  zip        the zip holds exactly the folder, byte for byte, under one
             top-level folder of the same name.
"""
import configparser
import pathlib
import re
import subprocess
import sys
import zipfile

# Loaded by name at run time rather than imported.
LOADED_BY_NAME = {"sqlite3.dll"}
PLUGIN_FOLDERS = {"platforms", "styles"}
# Redistributables that Wine puts into system32 but that Windows itself does
# not have.
NOT_WINDOWS = re.compile(
    r"^(msvcp\d+|msvcr\d+|vcruntime\d+|ucrtbased|d3dx\d.*|d3dcompiler_(?!47).*|xinput1_[123]"
    r"|xaudio2_[0-7]|x3daudio.*|xapofx.*|mfc\d+.*|atl\d+)\.dll$")
# API sets (api-ms-win-…, ext-ms-win-…) are names that Windows maps to its own
# DLLs (Windows 8 and later; Wine does the same).
API_SET = re.compile(r"^(api|ext)-ms-win-[a-z0-9-]+\.dll$")


def fail(message: str) -> None:
    print(f"FAIL: {message}")
    sys.exit(1)


def binaries(folder: pathlib.Path):
    return sorted(p for p in folder.rglob("*") if p.suffix.lower() in (".exe", ".dll"))


def imports(objdump: str, binary: pathlib.Path) -> list[str]:
    headers = subprocess.run([objdump, "-p", str(binary)], check=True, capture_output=True,
                             text=True).stdout
    return re.findall(r"DLL Name: (\S+)", headers)


def windows_dlls(wineprefix: pathlib.Path) -> set[str]:
    system32 = wineprefix / "drive_c" / "windows" / "system32"
    names = {p.name.lower() for p in system32.iterdir() if p.suffix.lower() == ".dll"}
    if len(names) < 100:
        fail(f"{system32} holds only {len(names)} DLLs: is the prefix made?")
    return {name for name in names if not NOT_WINDOWS.match(name)}


def case_imports(folder, objdump, wineprefix, **_):
    top = {p.name.lower() for p in folder.iterdir() if p.is_file()}
    system = windows_dlls(wineprefix)
    unresolved = []
    count = 0
    for binary in binaries(folder):
        for dll in imports(objdump, binary):
            count += 1
            name = dll.lower()
            if name not in top and name not in system and not API_SET.match(name):
                unresolved.append(f"{binary.relative_to(folder)} imports {dll}")
    if unresolved:
        fail("imports found neither in the folder nor in Windows: " + "; ".join(unresolved))
    print(f"{count} imports of {len(binaries(folder))} files resolve")


def case_needed(folder, objdump, **_):
    imported = {dll.lower() for binary in binaries(folder) for dll in imports(objdump, binary)}
    unneeded = []
    for dll in folder.glob("*.dll"):
        if dll.name.lower() not in imported and dll.name.lower() not in LOADED_BY_NAME:
            unneeded.append(dll.name)
    if unneeded:
        fail("DLLs that nothing imports: " + ", ".join(sorted(unneeded)))
    for plugin_folder in PLUGIN_FOLDERS:
        if not any((folder / plugin_folder).glob("*.dll")):
            fail(f"no plugin in {plugin_folder}/")
    print(f"every DLL is needed: {', '.join(sorted(p.name for p in folder.glob('*.dll')))}")


def case_contents(folder, objdump, **_):
    allowed_top = {"DurizeDodur.sqlite", "Licenses", "qt.conf"} | PLUGIN_FOLDERS
    strays = [p.name for p in folder.iterdir()
              if p.name not in allowed_top and p.suffix.lower() not in (".exe", ".dll")]
    for sub in PLUGIN_FOLDERS:
        strays += [str(p.relative_to(folder)) for p in (folder / sub).iterdir()
                   if p.suffix.lower() != ".dll"]
    strays += [str(p.relative_to(folder)) for p in (folder / "Licenses").rglob("*")
               if p.suffix != ".txt"]
    if strays:
        fail("files a user does not need: " + ", ".join(sorted(strays)))
    if not (folder / "quillbrook.exe").is_file():
        fail("no quillbrook.exe")
    # Without it Qt takes the folder above as its prefix when that looks like
    # a Qt installation, and loads that folder's plugins.
    qt_conf = configparser.ConfigParser()
    qt_conf.optionxform = str
    if not qt_conf.read(folder / "qt.conf", encoding="utf-8"):
        fail("no qt.conf beside quillbrook.exe")
    paths = dict(qt_conf["Paths"]) if qt_conf.has_section("Paths") else {}
    if paths != {"Prefix": ".", "Plugins": "."}:
        fail(f"qt.conf does not fix Qt's prefix and plugins to the folder: [Paths] {paths}")
    with open(folder / "DurizeDodur.sqlite", "rb") as names_file:
        if names_file.read(16) != b"SQLite format 3\0":
            fail("DurizeDodur.sqlite is no SQLite database")
    with_debug = []
    for binary in binaries(folder):
        sections = subprocess.run([objdump, "-h", str(binary)], check=True,
                                  capture_output=True, text=True).stdout
        if ".debug_" in sections:
            with_debug.append(str(binary.relative_to(folder)))
    if with_debug:
        fail("binaries with debug information: " + ", ".join(with_debug))
    total = sum(p.stat().st_size for p in folder.rglob("*") if p.is_file())
    print(f"{sum(1 for p in folder.rglob('*') if p.is_file())} files, {total:,} bytes")


def case_notices(folder, **_):
    licences = folder / "Licenses"
    notices = (licences / "NOTICES.txt").read_text(encoding="utf-8")
    missing = [p.name for p in binaries(folder) if p.name not in notices]
    missing += [p.name for p in licences.iterdir()
                if p.name != "NOTICES.txt" and p.name not in notices]
    if missing:
        fail("NOTICES.txt does not name: " + ", ".join(missing))
    named = set(re.findall(r"[\w.-]+\.txt", notices))
    absent = [name for name in sorted(named) if not (licences / name).is_file()]
    if absent:
        fail("NOTICES.txt names files that are not there: " + ", ".join(absent))
    for text in licences.iterdir():
        if text.stat().st_size == 0:
            fail(f"{text.name} is empty")
    print(f"NOTICES.txt covers {len(binaries(folder))} binaries and {len(named)} licence files")


def case_zip(folder, zip_path, **_):
    expected = {f"{folder.name}/{p.relative_to(folder).as_posix()}": p
                for p in folder.rglob("*") if p.is_file()}
    with zipfile.ZipFile(zip_path) as archive:
        entries = {info.filename: info for info in archive.infolist() if not info.is_dir()}
        if set(entries) != set(expected):
            only_zip = sorted(set(entries) - set(expected))
            only_folder = sorted(set(expected) - set(entries))
            fail(f"zip and folder differ: only in the zip {only_zip}, only in the folder {only_folder}")
        for name, path in expected.items():
            if archive.read(name) != path.read_bytes():
                fail(f"{name} differs between the zip and the folder")
    print(f"the zip holds the folder's {len(expected)} files")


CASES = {"imports": case_imports, "needed": case_needed, "contents": case_contents,
         "notices": case_notices, "zip": case_zip}


def main() -> None:
    if sys.argv[1:] == ["--list-groups"]:  # for the build, which makes one test of each
        print("\n".join(CASES))
        return
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    case, folder, zip_path, wineprefix, objdump = sys.argv[1:]
    cases = CASES
    if case not in cases:
        sys.exit(f"unknown case {case}\n{__doc__}")
    cases[case](folder=pathlib.Path(folder), zip_path=zip_path,
                wineprefix=pathlib.Path(wineprefix), objdump=objdump)


if __name__ == "__main__":
    main()
