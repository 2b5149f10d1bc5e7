"""A program running on the session's desktop, and its windows as X shows
them: the main window, the boxes it opens over it, whether it is busy."""

import time
from pathlib import Path

from .session import wait_until


class AppError(RuntimeError):
    pass


class App:
    def __init__(self, session, launcher, folder, log):
        self.session = session
        self.launcher = launcher
        self.folder = Path(folder)
        self.log = Path(log)
        self.display = session.display
        self.status = None
        self._main = None
        self._tree = None
        self.process = session.processes.start(launcher.command(session), log=self.log,
                                               cwd=self.folder,
                                               env=launcher.environment(session))
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def log_text(self):
        try:
            return self.log.read_text(errors="replace")
        except OSError:
            return ""

    # ---- its windows -----------------------------------------------------------

    def windows(self):
        """The program's windows that are on screen, parents first."""
        display = self.display
        return [w for w in display.all_windows()
                if display.is_viewable(w) and self.launcher.owns_window(display, w, self.pid)
                and display.text_property(w, "WM_NAME") is not None]

    def _is_box(self, window):
        return self.display.numbers_property(window, "WM_TRANSIENT_FOR") is not None

    def main_window(self, timeout=20):
        """The program's one top-level window without an owner, once mapped."""
        if self._main is not None:
            return self._main

        def probe():
            found = [w for w in self.windows() if not self._is_box(w)]
            return found[0] if len(found) == 1 else None

        self._main = wait_until(lambda: probe() or (not self.running() and "ended"), timeout)
        if not self._main or self._main == "ended":
            self._main = None
            raise AppError(f"no window of the program appeared: {self.log_text()}")
        return self._main

    def boxes(self):
        """The program's windows on screen that are owned by another: its boxes."""
        return [w for w in self.windows() if self._is_box(w)]

    def wait_for_boxes(self, count, timeout=3):
        return bool(wait_until(lambda: len(self.boxes()) == count, timeout))

    def geometry(self, window=None):
        """(x, y, width, height) of the client area in root coordinates."""
        return self.display.geometry(window or self.main_window())

    # ---- is it busy? ---------------------------------------------------------

    def responds(self, window=None, timeout=10):
        """Whether the program answers a ping to WINDOW within TIMEOUT seconds;
        its answer comes after it handled all input sent to it before."""
        return self.display.ping(window or self.main_window(), timeout)

    def busy(self, samples=5, interval=0.01):
        """Whether one of the program's threads is running a statement, from
        SAMPLES looks at /proc, INTERVAL seconds apart: the thread of a
        statement under way is running (or waiting on the disk) at every
        look, or, where it also waits now and then (under Wine it does), runs
        at least a quarter of the time between the first look and the last;
        a thread that only answers events sleeps between them and runs for
        microseconds. A thread waiting for a loaded machine's
        processor still reads as running, so the answer does not depend on
        the machine's speed."""
        running, first, last = None, {}, {}
        for sample in range(samples):
            if sample:
                time.sleep(interval)
            now = set()
            try:
                tasks = list(Path(f"/proc/{self.pid}/task").iterdir())
            except OSError:
                return False
            for task in tasks:
                try:
                    # The state follows the name in parentheses, which may hold blanks.
                    state = (task / "stat").read_text().rsplit(")", 1)[1].split()[0]
                except (OSError, IndexError):
                    continue
                if state in ("R", "D"):
                    now.add(task.name)
                try:
                    # Nanoseconds run so far, where the kernel keeps the figure.
                    ran = int((task / "schedstat").read_text().split()[0])
                except (OSError, IndexError, ValueError):
                    continue
                first.setdefault(task.name, ran)
                last[task.name] = ran
            running = now if running is None else running & now
        window_ns = (samples - 1) * interval * 1e9
        return bool(running) or any(last[t] - first[t] >= window_ns / 4 for t in last)

    def settle(self, timeout=10, window=None):
        """Waits, at most TIMEOUT seconds, until the program has handled all
        input sent to it so far and then answered three pings in a row
        promptly, a tenth of a second apart, with none of its threads
        running a statement at any of them: the window answers pings while
        a statement runs (its user input held back meanwhile), so it is the
        thread that tells when the window has done what the input asked for.
        False if it stayed busy that long."""
        window = window or self.main_window()
        deadline = time.monotonic() + timeout
        prompt = 0
        while prompt < 3:
            sent = time.monotonic()
            if not self.display.ping(window, max(0.0, deadline - sent)):
                return False
            prompt = prompt + 1 if time.monotonic() - sent < 0.1 and not self.busy() else 0
            if time.monotonic() >= deadline and prompt < 3:
                return False
            if prompt < 3:
                time.sleep(0.1)
        self.display.drain()
        return True

    # ---- the end ---------------------------------------------------------------

    def close(self):
        """Closes the main window as a window manager's close button does."""
        self.display.ask_to_close(self.main_window())

    def wait_exit(self, timeout=30):
        """The exit status once the program has ended; None if it still runs
        after TIMEOUT seconds."""
        self.status = self.session.processes.wait(self.process, timeout)
        if self.status is not None:
            self.launcher.after_exit(self.session)
        return self.status

    def close_and_wait(self, timeout=30):
        self.close()
        return self.wait_exit(timeout)

    def stop(self):
        self.session.processes.stop(self.process)
        self.status = self.process.returncode

    # ---- what /proc says of it ---------------------------------------------

    def memory_kb(self, field):
        """A memory figure of /proc/PID/status in kB: VmHWM is the peak
        resident size, VmRSS the resident size now."""
        try:
            for line in Path(f"/proc/{self.pid}/status").read_text().splitlines():
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        except OSError:
            pass
        return None

    # ---- the accessibility tree ----------------------------------------------

    def tree(self, timeout=20):
        """The main window as the accessibility tree shows it."""
        if self._tree is None:
            from .tree import AccessibleWindow
            self._tree = AccessibleWindow.find(self, timeout)
        return self._tree
