"""Checks that report one line each and fail the test at the end, so that one
run shows every failed check."""

import sys


class Checks:
    def __init__(self):
        self.failures = 0

    def check(self, what, passed, detail=""):
        if passed:
            print(f"ok: {what}", flush=True)
        else:
            self.failures += 1
            print(f"FAIL: {what}{': ' + str(detail) if detail else ''}", file=sys.stderr,
                  flush=True)
        return passed

    def finish(self, summary):
        if self.failures:
            sys.exit(f"{self.failures} check(s) failed")
        print(summary)


def fail(message):
    """Ends the test at once: a step it cannot go on without failed."""
    sys.exit(f"FAIL: {message}")
