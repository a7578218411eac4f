# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The program at a Windows console window of its own, driven by the console driver
(tests/console_driver.cpp) through Windows' own console API, on Windows or under Wine."""

import os
import subprocess

from e2e_program import (CONSOLE_SETTLE_SECONDS, REPORT_FILE, SETTLE_SECONDS, Failure,
                         difference, expect, start_or_fail)


def windows_path(path, under_wine):
    """A path as a Windows program is given it: under Wine, on its drive Z:, which a Wine
    prefix maps to the Unix root."""
    path = os.path.abspath(path)
    return "Z:" + path.replace("/", "\\") if under_wine else path


def at_console(keys, echo):
    """The program at a console window of its own, as a double-click starts it, driven through
    Windows' own console API by the console driver: the screen shows the whole report before
    any key, the program still waits after each key but the last of `keys` (the driver's key
    names), and ends with status 0 after the last, the report still standing above `echo`.
    A build that reads its input in binary mode ends after one Enter, which it reads as CR LF,
    and so does one that reads only one character."""

    def case(program):
        said = console_driver_lines(program, keys)
        expected = (["screen shows the report"] + [f"after {key}: waiting" for key in keys[:-1]]
                    + [f"after {keys[-1]}: ended with status 0"])
        expect(difference("what the program did", [line for line in said if line[:1] != "|"
                                                    and line != "screen:"], expected),
               difference("the screen at the end", [line[1:] for line in said
                                                     if line[:1] == "|"],
                          console_lines(program.texts.report) + echo))

    return case


def console_driver_lines(program, keys):
    """What the console driver says, line by line, once it has typed `keys` into the program
    at a console window of its own; the case fails if the driver could not drive it so."""
    under_wine = os.name == "posix"  # a Windows program, so the launcher is Wine
    *launcher, exe = program.command
    settle = CONSOLE_SETTLE_SECONDS if under_wine else SETTLE_SECONDS
    driver = [*launcher, os.path.abspath(program.console_driver),
              "--settle-ms", str(int(settle * 1000)),
              "--deadline-ms", str(int(program.timeout * 1000)),
              windows_path(REPORT_FILE, under_wine), windows_path(exe, under_wine), *keys]
    # The driver keeps to its deadline and ends the program on every way out: this limit is
    # for the driver itself, should it hang.
    limit = 2 * program.timeout + settle * len(keys) + 30
    try:
        finished = start_or_fail(driver, lambda: subprocess.run(
            driver, stdin=subprocess.DEVNULL, capture_output=True, timeout=limit))
    except subprocess.TimeoutExpired:
        raise Failure(f"the console driver itself was still running after {limit} s")
    said = finished.stdout.decode("ascii", "replace").splitlines()
    if finished.returncode != 0:
        shown = "\n".join(f"  {line}" for line in said)
        raise Failure(f"the console driver ended with status {finished.returncode}:\n{shown}"
                      f"{finished.stderr.decode('ascii', 'replace')}")
    return said


def console_lines(text):
    """The lines of a text as a console shows them: without trailing blanks."""
    return [line.rstrip() for line in text.decode("ascii").splitlines()]
