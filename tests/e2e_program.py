# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The program under test, as the cases of tests/e2e.py see it: what it must write, how a case
fails, and the processes and descriptors that a case holds."""

import contextlib
import os
import subprocess
from dataclasses import dataclass
from pathlib import Path
from typing import Optional

REPORT_FILE = Path(__file__).parent / "report.txt"
REPORT = REPORT_FILE.read_bytes()
FAILURE_LINE = b"taulukot: raportin tulostus ei onnistunut\n"

# How long a program that must stay waiting is watched before it counts as waiting. Wine's
# console takes longer to pass a key on, so a program that wrongly ends on it is given longer.
SETTLE_SECONDS = 0.5
CONSOLE_SETTLE_SECONDS = 2.0


class Failure(Exception):
    pass


@dataclass(frozen=True)
class Texts:
    """What the program writes, with its platform's line ends."""

    report: bytes
    failure: bytes


@dataclass(frozen=True)
class Program:
    """The program under test, and what the cases run it with."""

    command: list  # the program, after any launcher (valgrind, qemu, wine)
    texts: Texts
    timeout: float  # seconds a run may take before it counts as hung
    console_driver: Optional[str] = None
    display: Optional[str] = None  # the X display for Wine's console windows


def difference(what, actual, expected):
    if actual == expected:
        return ""
    return f"{what}:\n  expected {expected!r}\n  actual   {actual!r}"


def expect(*differences):
    """Fails with every difference found, so that the whole story is told at once."""
    found = [d for d in differences if d]
    if found:
        raise Failure("\n".join(found))


def expect_equal(what, actual, expected):
    expect(difference(what, actual, expected))


def start_or_fail(command, start):
    """start(), which starts command; a program that cannot be started fails the case with
    one line that names it, rather than with a traceback."""
    try:
        return start()
    except OSError as error:
        raise Failure(f"cannot start {command[0]}: {error.strerror or error}") from None


@contextlib.contextmanager
def running(command, **popen):
    """Starts the program and, however the case ends, leaves it not running."""
    with start_or_fail(command, lambda: subprocess.Popen(command, **popen)) as proc:
        try:
            yield proc
        finally:
            if proc.poll() is None:
                proc.kill()


class HeldDescriptors:
    """Descriptors that this script holds open: each is closed by close(), or else as the with
    block ends, however it ends."""

    def __init__(self):
        self._held = []

    def __enter__(self):
        return self

    def __exit__(self, *exc_info):
        held, self._held = self._held, []
        for fd in held:
            os.close(fd)

    def hold(self, *fds):
        self._held.extend(fds)

    def open(self, path, flags, mode=0o777):
        fd = os.open(path, flags, mode)
        self.hold(fd)
        return fd

    def close(self, fd):
        self._held.remove(fd)
        os.close(fd)
