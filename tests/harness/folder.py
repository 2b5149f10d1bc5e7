"""The bytes of a folder, to compare before and after a program ran in it."""

import hashlib
import os
import shutil
import stat
import tempfile
from pathlib import Path

_KINDS = {stat.S_IFREG: "file", stat.S_IFDIR: "folder", stat.S_IFLNK: "link",
          stat.S_IFIFO: "fifo", stat.S_IFCHR: "character device",
          stat.S_IFBLK: "block device", stat.S_IFSOCK: "socket"}


def snapshot(folder):
    """Every entry below FOLDER, by relative path: its kind, and a digest of
    the bytes of a regular file or the target of a link. Nothing else is
    read: a FIFO or a device would block or never end."""
    folder = Path(folder)
    entries = {}
    for directory, names, files in os.walk(folder):
        for name in sorted(names + files):
            path = Path(directory) / name
            info = path.lstat()
            kind = _KINDS.get(stat.S_IFMT(info.st_mode), "other")
            if kind == "file":
                with open(path, "rb") as content:
                    kind += " " + hashlib.sha256(content.read()).hexdigest()[:16]
            elif kind == "link":
                kind += " to " + os.readlink(path)
            entries[str(path.relative_to(folder))] = kind
    return entries


def differences(before, after):
    """What changed between two snapshots, in words; empty if nothing did."""
    changes = []
    for path in sorted(set(before) | set(after)):
        if path not in after:
            changes.append(f"{path} vanished")
        elif path not in before:
            changes.append(f"{path} appeared ({after[path]})")
        elif before[path] != after[path]:
            changes.append(f"{path} changed ({before[path]} -> {after[path]})")
    return changes


class WorkFolder:
    """A temporary folder for one test, removed at its end whatever the test
    left in it. Other users may pass through it to what the test shares."""

    def __init__(self, prefix="quillbrook-"):
        self.path = Path(tempfile.mkdtemp(prefix=prefix))
        self.path.chmod(0o755)

    def __enter__(self):
        return self.path

    def __exit__(self, *_):
        # A case may have left a folder without write or search permission.
        for directory, names, _files in os.walk(self.path):
            for name in names:
                path = Path(directory) / name
                if not path.is_symlink():
                    path.chmod(0o755)
        shutil.rmtree(self.path, ignore_errors=True)
