"""A private desktop for one test process: an X server of its own, a window
manager where a case asks for one, and a session bus that carries the
accessibility bus, as a desktop session has them.

Every process the session starts is a child of this process, held as a
`subprocess.Popen`: it is signalled only while Popen has not reaped it, so
its number cannot yet belong to anybody else. This process is also made a
subreaper, so that what those children leave behind (the accessibility
registry, a wineserver) becomes its child too and is ended the same way.
"""

import ctypes
import os
import pwd
import signal
import subprocess
import time
from pathlib import Path


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36

# What a test's own environment may hold that would change how a program
# starts or draws: the session sets these itself.
_PLATFORM_VARIABLES = ("QT_QPA_PLATFORM", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                       "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
                       "QT_ACCESSIBILITY", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                       "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "DISPLAY",
                       "XDG_RUNTIME_DIR", "WAYLAND_DISPLAY")

_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <!-- A program the test runs as another user shares this desktop's bus. -->
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionError(RuntimeError):
    pass


def _end_with_parent():
    # Runs in the child between fork and exec: should this process die
    # without cleaning up, the kernel ends the child too.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _read_line(fd, timeout, what):
    """Reads one line from the pipe FD, which a starting server writes to."""
    deadline = time.monotonic() + timeout
    text = b""
    os.set_blocking(fd, False)
    try:
        while not text.endswith(b"\n"):
            try:
                chunk = os.read(fd, 256)
            except BlockingIOError:
                chunk = None
            if chunk == b"":
                break
            if chunk:
                text += chunk
                continue
            if time.monotonic() > deadline:
                break
            time.sleep(0.02)
    finally:
        os.close(fd)
    if not text.endswith(b"\n"):
        raise SessionError(f"{what} did not start")
    return text.decode().strip()


def wait_until(probe, timeout, interval=0.05):
    """Calls PROBE until it returns something true or TIMEOUT seconds pass;
    returns its last result."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result or time.monotonic() > deadline:
            return result
        time.sleep(interval)


class Processes:
    """The processes a test started, each ended only while still its child."""

    def __init__(self):
        self._running = []

    def start(self, command, *, log=None, cwd=None, env=None, pass_fds=()):
        """Starts COMMAND with its output in the file LOG (None: this
        process's own output)."""
        with open(log or os.devnull, "ab") as output:
            process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                       stdout=output if log else None,
                                       stderr=subprocess.STDOUT if log else None,
                                       pass_fds=pass_fds, preexec_fn=_end_with_parent)
        self._running.append(process)
        return process

    def wait(self, process, timeout):
        """The exit status once PROCESS ended (within TIMEOUT s), else None."""
        try:
            status = process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        self._forget(process)
        return status

    def stop(self, process, grace=5.0):
        """Ends PROCESS (SIGTERM, then SIGKILL after GRACE s) and reaps it."""
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(grace)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self._forget(process)

    def stop_all(self):
        """Ends the tracked processes, the last started first, each before the
        next: a process that watches another one (the accessibility bus
        launcher its session bus) sees it go and tidies up after itself."""
        for process in reversed(list(self._running)):
            self.stop(process)
        self._reap_adopted()

    def _forget(self, process):
        if process in self._running:
            self._running.remove(process)

    def _reap_adopted(self):
        """Ends and reaps the descendants that were left to this process when
        their own parents ended: as a subreaper it is their parent now."""
        for _ in range(3):
            adopted = [pid for pid in _children_of(os.getpid())
                       if pid not in {p.pid for p in self._running}]
            if not adopted:
                return
            for pid in adopted:
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            for pid in adopted:
                deadline = time.monotonic() + 5
                while True:
                    try:
                        done, _ = os.waitpid(pid, os.WNOHANG)
                    except ChildProcessError:
                        break
                    if done or time.monotonic() > deadline:
                        if not done:
                            os.kill(pid, signal.SIGKILL)
                            os.waitpid(pid, 0)
                        break
                    time.sleep(0.02)


def _children_of(pid):
    children = []
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            children += [int(n) for n in (task / "children").read_text().split()]
        except OSError:
            pass
    return children


def user_ids(name):
    entry = pwd.getpwnam(name)
    return entry.pw_uid, entry.pw_gid


class Session:
    """One private desktop. Use as a context manager:

        with Session(work, screen="1600x1200", window_manager=True) as session:
            app = session.run(NativeProgram(path), folder)

    SCREEN is the X screen's size; WINDOW_MANAGER starts openbox on it;
    ACCESSIBILITY brings up the accessibility bus, without which no program
    shows up in the accessibility tree.
    """

    def __init__(self, work, *, screen="1024x768", window_manager=False, accessibility=True):
        self.work = Path(work)
        self.screen = screen
        self.window_manager = window_manager
        self.accessibility = accessibility
        self.processes = Processes()
        self.display = None
        self.display_name = None
        self.bus_address = None
        self._runtime_dirs = {}
        self._bus = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *_):
        self.stop()

    def log(self, name):
        return self.work / f"{name}.log"

    # ---- start and stop ----------------------------------------------------

    def start(self):
        self.work.mkdir(parents=True, exist_ok=True)
        # Programs run as another user reach their runtime folders through it.
        self.work.chmod(0o755)
        _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1)
        # A test ended by a signal still stops what it started.
        for number in (signal.SIGTERM, signal.SIGHUP):
            signal.signal(number, _exit_on_signal)
        self._start_x_server()
        if self.window_manager:
            self._start_openbox()
        if self.accessibility:
            self._start_buses()

    def stop(self):
        # Closed while its server still runs: once the server has gone, a
        # request on the connection raises.
        if self.display is not None:
            self.display.close()
            self.display = None
        self.processes.stop_all()

    def _start_x_server(self):
        # Xvfb picks a free display itself and writes its number once it
        # accepts clients. Without -noreset it resets whenever its last client
        # leaves, and a program started during the reset cannot connect.
        # Without -r a key held past the server's repeat delay types again:
        # a test stalled between a key's press and its release on a busy
        # machine would then send a second Tab or Space that nobody typed.
        read_end, write_end = os.pipe()
        try:
            self.processes.start(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.screen}x24",
                 "-nolisten", "tcp", "-noreset", "-r"], log=self.log("xvfb"),
                pass_fds=[write_end])
        finally:
            os.close(write_end)
        number = _read_line(read_end, 20, f"Xvfb ({self.log('xvfb')})")
        self.display_name = f":{number}"
        os.environ["DISPLAY"] = self.display_name
        # Imported here: the command's tests use the harness's folders and
        # processes under whichever Python runs them, which may lack python3-xlib.
        from . import x11
        self.display = x11.Display(self.display_name)

    def _start_openbox(self):
        # Debian's own configuration, none of the user's; openbox runs its
        # --startup command once it manages the screen.
        home = self.work / "openbox-home"
        home.mkdir(exist_ok=True)
        ready = self.work / "openbox-ready"
        env = dict(self._base_environment(), XDG_CONFIG_HOME=str(home), XDG_CACHE_HOME=str(home))
        self.processes.start(["openbox", "--sm-disable", "--config-file",
                              "/etc/xdg/openbox/rc.xml", "--startup", f"touch {ready}"],
                             log=self.log("openbox"), env=env)
        if not wait_until(ready.exists, 20):
            raise SessionError(f"openbox did not start: {self.log('openbox').read_text()}")

    def _start_buses(self):
        socket = self.work / "session-bus"
        config = self.work / "session-bus.conf"
        config.write_text(_BUS_CONFIG.format(socket=socket))
        read_end, write_end = os.pipe()
        try:
            self._bus = self.processes.start(
                ["dbus-daemon", f"--config-file={config}", "--nofork", "--nosyslog",
                 f"--print-address={write_end}"],
                log=self.log("session-bus"), pass_fds=[write_end])
        finally:
            os.close(write_end)
        self.bus_address = _read_line(read_end, 20, "the session bus")
        # Connecting to a socket takes write permission on it.
        os.chmod(socket, 0o777)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address

        # The accessibility bus runs as the user a program may be started as
        # (nobody, when the test runs as root): a bus admits its own user, and
        # root is admitted to every accessibility bus.
        user = "nobody" if os.geteuid() == 0 else None
        env = self.environment(user)
        self.processes.start(as_user(user) + ["/usr/libexec/at-spi-bus-launcher",
                                               "--launch-immediately", "--a11y=1"],
                             log=self.log("accessibility-bus"), env=env)
        address = wait_until(lambda: self.display.property(self.display.root, "AT_SPI_BUS"), 20)
        if not address:
            raise SessionError("the accessibility bus did not start: "
                               + self.log("accessibility-bus").read_text())
        os.environ["AT_SPI_BUS_ADDRESS"] = address[1].decode()

    # ---- what a program is started with -------------------------------------

    def _base_environment(self):
        env = {k: v for k, v in os.environ.items() if k not in _PLATFORM_VARIABLES}
        env["DISPLAY"] = self.display_name
        return env

    def runtime_dir(self, user=None):
        """A private XDG_RUNTIME_DIR for USER (the test's own user if None)."""
        if user not in self._runtime_dirs:
            path = self.work / f"runtime-{user or 'self'}"
            path.mkdir(mode=0o700)
            if user is not None:
                os.chown(path, *user_ids(user))
            self._runtime_dirs[user] = path
        return self._runtime_dirs[user]

    def environment(self, user=None):
        """The environment of a program on this desktop, run as USER."""
        env = self._base_environment()
        env["XDG_RUNTIME_DIR"] = str(self.runtime_dir(user))
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        if self.accessibility:
            # Qt's bridge to the accessibility bus starts only when a screen
            # reader is said to be running; this starts it regardless.
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        return env

    def screenshot(self, path, area=None, *convert_options):
        """Writes a picture of the screen to PATH, of AREA (x, y, width,
        height) only if given, through ImageMagick's import and convert."""
        whole = self.work / "screen.png"
        subprocess.run(["import", "-display", self.display_name, "-window", "root", str(whole)],
                       check=True)
        crop = [] if area is None else ["-crop", "{2}x{3}+{0}+{1}".format(*area), "+repage"]
        subprocess.run(["convert", str(whole), *crop, *convert_options, str(path)], check=True)

    def run(self, launcher, folder, name="program"):
        """Starts the program LAUNCHER describes in FOLDER; see app.App."""
        from .app import App
        return App(self, launcher, Path(folder), self.log(name))


def as_user(user):
    """The command prefix that runs a program as USER (None: as ourselves)."""
    if user is None:
        return []
    return ["setpriv", f"--reuid={user}", f"--regid={pwd.getpwnam(user).pw_gid}",
            "--clear-groups"]


def _exit_on_signal(number, _frame):
    raise SystemExit(128 + number)
