"""What every pytest run of the tests shares: `report`, which keeps lines
(the rows of a table, say) that are printed after the run, under their
heading, whatever pytest does with the tests' own output."""

import pytest

REPORT = pytest.StashKey[dict]()


def pytest_configure(config):
    config.stash[REPORT] = {}


@pytest.fixture(scope="session")
def report(request):
    """report(HEADING, LINE=None): LINE under HEADING after the run; the
    heading alone when LINE is None."""
    kept = request.config.stash[REPORT]

    def add(heading, line=None):
        kept.setdefault(heading, [])
        if line is not None:
            kept[heading].append(line)
    return add


def pytest_terminal_summary(terminalreporter, config):
    for heading, lines in config.stash[REPORT].items():
        terminalreporter.write_line("")
        for line in (heading, *lines):
            terminalreporter.write_line(line)
