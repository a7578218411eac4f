# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""What a case of tests/e2e.py needs of this machine, beyond a program and its standard streams,
and which of those needs each host may lack, so that a case that needs one is skipped there."""

import os
import sys
from enum import Enum
from pathlib import Path


class Need(Enum):
    """What a case needs of this machine beyond a program and its standard streams. Where one
    is missing, the case cannot run: it is skipped with this reason if the host may lack it
    (SKIPPED_WHERE_LACKING), and fails otherwise."""

    POSIX_HARNESS = ("pseudo-terminals, closed descriptors and a child that ignores SIGPIPE, "
                     "which this script has only on POSIX, not under Windows' own Python")
    DEV_FULL = "/dev/full, a device where every write fails; macOS has none"
    QUIET_EOF_KEY = ("a terminal that echoes nothing for Ctrl-D, as Linux's does; a BSD "
                     "terminal, as on macOS, may echo ^D")
    PIPE_SIZE = "a pipe shrunk to one page (F_SETPIPE_SZ), which only Linux has"
    UNOPENED_STREAM = ("a standard stream left unopened: Wine opens files of its own on the "
                       "free descriptor (its current folder) before it makes a Windows "
                       "program's standard handles, so that program is given that file instead; "
                       "Node opens /dev/null there before it starts a WASI module")
    SIGPIPE = ("SIGPIPE at its default, which ends a program that writes to a pipe whose reader "
               "has gone: a WASI module has no signals, and Node, which runs it, ignores "
               "SIGPIPE, so the module's write fails instead")
    CONSOLE_DRIVER = ("the console driver (tests/console_driver.cpp), which every Windows build "
                      "of the tests builds: give it with --console-driver")
    DISPLAY = ("a display for the console window that Wine draws: DISPLAY, or --display-file "
               "as the suite's Xvfb writes it (Debian: xvfb)")


# The needs that a host may lack for good, for a program of each platform: a case that needs
# anything else and cannot run fails, since that need should have been met there. Linux lacks
# nothing that its own programs need; under Wine, a Windows program's streams cannot be left
# unopened; Windows lacks what is POSIX's; macOS lacks /dev/full, one-page pipes and a quiet
# Ctrl-D. A host that is none of these has no rule, and may lack anything.
MET_ONLY_ON_POSIX = {Need.POSIX_HARNESS, Need.DEV_FULL, Need.QUIET_EOF_KEY, Need.PIPE_SIZE,
                     Need.UNOPENED_STREAM}
SKIPPED_WHERE_LACKING = {
    ("linux", "posix"): set(),
    ("linux", "windows"): {Need.UNOPENED_STREAM},
    ("linux", "wasi"): {Need.UNOPENED_STREAM, Need.SIGPIPE},
    ("win32", "windows"): MET_ONLY_ON_POSIX,
    ("darwin", "posix"): {Need.DEV_FULL, Need.QUIET_EOF_KEY, Need.PIPE_SIZE},
    ("darwin", "wasi"): {Need.DEV_FULL, Need.QUIET_EOF_KEY, Need.PIPE_SIZE, Need.UNOPENED_STREAM,
                         Need.SIGPIPE},
}


def skipped_where_lacking(platform):
    """The needs that this host may lack for a program of that platform: a case that cannot run
    for want of these alone is skipped."""
    return SKIPPED_WHERE_LACKING.get((sys.platform, platform), set(Need))


def needs_met(platform, console_driver, display):
    met = set()
    if os.name == "posix":
        met.add(Need.POSIX_HARNESS)
        if platform == "posix":
            met.add(Need.UNOPENED_STREAM)
            met.add(Need.SIGPIPE)
    if os.name == "nt" or display:  # Windows' own console needs no display
        met.add(Need.DISPLAY)
    if console_driver and Path(console_driver).is_file():
        met.add(Need.CONSOLE_DRIVER)
    if Path("/dev/full").exists():
        met.add(Need.DEV_FULL)
    if sys.platform.startswith("linux"):
        met.add(Need.QUIET_EOF_KEY)
        met.add(Need.PIPE_SIZE)
    return met
