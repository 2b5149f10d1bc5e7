#!/usr/bin/python3
"""The names files made to hurt the program (tests/app/hostile_names_files.py),
through the Windows build under Wine: the same cases, where they make sense on
Windows, and the same texts expected. Each case starts quillbrook.exe from the
portable folder in a fresh working folder on a private desktop (Xvfb with
openbox, as in the window tests under Wine), works the window by keyboard (Windows' accessibility does not reach AT-SPI), and checks
what it shows at start and after two clicks, that closing the window ends the
program with status 0, and that the folder holds the bytes it held before.

    hostile_names_files_under_wine.py PORTABLE_FOLDER MAKE_NAMES_FILE TEMPLATE_PREFIX GROUP [CASE...]
    hostile_names_files_under_wine.py --list-groups

With CASEs, only those of the group run (so that slow ones run side by side);
--list-groups prints what the build makes one test of each.

MAKE_NAMES_FILE is a command that runs the Windows build of makeNamesFile, so
that the fixtures are written, and the lock held, by the same engine and
under the same file locking as the program's. The group's cases run in one
Wine prefix of their own, a copy of TEMPLATE_PREFIX.
"""

import os
import sys
from dataclasses import replace
from pathlib import Path

here = Path(__file__).resolve()
sys.path.insert(0, str(here.parents[2]))
sys.path.insert(0, str(here.parents[1]))
sys.path.insert(0, str(here.parents[2] / "windows"))

import hostile_names_files as hostile  # noqa: E402
from harness import WineProgram, WorkFolder  # noqa: E402
from prefix import DLL_OVERRIDES, WinePrefix  # noqa: E402


# Groups whose cases each take long under Wine (a 10 s bound, twice, on the
# slower Windows program): each case runs as a test of its own, side by side.
CASE_BY_CASE = {"heavy", "bounds"}


def list_groups():
    """What the build makes one test of each: GROUP, or GROUP:CASE for the
    groups that run case by case; groups with no case on Windows are left out."""
    for group, cases in hostile.GROUPS.items():
        names = [case.name for case in cases if case.windows]
        if group in CASE_BY_CASE:
            print("\n".join(f"{group}:{name}" for name in names))
        elif names:
            print(group)


def main():
    if sys.argv[1:] == ["--list-groups"]:
        list_groups()
        return
    if len(sys.argv) < 5 or sys.argv[4] not in hostile.GROUPS:
        sys.exit(__doc__)
    folder, maker, template, group, *chosen = sys.argv[1:]
    program = str(Path(folder, "quillbrook.exe").resolve())
    cases = [replace(case, first=case.windows_clicks[0], second=case.windows_clicks[1])
             if case.windows_clicks else case
             for case in hostile.GROUPS[group]
             if case.windows and (not chosen or case.name in chosen)]
    unknown = set(chosen) - {case.name for case in cases}
    if unknown:
        sys.exit(f"no such case of {group} on Windows: {', '.join(sorted(unknown))}")
    left_out = [case.name for case in hostile.GROUPS[group] if not case.windows and not chosen]
    with WorkFolder("hostile-wine-") as work:
        prefix = WinePrefix.copy_of(template, work / "prefix")
        prefix.keep_server()

        def launch(case, path):
            environment = {"WINEDLLOVERRIDES": DLL_OVERRIDES, **case.environment}
            return WineProgram(path, prefix.path, environment=environment)

        # The maker runs in the same prefix as the program, so that a lock it
        # holds is one the program's engine sees.
        os.environ.update(prefix.environment({}))
        rows, failures = hostile.run_cases(cases, program, str(Path(maker).resolve()), work,
                                           launch, accessibility=False, window_manager=True)
        prefix.end()
    print()
    print("| case | at start | 1st click | 2nd click | peak memory |")
    print("|---|---|---|---|---|")
    print("\n".join(rows))
    if left_out:
        print(f"\nnot cases on Windows: {', '.join(left_out)}")
    if failures:
        sys.exit(f"{failures} case(s) failed")


if __name__ == "__main__":
    main()
