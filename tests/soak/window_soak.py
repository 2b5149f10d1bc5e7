#!/usr/bin/python3
"""Starts the built program on its own X server in the folder of the shipped
names file, as `./dev.sh run` does, and presses "Generate Name" with the
mouse many times, copying the shown name now and then. Checks that every
copied text is a name, that resident memory after the first hundred clicks
stays where it was (not under AddressSanitizer, whose quarantine keeps freed
memory resident), that closing the window ends the program cleanly (a
sanitized build checks for leaks there) and that the names file is byte for
byte what it was.

    window_soak.py PROGRAM DATABASE

Clicks: $QUILLBROOK_SOAK_CLICKS (default 150); growth allowed:
$QUILLBROOK_SOAK_MAX_GROWTH_KB (default 1024).
"""

import os
import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))

from harness import (NativeProgram, Person, Session, WorkFolder, differences, drive,  # noqa: E402
                     fail)

BATCH = 50
# A copied name: given name and surname, one blank between them.
NAME = re.compile(r"\S+( \S+)+")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: window_soak.py PROGRAM DATABASE")
    program, database = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    clicks = int(os.environ.get("QUILLBROOK_SOAK_CLICKS", "150"))
    max_growth_kb = int(os.environ.get("QUILLBROOK_SOAK_MAX_GROWTH_KB", "1024"))
    if clicks < 100:
        fail(f"at least 100 clicks are needed, {clicks} asked for")
    sanitized = b"__asan_init" in program.read_bytes()
    folder = database.parent
    database_before = database.read_bytes()
    folder_before = sorted(os.listdir(folder))

    with WorkFolder("window-soak-") as work, Session(work / "desktop") as session:
        app = session.run(NativeProgram(program), folder)
        window = drive(app, Person(session.display))
        seen = set()
        done = 0

        def generate_and_copy():
            nonlocal done
            window.generate()
            app.settle()
            done += 1
            shown = window.copy_name()
            if not NAME.fullmatch(shown):
                fail(f"copied {shown!r}, which is no name")
            seen.add(shown)

        # Clicks on "Generate Name" in batches of up to 50, each far enough
        # apart for its generation to run; after each batch a copy.
        def click_until(target):
            nonlocal done
            button = window.generate_button.point()
            while done < target:
                batch = min(BATCH, target - done)
                window.person.click(button, count=batch, interval=0.025)
                done += batch
                if not app.running():
                    fail(f"the program ended: {app.log_text()}")
                generate_and_copy()

        # The first copy also waits for the first tick, which opens the file.
        app.settle()
        generate_and_copy()
        click_until(100)
        time.sleep(0.5)
        series = [app.memory_kb("VmRSS")]
        for target in range(200, clicks, 100):
            click_until(target)
            series.append(app.memory_kb("VmRSS"))
        click_until(clicks)
        time.sleep(0.5)
        series.append(app.memory_kb("VmRSS"))
        first, last = series[0], series[-1]
        print("VmRSS in kB after 100 clicks and every 100 after:", " ".join(map(str, series)))
        print(f"{done} clicks, {len(seen)} different names copied; VmRSS after 100: {first} kB,"
              f" at the end: {last} kB ({last - first} kB)")
        if len(seen) < 3:
            fail(f"only {len(seen)} different names in {done} clicks")
        if sanitized:
            print("resident memory not checked under AddressSanitizer")
        elif last - first > max_growth_kb:
            fail(f"resident memory grew by {last - first} kB (at most {max_growth_kb} allowed)")

        status = app.close_and_wait()
        if status != 0:
            fail(f"closing the window ended the program with status {status}: {app.log_text()}")
        print("closed the window; the program ended with status 0")

    if database.read_bytes() != database_before:
        fail("the names file changed")
    folder_after = sorted(os.listdir(folder))
    if folder_after != folder_before:
        fail("files appeared or vanished beside the names file: "
             + "; ".join(differences(dict.fromkeys(folder_before, ""),
                                     dict.fromkeys(folder_after, ""))))
    print(f"the names file is unchanged ({len(database_before)} bytes compared)")


if __name__ == "__main__":
    main()
