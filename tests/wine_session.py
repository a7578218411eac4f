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
from pathlib import Path

WAIT_SECONDS = 120  # Wine's first start in a session is slow on a busy machine


def run(command, log, env=None):
    """Runs one command of the session, its output to log; returns its exit status."""
    try:
        return subprocess.run(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                              env=env, timeout=WAIT_SECONDS, check=False).returncode
    except subprocess.TimeoutExpired:
        print(f"wine_session.py: {command[0]} {command[1]} did not end in {WAIT_SECONDS} s",
              file=sys.stderr)
        return 1


def start(wine, wineserver, display_file, log_path):
    display = display_file.read_text().strip() if display_file.is_file() else ""
    if not display:
        print(f"wine_session.py: {display_file} names no display: the suite's Xvfb is not up",
              file=sys.stderr)
        return 1
    log_path.parent.mkdir(parents=True, exist_ok=True)
    with open(log_path, "wb") as log:
        stopped = stop(wineserver, log)  # one left by a suite that a signal stopped
        # wineserver -p returns once the server takes connections, the server in the
        # background; its standard error and its programs' are the log, so CTest does not wait
        # for them when this script ends.
        started = stopped or run([wineserver, "-p"], log)
        booted = started or run([wine, "wineboot", "--init"], log,
                                env={**os.environ, "DISPLAY": display})
    if stopped or started or booted:
        what = ("the session left running would not end" if stopped else
                "wineserver -p failed" if started else "wineboot --init failed")
        print(f"wine_session.py: {what}:\n{log_path.read_text(errors='replace')}",
              file=sys.stderr)
        stop(wineserver, subprocess.DEVNULL)
        return 1
    print(f"Wine's session of {os.environ.get('WINEPREFIX')} is up, on display {display}; "
          f"its programs write to {log_path}")
    return 0


def stop(wineserver, log):
    # -k ends the server and its programs (status 1 where there is none); -w waits for the end.
    run([wineserver, "-k"], log)
    return run([wineserver, "-w"], log)


def main():
    args = sys.argv[1:]
    if args[:1] == ["start"] and len(args) == 5:
        return start(args[1], args[2], Path(args[3]), Path(args[4]))
    if args[:1] == ["stop"] and len(args) == 2:
        return stop(args[1], subprocess.DEVNULL)
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
