#!/usr/bin/env python3
"""Fails when two tracked paths of the source tree differ only by letter case.

Windows' and macOS's default file systems ignore case, so a clone there could
hold only one of the two. Reads the paths from git when the tree is a checkout
(a build folder inside it holds files of its own), else walks the tree.
"""
import os
import subprocess
import sys


def tracked_paths(root):
    try:
        listing = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                                 capture_output=True).stdout
        return [p.decode("utf-8", "surrogateescape") for p in listing.split(b"\0") if p]
    except (OSError, subprocess.CalledProcessError):
        paths = []
        for folder, subfolders, files in os.walk(root):
            subfolders[:] = [s for s in subfolders if s != ".git" and not s.startswith("build")]
            paths += [os.path.relpath(os.path.join(folder, f), root) for f in files]
        return paths


def clashes(paths):
    """Every pair of paths, files or the folders leading to them, equal but for case."""
    seen = {}
    found = set()
    for path in paths:
        parts = path.split("/")
        for depth in range(1, len(parts) + 1):
            prefix = "/".join(parts[:depth])
            first = seen.setdefault(prefix.casefold(), prefix)
            if first != prefix:
                found.add((first, prefix))
    return sorted(found)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    found = clashes(tracked_paths(root))
    for first, second in found:
        print(f"{first} and {second} differ only by letter case")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
