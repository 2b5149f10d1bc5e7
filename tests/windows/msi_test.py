#!/usr/bin/python3
"""The MSI as a user gets it, one case at a time:

    msi_test.py CASE MSI PORTABLE_FOLDER ICON SHORTCUT_PROBE TEMPLATE_PREFIX UPGRADE_MSI

`default`: installs the MSI into a fresh Wine prefix as a user would, starts
the program from its Start-menu shortcut, and uninstalls it again:

- `msiexec /i MSI /qn` succeeds and puts the portable folder, byte for byte,
  into C:\\Program Files\\Quillbrook;
- the shortcut "Quillbrook" in the Start menu's Programs folder targets the
  installed quillbrook.exe and starts in the install folder (read back
  through the shell's IShellLink by SHORTCUT_PROBE);
- started from that shortcut, the program runs in the install folder, opens
  the names database there (it shows its window and no error box) and ends
  with status 0 when its window is closed;
- the installed programs list "Quillbrook", version 1.0.0.0, with the icon,
  the install folder, the program's icon and the folder's size;
- `msiexec /x` succeeds and leaves the prefix's files and registry as they
  were before the install.

`custom-folder`: installed with INSTALLDIR set to a folder whose name has
spaces and non-ASCII letters, the files go there and nowhere else, the
installed programs' entry and the registry name that folder, and `msiexec /x`
empties it and leaves the registry as before.

`upgrade`: installed into that folder, then UPGRADE_MSI (the same folder as a
later version) installed over it with no folder given: the later version
lands in the same folder, with no stray files, and is the only Quillbrook the
installed programs list; its uninstall leaves the prefix as before.

`file-versions` (no Wine): the File table gives every program and DLL that
carries a version resource its version, and a hash to the other files only.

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
# A folder a user might choose, in a folder of their own, with a space and
# letters outside ASCII in its name.
CUSTOM_PARENT = "Namen für Romane"
CUSTOM_FOLDER = f"C:\\{CUSTOM_PARENT}\\Quillbrook"
# The key the MSI keeps its folder in, and the installed programs' entries.
FOLDER_KEY = "HKLM\\Software\\Quillbrook"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
# Wine passes a command line to Windows programs in the locale's encoding.
UTF8 = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")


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


def check_writes_nothing_hidden(msi: str) -> None:
    """The registry checks leave out the keys Wine writes for itself: the
    MSI must write none of those, and run no code of its own."""
    if msi_rows(msi, "ServiceInstall"):
        fail("the MSI's ServiceInstall table is not empty: the checks below assume it is")
    for row in msi_rows(msi, "Registry"):
        _, root, key, *_ = row.split("\t")
        if root != "2" or key.lower().startswith(("system\\", "hardware\\")):
            fail(f"the MSI writes the registry where the checks below do not look: {row!r}")
    for row in msi_rows(msi, "CustomAction"):
        # Type 51 sets a property from a formatted text, and nothing else.
        if row.split("\t")[1] != "51":
            fail(f"the MSI has a custom action that is no property set: {row!r}")


def main() -> None:
    cases = {"default": default_case, "custom-folder": custom_folder_case,
             "upgrade": upgrade_case, "file-versions": file_versions_case}
    if sys.argv[1:] == ["--list-groups"]:  # for the build, which makes one test of each
        print("\n".join(cases))
        return
    if len(sys.argv) != 8 or sys.argv[1] not in cases:
        sys.exit(__doc__)
    cases[sys.argv[1]](*sys.argv[2:])
    print("PASS")


def default_case(msi, portable, icon, probe, template, upgrade) -> None:
    portable = pathlib.Path(portable)
    product_code = msi_property(msi, "ProductCode")
    check_writes_nothing_hidden(msi)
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
                            ("Publisher", "The Quillbrook developers"),
                            ("Comments", "Shows one random personal name at a time"),
                            ("URLInfoAbout", "https://quillbrook.example.org/"),
                            ("HelpLink", "https://quillbrook.example.org/"),
                            ("InstallLocation", "C:\\Program Files\\Quillbrook\\"),
                            ("DisplayIcon", "C:\\Program Files\\Quillbrook\\quillbrook.exe,0"),
                            ("EstimatedSize", f"{kib(installed):#x}")):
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


def kib(folder: pathlib.Path) -> int:
    """The size of a folder's files in KiB, rounded up, as the installed
    programs give it."""
    return -(-sum(p.stat().st_size for p in folder.rglob("*") if p.is_file()) // 1024)


def quillbrook_products(prefix) -> list[str]:
    """The product codes of the installed programs named Quillbrook."""
    return [line.split("|", 1)[0] for line in prefix.output("uninstaller", "--list").splitlines()
            if line.endswith("|||Quillbrook")]


def install_into_custom_folder(prefix, msi, work) -> pathlib.Path:
    """Installs MSI with INSTALLDIR set to CUSTOM_FOLDER and checks where its
    files went; returns that folder."""
    step(f"msiexec /i {pathlib.Path(msi).name} /qn INSTALLDIR={CUSTOM_FOLDER}")
    status = prefix.run("msiexec", "/i", prefix.windows_path(msi), "/qn",
                        f"INSTALLDIR={CUSTOM_FOLDER}", env=UTF8, check=False)
    if status != 0:
        fail(f"msiexec /i ended with status {status}")
    folder = prefix.unix_path(CUSTOM_FOLDER)
    if not folder.is_dir():
        fail(f"nothing was installed into {CUSTOM_FOLDER}")
    return folder


def check_installed_in_custom_folder(prefix, folder, portable, product_code, work) -> None:
    compare_folders(folder, portable)
    if (prefix.path / PROGRAM_FILES).exists():
        fail("the install put files into C:\\Program Files\\Quillbrook as well")
    for key, name, value in (
            (FOLDER_KEY, "InstallDir", CUSTOM_FOLDER + "\\"),
            (f"{UNINSTALL_KEY}\\{product_code}", "InstallLocation", CUSTOM_FOLDER + "\\"),
            (f"{UNINSTALL_KEY}\\{product_code}", "DisplayIcon",
             CUSTOM_FOLDER + "\\quillbrook.exe,0")):
        found = prefix.exported_values(key, work).get(name)
        if found != value:
            fail(f"{key} has {name} {found!r}, not {value!r}")
    print(f"{CUSTOM_FOLDER} holds the portable folder's files; the registry and the installed "
          f"programs' entry name it")


def uninstall_leaves_prefix_as_before(prefix, product_code, files_before, registry_before,
                                      work) -> None:
    step(f"msiexec /x {product_code} /qn")
    status = prefix.run("msiexec", "/x", product_code, "/qn", check=False)
    if status != 0:
        fail(f"msiexec /x ended with status {status}")
    if prefix.unix_path(CUSTOM_FOLDER).exists():
        left = sorted(p.relative_to(prefix.unix_path(CUSTOM_FOLDER)).as_posix()
                      for p in prefix.unix_path(CUSTOM_FOLDER).rglob("*"))
        fail(f"the uninstall left {CUSTOM_FOLDER} with {len(left)} entries: {left[:10]}")
    files_after = snapshot(prefix.path / "drive_c")
    # The installer's cache folder (as in the default case), and the user's
    # own folder that held the install folder, which the installer made
    # for it and leaves empty, as Windows' does.
    for made in ("windows/Installer", CUSTOM_PARENT):
        if files_after.get(made) == "folder" and made not in files_before:
            del files_after[made]
    left = differences(files_before, files_after)
    if left:
        fail("the uninstall left drive C: changed: " + "; ".join(left[:20]))
    changes = registry_changes(registry_before, prefix.registry(work))
    if changes:
        fail("the uninstall left the registry changed: " + "; ".join(changes[:20]))
    print("the folder is gone, drive C: and the registry are as before the install")


def custom_folder_case(msi, portable, icon, probe, template, upgrade) -> None:
    portable = pathlib.Path(portable)
    product_code = msi_property(msi, "ProductCode")
    check_writes_nothing_hidden(msi)
    with WorkFolder("quillbrook-msi-folder-") as work:
        prefix = WinePrefix.copy_of(template, work / "prefix")
        files_before = snapshot(prefix.path / "drive_c")
        registry_before = prefix.registry(work)
        folder = install_into_custom_folder(prefix, msi, work)
        check_installed_in_custom_folder(prefix, folder, portable, product_code, work)
        uninstall_leaves_prefix_as_before(prefix, product_code, files_before, registry_before,
                                          work)
        prefix.end()


def upgrade_case(msi, portable, icon, probe, template, upgrade) -> None:
    portable = pathlib.Path(portable)
    old_code = msi_property(msi, "ProductCode")
    new_code = msi_property(upgrade, "ProductCode")
    old_version = msi_property(msi, "ProductVersion")
    new_version = msi_property(upgrade, "ProductVersion")
    if msi_property(upgrade, "UpgradeCode") != msi_property(msi, "UpgradeCode") or \
            new_code == old_code or [int(n) for n in new_version.split(".")[:3]] <= \
            [int(n) for n in old_version.split(".")[:3]]:
        fail(f"{upgrade} is no later version of {msi}: {new_version} as {new_code}")
    check_writes_nothing_hidden(upgrade)
    with WorkFolder("quillbrook-msi-upgrade-") as work:
        prefix = WinePrefix.copy_of(template, work / "prefix")
        files_before = snapshot(prefix.path / "drive_c")
        registry_before = prefix.registry(work)
        folder = install_into_custom_folder(prefix, msi, work)
        check_installed_in_custom_folder(prefix, folder, portable, old_code, work)

        step(f"msiexec /i {pathlib.Path(upgrade).name} /qn, {old_version} to {new_version}")
        status = prefix.run("msiexec", "/i", prefix.windows_path(upgrade), "/qn", check=False)
        if status != 0:
            fail(f"msiexec /i of the later version ended with status {status}")
        check_installed_in_custom_folder(prefix, folder, portable, new_code, work)
        products = quillbrook_products(prefix)
        if products != [new_code]:
            fail(f"the installed programs list Quillbrook as {products}, not as {new_code} alone")
        if prefix.exported_values(f"{UNINSTALL_KEY}\\{old_code}", work):
            fail(f"the entry of {old_version} ({old_code}) is still there")
        version = prefix.exported_values(f"{UNINSTALL_KEY}\\{new_code}", work).get(
            "DisplayVersion")
        if version != new_version:
            fail(f"the installed programs give version {version!r}, not {new_version!r}")
        print(f"{new_version} replaced {old_version} in {CUSTOM_FOLDER}, listed once")
        uninstall_leaves_prefix_as_before(prefix, new_code, files_before, registry_before, work)
        prefix.end()


# The version each program and DLL of the folder carries, by file name; ""
# for those built without a version resource (MinGW's C and C++ runtimes).
FILE_VERSIONS = {
    "quillbrook.exe": "1.0.0.0",
    "quillbrook-names.exe": "1.0.0.0",
    "sqlite3.dll": "3.53.2.0",
    "Qt6Core.dll": "6.4.2.0",
    "Qt6Gui.dll": "6.4.2.0",
    "Qt6Widgets.dll": "6.4.2.0",
    "qwindows.dll": "6.4.2.0",
    "qwindowsvistastyle.dll": "6.4.2.0",
    "libwinpthread-1.dll": "1.0.0.0",
    "libgcc_s_seh-1.dll": "",
    "libstdc++-6.dll": "",
}


def file_versions_case(msi, portable, icon, probe, template, upgrade) -> None:
    hashed = {row.split("\t")[0] for row in msi_rows(msi, "MsiFileHash")}
    files = [row.split("\t") for row in msi_rows(msi, "File")]
    if not files:
        fail("the MSI has no File table")
    binaries = set()
    for file_id, _, name, _, version, *_ in files:
        name = name.split("|")[-1]
        if name.lower().endswith((".exe", ".dll")):
            if name not in FILE_VERSIONS:
                fail(f"{name} is a program or DLL the test does not know: add its version")
            expected = FILE_VERSIONS[name]
            binaries.add(name)
        else:
            expected = ""
        if version != expected:
            fail(f"the File table gives {name} version {version!r}, not {expected!r}")
        # Windows Installer compares an unversioned file by its hash, and a
        # versioned one by its version only.
        if (file_id in hashed) != (expected == ""):
            fail(f"{name} {'has' if file_id in hashed else 'lacks'} a row in MsiFileHash")
    if binaries != set(FILE_VERSIONS):
        fail(f"the MSI lacks {sorted(set(FILE_VERSIONS) - binaries)}")
    print(f"{len(files)} files, {sum(1 for v in FILE_VERSIONS.values() if v)} of them with "
          f"versions")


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
