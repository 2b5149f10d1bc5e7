"""The options of the hostile names-file runner (hostile_names_files.py)."""


def pytest_addoption(parser):
    group = parser.getgroup("hostile names files")
    group.addoption("--program", help="the program to start: quillbrook, or quillbrook.exe")
    group.addoption("--maker", help="the makeNamesFile command that writes the fixtures")
    group.addoption("--group", help="the group of hostile_cases.py whose cases run")
    group.addoption("--case", action="append", default=[],
                    help="a case of the group to run alone (again for more)")
    group.addoption("--wine-prefix", help="run the Windows build under Wine, in a copy of this"
                    " prefix")
    group.addoption("--own-desktop", help=("run the one case chosen on a desktop of its own and"
                                           " write its row to this file"))
