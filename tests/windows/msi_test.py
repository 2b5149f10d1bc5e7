#!/usr/bin/python3
"""Installs the MSI into a fresh Wine prefix as a user would, starts the
program from its Start-menu shortcut, and uninstalls it again:

    msi_test.py MSI PORTABLE_FOLDER ICON SHORTCUT_PROBE TEMPLATE_PREFIX

- `msiexec /i MSI /qn` succeeds and puts the portable folder, byte for byte,
  into C:\\Program Files\\Quillbrook;
- the shortcut "Quillbrook" in the Start menu's Programs folder targets the
  installed quillbrook.exe and starts in the install folder (read back
  through the shell's IShellLink by SHORTCUT_PROBE);
- started from that shortcut, the program runs in the install folder, opens
  the names database there (it shows its window and no error box) and ends
  with status 0 when its window is closed;
- the installed programs list "Quillbrook", version 1.0.0.0, with the icon;
- `msiexec /x` succeeds and leaves the prefix's files and registry as they
  were before the install.

The prefix is a copy of TEMPLATE_PREFIX (the build's, about 700 MB) in a
temporary folder, removed at the end.
"""
import filecmp
import os
import pathlib
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]))
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))

from harness import Person, Session, WineProgram, WorkFolder, differences, drive  # noqa: E402
from harness import snapshot, wait_until  # noqa: E402
from prefix import WinePrefix  # noqa: E402

PROGRAM_FILES = pathlib.PurePosixPath("drive_c/Program Files/Quillbrook")


def fail(message: str) -> None:
    print(f"FAIL: {message}", flush=True)
    raise SystemExit(1)


def step(message: str) -> None:
    print(f"-- {message}", flush=True)


def msi_property(msi: str, name: str) -> str:
    rows = subprocess.run(["msiinfo", "export", msi, "Property"], check=True,
                          capture_output=True, text=True).stdout.splitlines()
    for row in rows:
        key, _, value = row.partition("\t")
        if key == name:
            return value
    fail(f"the MSI has no property {name}")


def msi_rows(msi: str, table: str) -> list[str]:
    """The rows of one table of the MSI (none when it has no such table)."""
    done = subprocess.run(["msiinfo", "export", msi, table], capture_output=True, text=True)
    return done.stdout.splitlines()[3:] if done.returncode == 0 else []


# Keys that Wine itself writes while it runs: the devices its display driver
# finds when the first window opens (under HKLM\\System, where an installer
# writes only services and drivers, and the MSI has none: checked below) and
# the session's system parameters.
WINE_KEYS = ("HKEY_LOCAL_MACHINE\\System\\",
             "HKEY_LOCAL_MACHINE\\Hardware\\",
             "HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters")
# The Windows Installer's own keys, which every Windows has; Wine makes them
# at the first install and leaves them, empty, afterwards.
INSTALLER_KEYS = ("HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer",
                  "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Installer")


def registry_changes(before: dict, after: dict) -> list[str]:
    changes = []
    for key in sorted(set(before) | set(after)):
        if key.startswith(WINE_KEYS):
            continue
        if key not in before and key.startswith(INSTALLER_KEYS) and not after[key]:
            continue
        if before.get(key) != after.get(key):
            changes.append(f"{key}: {before.get(key)} -> {after.get(key)}")
    return changes


def compare_folders(installed: pathlib.Path, portable: pathlib.Path) -> None:
    expected = {p.relative_to(portable).as_posix() for p in portable.rglob("*")}
    found = {p.relative_to(installed).as_posix() for p in installed.rglob("*")}
    if found != expected:
        fail(f"installed files differ from the portable folder: only installed "
             f"{sorted(found - expected)}, only in the folder {sorted(expected - found)}")
    for relative in sorted(expected):
        if (portable / relative).is_file() and not filecmp.cmp(
                portable / relative, installed / relative, shallow=False):
            fail(f"the installed {relative} differs from the portable folder's")


class ShortcutLauncher(WineProgram):
    """Opens a shortcut with `start`, through the shell as Explorer opens it;
    the windows of the program it starts are its. (`start /wait` does not
    wait for a shortcut's program under Wine.)"""

    def __init__(self, shortcut, prefix):
        super().__init__("start", prefix.path, arguments=[prefix.windows_path(shortcut)])
        self.env_prefix = prefix

    def environment(self, session):
        return self.env_prefix.environment(super().environment(session))

    def owns_window(self, display, window, pid):
        found = display.property(window, "WM_CLASS")
        return found is not None and isinstance(found[1], bytes) and \
            b"quillbrook.exe" in found[1].lower().split(b"\0")


def main() -> None:
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    msi, portable, icon, probe, template = sys.argv[1:]
    portable = pathlib.Path(portable)
    product_code = msi_property(msi, "ProductCode")
    for table in ("ServiceInstall", "Registry", "CustomAction"):
        if msi_rows(msi, table):
            fail(f"the MSI's {table} table is not empty: the checks below assume it is")
    with WorkFolder("quillbrook-msi-") as work, \
            Session(work / "desktop", accessibility=False, window_manager=True) as session:
        step("a copy of the build's Wine prefix")
        prefix = WinePrefix.copy_of(template, work / "prefix")
        files_before = snapshot(prefix.path / "drive_c")
        registry_before = prefix.registry(work)

        step(f"msiexec /i {pathlib.Path(msi).name} /qn")
        status = prefix.run("msiexec", "/i", prefix.windows_path(msi), "/qn", check=False)
        if status != 0:
            fail(f"msiexec /i ended with status {status}")
        installed = prefix.path / PROGRAM_FILES
        compare_folders(installed, portable)
        print(f"C:\\Program Files\\Quillbrook holds the portable folder's "
              f"{sum(1 for p in portable.rglob('*') if p.is_file())} files")

        step("the Start-menu shortcut")
        # Windows puts a per-machine install's shortcuts into the common Start
        # menu; Wine's msi puts them into the user's ("FIXME: set to AllUsers
        # profile path if ALLUSERS is set"), so either place is taken here.
        menus = [prefix.path / "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs",
                 *sorted((prefix.path / "drive_c/users").glob(
                     "*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"))]
        shortcuts = [menu / "Quillbrook.lnk" for menu in menus if (menu / "Quillbrook.lnk").exists()]
        if len(shortcuts) != 1:
            fail(f"expected one Quillbrook.lnk in the Start menu, found {shortcuts}")
        shortcut = shortcuts[0]
        print(f"{shortcut.relative_to(prefix.path)}")
        read = prefix.output(probe, prefix.windows_path(shortcut))
        fields = dict(line.split("=", 1) for line in read.splitlines() if "=" in line)
        expected_target = "C:\\Program Files\\Quillbrook\\quillbrook.exe"
        expected_workdir = "C:\\Program Files\\Quillbrook"
        if fields.get("target", "").lower() != expected_target.lower():
            fail(f"the shortcut targets {fields.get('target')!r}, not {expected_target!r}")
        if fields.get("workdir", "").rstrip("\\").lower() != expected_workdir.lower():
            fail(f"the shortcut starts in {fields.get('workdir')!r}, not {expected_workdir!r}")
        print(f"target {fields['target']}, working folder {fields['workdir']}")

        step("the program started from the shortcut")
        installed_before = snapshot(installed)
        started = time.monotonic()
        app = session.run(ShortcutLauncher(shortcut, prefix), work)
        # `start` itself ends at once, so the window is waited for here.
        if not wait_until(app.windows, 60):
            fail("no window of the program appeared")
        app.main_window()
        print(f"its window mapped {time.monotonic() - started:.1f} s after start")
        program = prefix.find_process("quillbrook.exe")
        cwd = pathlib.Path(os.readlink(f"/proc/{program}/cwd"))
        if cwd != installed:
            fail(f"the program runs in {cwd}, not in {installed}")
        # The first tick opens the names file; had that failed, an error box
        # would be up by the time the program is idle.
        app.settle(30)
        if app.boxes():
            window = drive(app, Person(session.display))
            fail(f"the program shows an error box: {window.read_box(app.boxes()[0])!r}")
        window = drive(app, Person(session.display))
        window.generate()
        app.settle(30)
        name = window.copy_name()
        if not name.strip():
            fail("Generate Name showed no name")
        # The program is a child of `start`, which has ended: the test process
        # (the harness makes it a subreaper) has inherited it and reaps it.
        app.close()
        status = wait_for_adopted(program, 60)
        if status != 0:
            fail(f"the program ended with status {status}")
        changed = differences(installed_before, snapshot(installed))
        if changed:
            fail(f"the install folder changed while the program ran: {changed}")
        print(f"it ran in {cwd.relative_to(prefix.path)}, showed {name!r} and ended with status 0")

        step("the installed programs")
        listed = prefix.output("uninstaller", "--list")
        if f"{product_code}|||Quillbrook" not in listed.splitlines():
            fail(f"the installed programs do not list Quillbrook as {product_code}: {listed!r}")
        key = f"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{product_code}"
        values = prefix.registry_values(key)
        for name, value in (("DisplayName", "Quillbrook"), ("DisplayVersion", "1.0.0.0"),
                            ("Publisher", "The Quillbrook developers")):
            if values.get(name) != value:
                fail(f"{key} has {name} {values.get(name)!r}, not {value!r}")
        # The list shows a Windows Installer product's icon from its
        # ProductIcon, which points into the installer's own cache.
        products = f"HKLM\\Software\\Classes\\Installer\\Products\\{packed_guid(product_code)}"
        product_icon = prefix.registry_values(products).get("ProductIcon", "")
        icon_file = prefix.unix_path(product_icon) if product_icon else None
        if icon_file is None or not icon_file.is_file():
            fail(f"{products} has no ProductIcon that exists: {product_icon!r}")
        if icon_file.read_bytes() != pathlib.Path(icon).read_bytes():
            fail(f"the installed programs' icon {product_icon} is not the program's icon")
        print(f"listed as Quillbrook 1.0.0.0, icon {product_icon}")

        step(f"msiexec /x {product_code} /qn")
        status = prefix.run("msiexec", "/x", product_code, "/qn", check=False)
        if status != 0:
            fail(f"msiexec /x ended with status {status}")
        files_after = snapshot(prefix.path / "drive_c")
        # The installer's own cache folder, which every Windows has; Wine makes
        # it at the first install and leaves it, empty, afterwards.
        if files_after.get("windows/Installer") == "folder" and "windows/Installer" not in files_before:
            del files_after["windows/Installer"]
        left = differences(files_before, files_after)
        if left:
            fail("the uninstall left drive C: changed: " + "; ".join(left[:20]))
        registry_after = prefix.registry(work)
        changes = registry_changes(registry_before, registry_after)
        if changes:
            fail("the uninstall left the registry changed: " + "; ".join(changes[:20]))
        print(f"drive C: ({len(files_after)} entries) and the registry "
              f"({len(registry_after)} keys) are as before the install")
        prefix.end()
    print("PASS")


def wait_for_adopted(pid: int, timeout: float) -> int:
    """The exit status of PID, a process this one inherited."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            done, status = os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            fail(f"process {pid} is not a child of the test")
        if done:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.05)
    fail(f"the program still runs {timeout} s after its window was closed")


def packed_guid(guid: str) -> str:
    """A GUID as the Windows Installer writes it in its registry keys: each of
    the first three groups reversed, each byte of the last two swapped."""
    digits = "".join(guid.strip("{}").split("-"))
    return (digits[7::-1] + digits[11:7:-1] + digits[15:11:-1]
            + "".join(digits[i + 1] + digits[i] for i in range(16, 32, 2)))


if __name__ == "__main__":
    main()
