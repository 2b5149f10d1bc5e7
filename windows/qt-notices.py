#!/usr/bin/python3
"""Writes the notices of the third-party code inside the shipped Qt DLLs, one
text made of the attributions that Qt's source carries (qt_attribution.json)
and the licence files they name, as build-qt.sh keeps them under the prefix's
licenses/ folder.

    qt-notices.py QT_LICENSES_DIR OUTPUT

Components of the source that the Windows build leaves out (other platforms,
the modules and features configured off, the test library, which is not
shipped) are named below and skipped; every other attribution is written out.
"""
import json
import pathlib
import sys

# Attribution ids of code that is not in Core, Gui, Widgets or the windows
# platform and style plugins as build-qt.sh configures them.
LEFT_OUT = {
    "android-native-style", "android-gradle-wrapper",  # Android
    "cocoa-platform-plugin", "qeventdispatcher_cf",  # macOS
    "vera_font", "dejayvu",  # WebAssembly
    "xcb-xinput", "forkfd", "libdbus-1-headers",  # X11 and Unix
    "pixman",  # ARM NEON only
    "opengl-headers", "opengl-es2-headers",  # -no-opengl
    "libjpeg",  # -no-libjpeg
    "md4c",  # -no-feature-textmarkdownreader
    "psl", "libpsl",  # -no-feature-network
    "freetype", "freetype-zlib", "freetype-bdf", "freetype-pcf",  # -no-freetype
    "valgrind", "cycle", "linuxperf",  # Qt Test, not shipped
}
# -no-feature-vulkan leaves out every Vulkan component, whatever its id.
LEFT_OUT_PREFIX = "vulkan"


def is_left_out(entry: dict) -> bool:
    id_ = entry.get("Id") or ""
    return id_ in LEFT_OUT or id_.lower().startswith(LEFT_OUT_PREFIX)


def attributions(root: pathlib.Path):
    for file in sorted(root.rglob("qt_attribution.json")):
        # Some of Qt's attribution files hold raw line breaks inside strings.
        entries = json.loads(file.read_text(encoding="utf-8"), strict=False)
        for entry in entries if isinstance(entries, list) else [entries]:
            yield file.parent, entry


def licence_texts(folder: pathlib.Path, entry: dict):
    names = entry.get("LicenseFiles") or [entry.get("LicenseFile")]
    for name in filter(None, names):
        path = (folder / name).resolve()
        if not path.is_file():
            # Kept beside the attribution when build-qt.sh copied it.
            path = folder / pathlib.Path(name).name
        if not path.is_file():
            sys.exit(f"{folder}: licence file {name} of {entry.get('Id')} is missing")
        yield path.read_text(encoding="utf-8", errors="replace").strip()


def main(root: str, output: str) -> None:
    sections = []
    written = set()
    for folder, entry in attributions(pathlib.Path(root) / "src"):
        if is_left_out(entry):
            continue
        written.add(entry.get("Id"))
        lines = [entry.get("Name", entry.get("Id", "")), "=" * len(entry.get("Name", ""))]
        for label, key in (("Used", "QtUsage"), ("Version", "Version"),
                           ("Licence", "License"), ("Copyright", "Copyright")):
            value = " ".join(str(entry.get(key, "")).split())
            if value:
                lines.append(f"{label}: {value}")
        lines.append("")
        lines.extend(licence_texts(folder, entry))
        sections.append("\n".join(lines))
    unknown = LEFT_OUT - {entry.get("Id") for _, entry in attributions(pathlib.Path(root) / "src")}
    if unknown:
        sys.exit(f"left-out ids not in the source: {', '.join(sorted(unknown))}")
    header = ("Third-party code inside Qt's DLLs and plugins, as Qt's source lists it.\n"
              "Qt itself is under the GNU LGPL version 3 (Qt-LGPL-3.0-only.txt).\n")
    pathlib.Path(output).write_text(header + "\n\n" + "\n\n\n".join(sections) + "\n",
                                    encoding="utf-8", newline="\r\n")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
