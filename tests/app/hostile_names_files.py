"""Starts the real program on names files made to hurt it (the rows of
tests/harness/hostile_cases.py), one case at a time, each in a fresh working
folder on a private X server, and uses it as a person would: reads the error
box by copying it with Ctrl+C, presses "Generate Name", copies the name box,
and closes the window. For every case it checks what was shown at start and
after two clicks, that the window closed normally and the program ended with
status 0, and that the folder holds exactly the bytes it held before (or
what the engine's own recovery leaves, where the case says so). It prints
one table row per case, with the time each click took and the program's
peak memory.

    python3 -m pytest tests/app/hostile_names_files.py --program=PROGRAM \\
        --maker=MAKE_NAMES_FILE --group=GROUP [--case=CASE]...

A group's cases share one desktop; a case that asks for a desktop of its own
(another screen, a window manager) runs in a pytest of its own, since a
process keeps to the first accessibility bus it reads. With
--wine-prefix=TEMPLATE, PROGRAM is the Windows build's quillbrook.exe,
started under Wine in a copy of the prefix TEMPLATE, and MAKE_NAMES_FILE a
command that runs the Windows build of makeNamesFile there, so that the
fixtures are written, and the lock held, by the same engine and under the
same file locking as the program's; the window is worked by keyboard there
(Windows' accessibility does not reach AT-SPI), and the rows are the
group's cases that make sense on Windows.
"""

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

from harness import NativeProgram, Person, Session, WineProgram, WorkFolder, differences, drive, \
    snapshot
from harness.hostile_cases import for_linux, for_windows
from harness.hostile_makers import Fixture, SkipCase, close_window, observe, short
from harness.tree import drawn_box_texts

TABLE = "| case | at start | 1st click | 2nd click | peak memory |\n|---|---|---|---|---|"


def chosen_cases(config):
    """The rows this run is for: the group's, for the build's platform, and
    of them the cases named, if any; those asking for a desktop of their own
    last, as their desktops come after the shared one."""
    group, named = config.getoption("group"), config.getoption("case")
    rows = (for_windows if config.getoption("wine_prefix") else for_linux)(group)
    unknown = set(named) - {case.name for case in rows}
    if unknown:
        raise pytest.UsageError(f"no such case of {group} here: {', '.join(sorted(unknown))}")
    rows = [case for case in rows if not named or case.name in named]
    return [case for case in rows if not case.session] + [case for case in rows if case.session]


def pytest_generate_tests(metafunc):
    if "case" in metafunc.fixturenames:
        rows = chosen_cases(metafunc.config)
        metafunc.parametrize("case", rows, ids=[case.name for case in rows])


class Target:
    """The program under test, the maker of its names files, and how both
    are started: natively, or under Wine in a prefix of the run's own."""

    def __init__(self, config, work):
        self.program = str(Path(config.getoption("program")).resolve())
        self.maker = str(Path(config.getoption("maker")).resolve())
        self.prefix = None
        self.session_options = {}
        template = config.getoption("wine_prefix")
        if template:
            from windows.prefix import WinePrefix
            self.prefix = WinePrefix.copy_of(template, work / "prefix")
            self.prefix.keep_server()
            # The maker runs in the same prefix as the program, so that a lock
            # it holds is one the program's engine sees.
            os.environ.update(self.prefix.environment({}))
            self.session_options = {"accessibility": False, "window_manager": True}

    def launcher(self, case, program):
        if self.prefix:
            from windows.prefix import DLL_OVERRIDES
            return WineProgram(program, self.prefix.path,
                               environment={"WINEDLLOVERRIDES": DLL_OVERRIDES, **case.environment})
        return NativeProgram(program, user=case.user, environment=case.environment)


@pytest.fixture(scope="session")
def work(request):
    name = "hostile-wine-" if request.config.getoption("wine_prefix") else "hostile-"
    with WorkFolder(name) as folder:
        yield folder


@pytest.fixture(scope="session")
def target(request, work):
    made = Target(request.config, work)
    yield made
    if made.prefix:
        made.prefix.end()


@pytest.fixture(scope="session")
def desktop(work, target):
    """The desktop the group's cases share."""
    with Session(work / "session", **target.session_options) as session:
        yield session


@pytest.fixture(scope="session", autouse=True)
def left_out(request, report):
    """Says which cases of the group are none on Windows."""
    if request.config.getoption("wine_prefix") and not request.config.getoption("case"):
        group = request.config.getoption("group")
        here = {case.name for case in for_windows(group)}
        names = [case.name for case in for_linux(group) if case.name not in here]
        if names:
            report(f"not cases on Windows: {', '.join(names)}")


def test_case(case, request, work, target, report):
    own_desktop = request.config.getoption("own_desktop")
    if case.session and not own_desktop:
        row, skipped, output = run_apart(request)
        if row:
            report(TABLE, row)
        if output is not None:
            pytest.fail(output, pytrace=False)
        if skipped:
            pytest.skip(skipped)
        return
    if case.session:
        with Session(work / "session", **case.session, **target.session_options) as session:
            row, problems, skipped = run_case(session, case, target, work)
    else:
        row, problems, skipped = run_case(request.getfixturevalue("desktop"), case, target, work)
    if own_desktop:
        with open(own_desktop, "a", encoding="utf-8") as rows:
            rows.write(json.dumps({"row": row, "skipped": skipped}) + "\n")
    if row:
        report(TABLE, row)
    if problems:
        pytest.fail("\n  ".join(problems), pytrace=False)
    if skipped:
        pytest.skip(skipped)


def run_apart(request):
    """Runs this test's case on a desktop of its own, in a pytest of its own:
    its row, why it was skipped (or None), and what that pytest said if the
    case failed (or None)."""
    config = request.config
    rows = Path(request.getfixturevalue("work")) / f"{request.node.callspec.id}.rows"
    options = [f"--program={config.getoption('program')}", f"--maker={config.getoption('maker')}",
               f"--group={config.getoption('group')}", f"--own-desktop={rows}"]
    if config.getoption("wine_prefix"):
        options.append(f"--wine-prefix={config.getoption('wine_prefix')}")
    shown = subprocess.run([sys.executable, "-B", "-m", "pytest", "-q",
                            f"{__file__}::{request.node.name}", *options],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    said = [json.loads(line) for line in rows.read_text().splitlines()] if rows.exists() else []
    row = said[0]["row"] if said else None
    skipped = said[0]["skipped"] if said else None
    return row, skipped, None if shown.returncode == 0 else shown.stdout


def run_case(session, case, target, work):
    """Runs CASE on SESSION's desktop; returns its table row, the problems
    found, and why it was skipped (or None)."""
    if case.user and os.geteuid() != 0:
        reason = f"needs root to run as `{case.user}`"
        return f"| {case.name} | skipped: {reason} | | | |", [], reason
    folder, aside = work / case.name / "dir", work / case.name / "aside"
    folder.mkdir(parents=True)
    aside.mkdir()
    for path in (work / case.name, folder):
        path.chmod(0o755)
    fixture = Fixture(folder, aside, target.maker, session.processes, session.display_name)
    program = target.program
    try:
        started_in = case.step("make")(fixture) or folder
        if case.program:
            program = str(case.step("program")(fixture, program))
    except SkipCase as reason:
        for process in fixture.started:
            session.processes.stop(process)
        return f"| {case.name} | skipped: {reason} | | | |", [], str(reason)
    except Exception as failure:  # noqa: BLE001 - reported as the case's failure
        return None, [f"the fixture could not be made: {failure}"], None
    before = snapshot(folder)
    if case.ready:
        try:
            case.step("ready")(fixture)
        except SkipCase as reason:
            for process in fixture.started:
                session.processes.stop(process)
            return f"| {case.name} | skipped: {reason} | | | |", [], str(reason)

    problems = []
    app = session.run(target.launcher(case, program), started_in, f"{case.name}-program")
    try:
        app.main_window()
    except Exception as failure:  # noqa: BLE001
        app.stop()
        return None, [str(failure)], None
    window = drive(app, Person(session.display), keyboard=True if case.key else None)

    def awaited(expected):
        # Where a race may bring a box instead, it is waited for as a box.
        return next((o for o in (expected, *case.also) if o.startswith("box:")), expected)

    start, _ = observe(app, window, awaited(case.start), 5)
    if start != case.start and start not in case.also:
        problems.append(f"at start: saw '{short(start)}'")
    if case.check:
        verdict = case.step("check")(app, case.scale)
        if verdict:
            problems.append(verdict)
    if case.shape is not None:
        window.choose_shape(case.shape)

    press = (lambda: window.generate(case.key)) if case.key else window.generate
    press()
    if case.drawn is not None:
        app.settle(case.wait)
        app.wait_for_boxes(1)
        # The box breaks long runs with zero-width spaces so that they wrap.
        drawn = [text.replace("\u200b", "") for text in drawn_box_texts(app)]
        if drawn != [case.drawn]:
            problems.append(f"1st click: the box draws {[short(t) for t in drawn]}")
    first, first_ms = observe(app, window, awaited(case.first), case.wait)
    if first != case.first and first not in case.also:
        problems.append(f"1st click: saw '{short(first)}'")

    if case.between:
        case.step("between")(fixture, window)
    press()
    second, second_ms = observe(app, window, awaited(case.second), case.wait)
    if second != case.second and second not in case.also:
        problems.append(f"2nd click: saw '{short(second)}'")

    peak_kb = app.memory_kb("VmHWM") or 0

    # The window still answers: closing it ends the program, with status 0.
    status = (case.step("end") or close_window)(app)
    if status is None:
        problems.append("the program did not end when its window was closed")
        app.stop()
    elif status != case.status:
        problems.append(f"the program ended with status {status}")
    for process in fixture.started:
        session.processes.stop(process)

    if case.after:
        verdict = case.step("after")(fixture)
        if verdict:
            problems.append(f"folder: {verdict}")
    else:
        changes = differences(before, snapshot(folder))
        if changes:
            problems.append("the folder changed: " + "; ".join(changes))

    row = (f"| {case.name} | {short(start.removeprefix('box:'))} | {short(first)} ({first_ms} ms)"
           f" | {short(second)} ({second_ms} ms) | {peak_kb // 1024} MB |")
    if problems:
        problems.insert(0, f"expected '{short(case.start)}', '{short(case.first)}',"
                           f" '{short(case.second)}'")
    return row, problems, None

