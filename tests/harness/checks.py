"""Checks that report one line each and fail the test at the end, so that one
run shows every failed check."""

import math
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


def centring_slack(scale=1.0):
    """How far the two margins of a centred window may differ, in device
    pixels: the program places it in whole pixels of its own, SCALE device
    pixels each, which may leave it half of one off the middle (its margins
    then differ by one such pixel), and a frame of whole device pixels may
    add one more."""
    return math.ceil(scale) + 1


def is_centred(start, length, room, scale=1.0):
    """Whether a span LENGTH long that begins at START lies centred in ROOM,
    which begins at 0: its margins START and ROOM - START - LENGTH."""
    return abs(start - (room - start - length)) <= centring_slack(scale)
