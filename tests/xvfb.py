#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Starts and stops a virtual X display (Xvfb) for the console windows that Wine draws in the
cases of a Windows program, one display for the whole suite: Wine's desktop process, shared
by every program of a Wine prefix, stays on the display that it first met.

    xvfb.py start DIR     starts Xvfb on a free display; DIR/display holds its name (":N")
    xvfb.py stop DIR      stops it, and removes DIR/display

Xvfb picks the display itself (-displayfd), so that suites side by side never share one.
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

START_SECONDS = 30


def start(folder):
    xvfb = shutil.which("Xvfb")
    if not xvfb:
        print("xvfb.py: Xvfb is needed for the console windows that Wine draws: install it "
              "(Debian: xvfb)", file=sys.stderr)
        return 1
    folder.mkdir(parents=True, exist_ok=True)
    stop(folder)
    number = folder / "display-number"
    with open(number, "wb") as said, open(folder / "xvfb.log", "wb") as log:
        # A session of its own, so that CTest does not wait for it when this script ends.
        server = subprocess.Popen(
            [xvfb, "-displayfd", str(said.fileno()), "-nolisten", "tcp", "-screen", "0",
             "1024x768x24"], stdin=subprocess.DEVNULL, stdout=log, stderr=log,
            pass_fds=[said.fileno()], start_new_session=True)
    (folder / "xvfb.pid").write_text(f"{server.pid}\n")
    deadline = time.monotonic() + START_SECONDS
    while not number.read_text().endswith("\n"):  # written once Xvfb takes connections
        if server.poll() is not None or time.monotonic() > deadline:
            print(f"xvfb.py: Xvfb did not start:\n{(folder / 'xvfb.log').read_text()}",
                  file=sys.stderr)
            stop(folder)
            return 1
        time.sleep(0.05)
    display = f":{number.read_text().strip()}"
    (folder / "display").write_text(f"{display}\n")
    print(f"Xvfb on display {display}, process {server.pid}")
    return 0


def stop(folder):
    pid_file = folder / "xvfb.pid"
    if pid_file.is_file():
        pid = int(pid_file.read_text())
        # Only the Xvfb that this script started: its number may since have gone to another
        # process (where /proc tells).
        command = Path(f"/proc/{pid}/cmdline")
        if not command.exists() or b"Xvfb" in command.read_bytes():
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGTERM)
        pid_file.unlink()
    for name in ("display", "display-number"):
        (folder / name).unlink(missing_ok=True)
    return 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    action = start if sys.argv[1] == "start" else stop
    return action(Path(sys.argv[2]))


if __name__ == "__main__":
    sys.exit(main())
