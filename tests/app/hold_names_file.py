#!/usr/bin/python3
"""Another program at work on a names file while the one under test opens it.

    hold_names_file.py lease FILE SECONDS
        takes a write lease on FILE and ignores the kernel's call to let go,
        for SECONDS: every other open of FILE would wait the kernel's whole
        lease-break time (45 s by default). Prints "held", or "no lease:
        REASON" and ends with status 3 where the lease cannot be taken.
    hold_names_file.py swap FILE FIFO SECONDS
        changes the places of FILE and the FIFO FIFO as fast as it can, for
        SECONDS or until SIGTERM, then leaves FILE under its own name again.
        Prints "swapping" once it has started, and the number of swaps at
        the end.
"""

import ctypes
import fcntl
import os
import signal
import stat
import sys
import time

F_SETLEASE = 1024
AT_FDCWD = -100
RENAME_EXCHANGE = 2


def lease(path, seconds):
    # The kernel tells the holder with SIGIO to let go; by default that ends
    # it, and the holder here must hold on.
    signal.signal(signal.SIGIO, signal.SIG_IGN)
    try:
        descriptor = os.open(path, os.O_RDONLY)
        fcntl.fcntl(descriptor, F_SETLEASE, fcntl.F_WRLCK)
    except OSError as error:
        print(f"no lease: {error.strerror}", flush=True)
        return 3
    print("held", flush=True)
    time.sleep(seconds)
    return 0


def swap(path, fifo, seconds):
    libc = ctypes.CDLL(None, use_errno=True)
    exchange = libc.renameat2
    exchange.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p,
                         ctypes.c_uint]
    names = (os.fsencode(path), os.fsencode(fifo))
    stopped = []
    signal.signal(signal.SIGTERM, lambda *_: stopped.append(True))
    until = time.monotonic() + seconds
    swaps = 0
    print("swapping", flush=True)
    while not stopped and time.monotonic() < until:
        if exchange(AT_FDCWD, names[0], AT_FDCWD, names[1], RENAME_EXCHANGE) != 0:
            print(f"cannot swap: {os.strerror(ctypes.get_errno())}", flush=True)
            return 3
        swaps += 1
    if stat.S_ISFIFO(os.lstat(path).st_mode):
        exchange(AT_FDCWD, names[0], AT_FDCWD, names[1], RENAME_EXCHANGE)
    print(f"{swaps} swaps", flush=True)
    return 0


def main():
    arguments = sys.argv[1:]
    if len(arguments) == 3 and arguments[0] == "lease":
        return lease(arguments[1], float(arguments[2]))
    if len(arguments) == 4 and arguments[0] == "swap":
        return swap(arguments[1], arguments[2], float(arguments[3]))
    print("usage: hold_names_file.py lease FILE SECONDS | swap FILE FIFO SECONDS",
          file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
