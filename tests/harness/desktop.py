#!/usr/bin/python3
"""Runs a command on a private desktop and ends with its exit status:

    desktop.py [--screen WxH] [--window-manager] [--no-accessibility] -- COMMAND...

COMMAND gets DISPLAY, a session bus and XDG_RUNTIME_DIR of its own; everything
it starts ends with the desktop.
"""

import argparse
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import Session, WorkFolder  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--screen", default="1024x768")
    parser.add_argument("--window-manager", action="store_true")
    parser.add_argument("--no-accessibility", action="store_true")
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()
    with WorkFolder("desktop-") as work, \
            Session(work, screen=options.screen, window_manager=options.window_manager,
                    accessibility=not options.no_accessibility) as session:
        command = session.processes.start(options.command, env=session.environment())
        status = session.processes.wait(command, None)
    sys.exit(status)


if __name__ == "__main__":
    main()
