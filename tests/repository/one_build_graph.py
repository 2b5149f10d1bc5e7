#!/usr/bin/env python3
"""Fails when the build is no longer one graph for Linux and Windows.

The Windows build is the same project configured with the MinGW-w64
toolchain: the top-level CMakeLists.txt adds each source folder once, for
every build, and the folder decides itself what it builds on WIN32. A folder
added a second time from elsewhere (windows/ did, by its full path) is wired
in twice, and a new folder in it must be added in two places; an early
return() at the top level cuts some build off from everything after it.
"""
import pathlib
import re
import sys

# Every source folder, added once, from the top, by its own name.
SOURCE_FOLDERS = ["names", "cli", "data", "app", "tests"]
# The one folder from outside the tree that windows/ adds: GoogleTest's
# sources, built with the cross compiler.
OUTSIDE_FOLDERS = {"${QUILLBROOK_GOOGLETEST_SOURCE}"}
ADD_SUBDIRECTORY = re.compile(r"^\s*add_subdirectory\s*\(\s*([^\s)]+)", re.MULTILINE | re.IGNORECASE)
TOP_LEVEL_RETURN = re.compile(r"^\s*return\s*\(", re.MULTILINE | re.IGNORECASE)


def cmake_files(root: pathlib.Path):
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        if relative.parts[0].startswith(("build", ".")):
            continue
        if path.name == "CMakeLists.txt" or path.suffix == ".cmake":
            yield relative


def without_comments(text: str) -> str:
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def additions(root: pathlib.Path):
    """(file, folder as written) for every add_subdirectory() of the tree."""
    found = []
    for relative in cmake_files(root):
        text = without_comments((root / relative).read_text(encoding="utf-8"))
        found += [(relative.as_posix(), folder) for folder in ADD_SUBDIRECTORY.findall(text)]
    return found


def resolved(file: str, written: str):
    """The folder of the tree that FILE adds as WRITTEN, relative to the top,
    or None for one outside it."""
    here = pathlib.PurePosixPath(file).parent
    for variable, base in (("${PROJECT_SOURCE_DIR}", pathlib.PurePosixPath(".")),
                           ("${CMAKE_SOURCE_DIR}", pathlib.PurePosixPath(".")),
                           ("${CMAKE_CURRENT_SOURCE_DIR}", here),
                           ("${CMAKE_CURRENT_LIST_DIR}", here)):
        if written.startswith(variable):
            written = (base / written[len(variable):].lstrip("/")).as_posix()
            break
    else:
        if "$" in written:
            return None
        written = (here / written).as_posix()
    parts = []
    for part in written.split("/"):
        if part == "..":
            if not parts:
                return None
            parts.pop()
        elif part not in ("", "."):
            parts.append(part)
    return "/".join(parts)


def problems(root: pathlib.Path):
    found = []
    added = additions(root)
    for folder in SOURCE_FOLDERS:
        places = [f"{file} adds it as {written}" for file, written in added
                  if resolved(file, written) == folder]
        if places != [f"CMakeLists.txt adds it as {folder}"]:
            found.append(f"{folder}/: added {len(places)} times, not once from the top "
                         f"by its name ({'; '.join(places) or 'nowhere'})")
    for file, written in added:
        if file.startswith("windows/") and written not in OUTSIDE_FOLDERS:
            found.append(f"{file} adds {written}: windows/ adds no folder of the tree")
        elif "SOURCE_DIR}" in written or "LIST_DIR}" in written or ".." in written:
            found.append(f"{file} adds {written}, a folder of the tree by its full path")
    top = without_comments((root / "CMakeLists.txt").read_text(encoding="utf-8"))
    if TOP_LEVEL_RETURN.search(top):
        found.append("CMakeLists.txt returns early, leaving some build out of what follows")
    return found


def main():
    found = problems(pathlib.Path(sys.argv[1]))
    for problem in found:
        print("FAIL:", problem)
    if not found:
        print(f"ok: {', '.join(SOURCE_FOLDERS)} added once each, from the top, for every build")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
