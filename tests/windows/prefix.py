"""A Wine prefix of one test: a copy of the build's prefix (which has a
Windows installation's fonts), Windows programs run in it to their end, and
the translation between its Windows and Unix paths.

Each test works in a prefix of its own, so that the wineserver its programs
start, which the harness ends with the test, serves no other test.
"""
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"
# No mono or gecko; no menu entries or file types in the user's ~/.local.
DLL_OVERRIDES = "mscoree,mshtml,winemenubuilder.exe="


class WinePrefix:
    def __init__(self, path):
        self.path = pathlib.Path(path)

    @classmethod
    def copy_of(cls, template, path):
        """A prefix made by copying TEMPLATE to PATH (about 700 MB, 2 s)."""
        path = pathlib.Path(path)
        shutil.rmtree(path, ignore_errors=True)
        # Test programs run in TEMPLATE itself meanwhile: their temporary
        # folders are theirs alone, and a file they remove while it is being
        # copied (one of those, or the registry's file as Wine saves it anew)
        # has no place in the copy either.
        def leave_temporary_folders(folder, names):
            folder = pathlib.Path(folder)
            return names if folder.name == "Temp" and folder.parent.parent.name == "users" else []

        def copy_unless_gone(source, target):
            try:
                return shutil.copy2(source, target)
            except FileNotFoundError:
                return target

        # Symbolic links stay links: dosdevices/c: points into the copy itself.
        shutil.copytree(template, path, symlinks=True, ignore=leave_temporary_folders,
                        copy_function=copy_unless_gone)
        return cls(path)

    def environment(self, base=None) -> dict:
        env = dict(os.environ if base is None else base)
        env.update(WINEPREFIX=str(self.path), WINEDEBUG="-all", WINEDLLOVERRIDES=DLL_OVERRIDES)
        return env

    def _run(self, args, env=None) -> tuple[int, str, str]:
        # Through files, not pipes: the services that the first program in a
        # prefix starts inherit its output and outlive it, so a pipe would
        # never reach its end.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            status = subprocess.run([WINE, *args], env=self.environment(env),
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err).returncode
            out.seek(0)
            err.seek(0)
            return (status, out.read().decode(errors="replace").replace("\r\n", "\n"),
                    err.read().decode(errors="replace"))

    def run(self, *args: str, env=None, check: bool = True) -> int:
        """Runs a Windows program to its end; returns its status."""
        status, _, err = self._run(args, env)
        if check and status != 0:
            raise RuntimeError(f"wine {' '.join(args)} ended with {status}: {err}")
        return status

    def output(self, *args: str, env=None) -> str:
        """Runs a Windows program to its end and returns what it printed."""
        status, out, err = self._run(args, env)
        if status != 0:
            raise RuntimeError(f"wine {' '.join(args)} ended with {status}: {err}")
        return out

    def status_and_output(self, *args: str, env=None) -> tuple[int, str]:
        """Runs a Windows program to its end; its status and what it printed."""
        status, out, _ = self._run(args, env)
        return status, out

    def keep_server(self) -> None:
        """Starts the prefix's wineserver to run until end(), so that the
        programs of a test that starts many do not each start it, and Wine's
        services, anew."""
        subprocess.run([WINESERVER, "-p"], env=self.environment(), check=True)

    def end(self) -> None:
        """Ends every process of the prefix and its wineserver."""
        env = self.environment()
        subprocess.run([WINESERVER, "-k"], env=env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
        subprocess.run([WINESERVER, "-w"], env=env, check=False)

    def windows_path(self, path) -> str:
        """The Windows name of a Unix path: on drive C: inside the prefix's
        drive_c, otherwise on Z:, which is the Unix root in every prefix.
        (The shell does not open a shortcut by its Z: name.)"""
        path = pathlib.Path(path).resolve()
        drive_c = (self.path / "drive_c").resolve()
        if path == drive_c or drive_c in path.parents:
            return "C:\\" + str(path.relative_to(drive_c)).replace("/", "\\").lstrip(".")
        return "Z:" + str(path).replace("/", "\\")

    def unix_path(self, windows: str) -> pathlib.Path:
        drive, _, rest = windows.partition(":")
        parts = [part for part in rest.split("\\") if part]
        if drive.upper() == "Z":
            return pathlib.Path("/", *parts)
        return pathlib.Path(self.path, "dosdevices", f"{drive.lower()}:", *parts).resolve()

    def registry_values(self, key: str) -> dict[str, str]:
        """The values of one registry key, by name (empty when there is no key)."""
        _, out, _ = self._run(["reg", "query", key])
        values = {}
        for line in out.splitlines():
            match = re.match(r"^\s{4}(\S.*?)\s{4}(REG_\w+)\s{4}(.*)$", line)
            if match:
                values[match.group(1)] = match.group(3)
        return values

    def exported_values(self, key: str, scratch: pathlib.Path) -> dict[str, str | int]:
        """The values of one registry key as `reg export` writes them, which
        keeps every character (`reg query` prints through the console's code
        page): strings unquoted, DWORDs as numbers, others as written. Empty
        when there is no key."""
        out = pathlib.Path(scratch) / "key.reg"
        status, _, _ = self._run(["reg", "export", key, self.windows_path(out), "/y"])
        if status != 0:
            return {}
        values = {}
        keys = 0
        for line in out.read_text(encoding="utf-16").splitlines():
            if line.startswith("["):
                keys += 1  # the key itself, then its subkeys
                if keys > 1:
                    break
            match = re.match(r'^"((?:[^"\\]|\\.)*)"=(.*)$', line)
            if not match:
                continue
            name, value = re.sub(r"\\(.)", r"\1", match.group(1)), match.group(2)
            if value.startswith('"') and value.endswith('"'):
                values[name] = re.sub(r"\\(.)", r"\1", value[1:-1])
            elif value.startswith("dword:"):
                values[name] = int(value[len("dword:"):], 16)
            else:
                values[name] = value
        out.unlink()
        return values

    def registry(self, scratch: pathlib.Path) -> dict[str, list[str]]:
        """The machine's and the user's registry as `reg export` writes them:
        each key's name with its value lines."""
        keys = {}
        for hive in ("HKLM", "HKCU"):
            out = pathlib.Path(scratch) / f"{hive}.reg"
            self.run("reg", "export", hive, self.windows_path(out), "/y")
            key = None
            for line in out.read_text(encoding="utf-16").splitlines():
                if line.startswith("[") and line.endswith("]"):
                    key = line[1:-1]
                    keys[key] = []
                elif key is not None and line:
                    keys[key].append(line)
            out.unlink()
        return keys

    def find_process(self, name: str) -> int | None:
        """A process of this prefix whose program file is NAME."""
        marker = f"WINEPREFIX={self.path}".encode()
        for entry in pathlib.Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                command = (entry / "cmdline").read_bytes().split(b"\0")[0].decode(errors="replace")
                environ = (entry / "environ").read_bytes().split(b"\0")
            except OSError:
                continue
            if command.lower().replace("\\", "/").endswith("/" + name.lower()) and marker in environ:
                return int(entry.name)
        return None
