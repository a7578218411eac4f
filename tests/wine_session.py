#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Starts and stops the one Wine session of a suite: a wineserver that stays up until it is
stopped (wineserver -p), and the programs that Wine starts once a session (wineboot --init:
services.exe, the desktop process on the suite's display, and the programs that they start).

    wine_session.py start WINE WINESERVER DISPLAY_FILE LOG
                          ends any session of the prefix, starts one; its output goes to LOG
    wine_session.py stop WINESERVER
                          ends the session and every Windows program in it, and waits for it

WINEPREFIX names the prefix. The first program of a session starts its wineserver and Wine's
own programs, and they inherit its standard error and hold it open until the session ends. Left
to Wine, a session ends as soon as no program runs (Debian's wineserver has no persistence) and
the next case starts another: that case then waits for the session's end, and its standard
error, compared exactly, gets whatever those programs say as the session ends under them
("wine client error:..."). Started here, they write to LOG, and every case joins a live session.
"""

import os
import subprocess
import sys
import time
from pathlib import Path

# The commands of a start or a stop share SESSION_SECONDS (Wine's first start in a session is
# slow on a busy machine), and those of the stop after a failed start CLEANUP_SECONDS: together
# well under the 300 s that CTest gives wine.session (tests/CMakeLists.txt), so that this
# script, not CTest, ends a command that hangs and says which.
SESSION_SECONDS = 240
CLEANUP_SECONDS = 20


def run(command, log, deadline, env=None):
    """Runs one command of the session, its output to log, ended at deadline (of
    time.monotonic()); returns its exit status."""
    seconds = max(deadline - time.monotonic(), 1)
    try:
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                              env=env, timeout=seconds, check=False).returncode
    except subprocess.TimeoutExpired:
        print(f"wine_session.py: {command[0]} {command[1]} did not end in the {seconds:.0f} s"
              " left to it", file=sys.stderr)
        return 1


def start(wine, wineserver, display_file, log_path):
    display = display_file.read_text().strip() if display_file.is_file() else ""
    if not display:
        print(f"wine_session.py: {display_file} names no display: the suite's Xvfb is not up",
              file=sys.stderr)
        return 1
    log_path.parent.mkdir(parents=True, exist_ok=True)
    deadline = time.monotonic() + SESSION_SECONDS
    with open(log_path, "wb") as log:
        stop_failed = stop(wineserver, log, deadline)  # one left by a suite that a signal stopped
        # wineserver -p returns once the server takes connections, the server in the
        # background; its standard error and its programs' are the log, so CTest does not wait
        # for them when this script ends.
        serve_failed = stop_failed or run([wineserver, "-p"], log, deadline)
        boot_failed = serve_failed or run([wine, "wineboot", "--init"], log, deadline,
                                          env={**os.environ, "DISPLAY": display})
    if stop_failed or serve_failed or boot_failed:
        what = ("the session left running would not end" if stop_failed else
                "wineserver -p failed" if serve_failed else "wineboot --init failed")
        print(f"wine_session.py: {what}:\n{log_path.read_text(errors='replace')}",
              file=sys.stderr)
        stop(wineserver, subprocess.DEVNULL, time.monotonic() + CLEANUP_SECONDS)
        return 1
    print(f"Wine's session of {os.environ.get('WINEPREFIX')} is up, on display {display}; "
          f"its programs write to {log_path}")
    return 0


def stop(wineserver, log, deadline):
    # -k ends the server and its programs (status 1 where there is none); -w waits for the end.
    run([wineserver, "-k"], log, deadline)
    return run([wineserver, "-w"], log, deadline)


def main():
    args = sys.argv[1:]
    if args[:1] == ["start"] and len(args) == 5:
        return start(args[1], args[2], Path(args[3]), Path(args[4]))
    if args[:1] == ["stop"] and len(args) == 2:
        return stop(args[1], subprocess.DEVNULL, time.monotonic() + SESSION_SECONDS)
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
