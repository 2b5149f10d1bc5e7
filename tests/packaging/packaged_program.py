#!/usr/bin/python3
"""Starts the packaged program the way its desktop entry says (its Exec, in
its Path) on a private desktop, as a user who may not write the installed
names database, presses "Generate Name" and copies the shown name; then
checks the name is one of the database's and that nothing was written.

With root rights and CI=true or QUILLBROOK_SYSTEM_TESTS=1 the package is
installed for real with apt-get and purged again afterwards; otherwise it is
unpacked into a temporary root.

    packaged_program.py DEB
"""

import hashlib
import os
import shlex
import shutil
import sqlite3
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import NativeProgram, Person, Session, WorkFolder, drive, fail  # noqa: E402
from harness.session import as_user, user_ids  # noqa: E402

APT_OPTIONS = ["-y", "-qq", "-o", "DPkg::Lock::Timeout=120"]
APT_ENVIRONMENT = dict(os.environ, DEBIAN_FRONTEND="noninteractive")


def installed():
    shown = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "quillbrook"],
                           capture_output=True, text=True)
    return "install ok installed" in shown.stdout


def desktop_entry_value(entry, key):
    """The value of KEY in the [Desktop Entry] group of the file ENTRY."""
    group = None
    for line in entry.read_text().splitlines():
        if line.startswith("["):
            group = line
        elif group == "[Desktop Entry]" and line.startswith(key + "="):
            return line[len(key) + 1:]
    return None


def snapshot(database, data, home):
    """The database's digest, every entry of its folder with size, mode and
    time of change, and every entry of the home folder."""
    lines = [hashlib.sha256(database.read_bytes()).hexdigest()]
    for folder, with_details in ((data, True), (home, False)):
        for path in [folder, *sorted(folder.rglob("*"))]:
            info = path.lstat()
            lines.append(f"{path} {info.st_size} {info.st_mode:o} {info.st_mtime_ns}"
                         if with_details else str(path))
    return lines


def matches_male_name(database, shown):
    # The window starts on "First Name and Last Name", "Male" and All Categories.
    names = sqlite3.connect(f"file:{database}?mode=ro&immutable=1", uri=True)
    return names.execute("SELECT COUNT(*) FROM RNames WHERE GENDER = 'male'"
                         " AND GivenName || ' ' || Surname = ?", (shown,)).fetchone()[0] > 0


def install_for_real(deb, work):
    # apt-get's download user must be able to read the file.
    copy = work / deb.name
    shutil.copy(deb, copy)
    copy.chmod(0o644)
    done = subprocess.run(["apt-get", "install", *APT_OPTIONS, "--no-install-recommends",
                           str(copy)], env=APT_ENVIRONMENT, capture_output=True, text=True)
    if done.returncode != 0:
        fail(f"apt-get install failed: {done.stdout}{done.stderr}")
    if not installed():
        fail("apt-get did not install quillbrook")
    print(f"installed {deb.name} with apt-get")


def purge():
    done = subprocess.run(["apt-get", "purge", *APT_OPTIONS, "quillbrook"],
                          env=APT_ENVIRONMENT, capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stdout + done.stderr, file=sys.stderr)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: packaged_program.py DEB")
    deb = Path(sys.argv[1]).resolve()
    is_root = os.geteuid() == 0
    system = is_root and (os.environ.get("CI") == "true"
                          or os.environ.get("QUILLBROOK_SYSTEM_TESTS") == "1")
    if system and installed():
        # A quillbrook that was there before is someone's own: leave it alone.
        print("quillbrook is installed already; unpacking into a temporary root instead")
        system = False

    with WorkFolder("packaged-") as work:
        try:
            if system:
                install_for_real(deb, work)
                root = Path("/")
                search_path = "/usr/local/bin:/usr/bin:/bin"
            else:
                root = work / "root"
                subprocess.run(["dpkg-deb", "-x", str(deb), str(root)], check=True)
                print(f"unpacked {deb.name} into a temporary root")
                search_path = f"{root}/usr/bin:/usr/bin:/bin"
            check_program(root, search_path, work, is_root)
        finally:
            if system:
                purge()


def check_program(root, search_path, work, is_root):
    entry = root / "usr/share/applications/org.example.Quillbrook.desktop"
    if not entry.is_file():
        fail(f"no desktop entry at {entry}")
    exec_line, path = desktop_entry_value(entry, "Exec"), desktop_entry_value(entry, "Path")
    command = shlex.split(exec_line)
    program = shutil.which(command[0], path=search_path)
    if program is None:
        fail(f"Exec={exec_line} is not on the PATH")
    if Path(program) != root / "usr/bin/quillbrook":
        fail(f"Exec={exec_line} resolves to {program}")
    data = root / path.lstrip("/")
    database = data / "DurizeDodur.sqlite"
    if not database.is_file():
        fail(f"the entry's Path {path} holds no DurizeDodur.sqlite")

    # The user who starts it from the menu. As root that is nobody, so that the
    # root-owned database is really not writable for the program.
    home = work / "home"
    home.mkdir(mode=0o700)
    user = "nobody" if is_root else None
    if is_root:
        os.chown(home, *user_ids(user))
        info = database.stat()
        if (info.st_uid, info.st_mode & 0o777) != (0, 0o644):
            fail(f"the installed database is {info.st_uid}:{info.st_mode & 0o777:o},"
                 " not root:644")
    else:
        database.chmod(0o444)
        data.chmod(0o555)
    if subprocess.run(as_user(user) + ["test", "-w", str(database)]).returncode == 0:
        fail(f"the program's user may write {database}")

    before = snapshot(database, data, home)
    # As a menu starts it: only the desktop's own variables, the user's home
    # and the search path. A desktop session has a session bus, which keeps
    # libdbus from starting one of its own and leaving its address at home.
    with Session(work / "desktop") as session:
        launcher = NativeProgram(program, user=user, arguments=command[1:],
                                 inherit_environment=False,
                                 environment={"HOME": str(home), "PATH": search_path})
        app = session.run(launcher, data)
        window = drive(app, Person(session.display))
        app.settle()
        window.generate()
        app.settle()
        shown = window.copy_name()
        if not app.running():
            fail(f"the program ended: {app.log_text()}")
        if not shown:
            fail(f"no name was shown: {app.log_text()}")
        if not matches_male_name(database, shown):
            fail(f"{shown!r} is no male name of the shipped database")
        print(f"shown and copied: {shown}")

        while_running = snapshot(database, data, home)
        if app.close_and_wait() is None:
            app.stop()
        log = app.log_text()
    after = snapshot(database, data, home)
    if while_running != before:
        fail(f"something was written while the program ran: {diff(before, while_running)}")
    if after != before:
        fail(f"something was written by the time it ended: {diff(before, after)}")
    print("nothing was written: the database and its folder are unchanged,"
          " the home folder is empty")
    if log.strip():
        print(log, file=sys.stderr)


def diff(before, after):
    return "; ".join([f"- {line}" for line in before if line not in after]
                     + [f"+ {line}" for line in after if line not in before])


if __name__ == "__main__":
    main()
