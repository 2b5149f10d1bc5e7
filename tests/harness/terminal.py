"""A program run on a terminal of its own, as a user's shell runs it."""

import os
import pty
import subprocess

STREAMS = ("stdin", "stdout", "stderr")


def run_on_terminal(command, streams=("stdout",), cwd=None, timeout=30):
    """Runs COMMAND (a list) with each of STREAMS on a terminal of its own
    and the other standard streams on /dev/null: its exit status and every
    byte the terminal got, once the program has closed the terminal."""
    leader, follower = pty.openpty()
    redirected = {name: follower if name in streams else subprocess.DEVNULL for name in STREAMS}
    started = subprocess.Popen(command, cwd=cwd, **redirected)
    os.close(follower)
    seen = b""
    while True:
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # the terminal closed with the program
            break
        if not chunk:
            break
        seen += chunk
    os.close(leader)
    return started.wait(timeout=timeout), seen
