# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The cases of tests/e2e.py, each by its name: what the program is given, what it must do, and
what the case needs of the machine."""

import signal
from dataclasses import dataclass
from typing import AbstractSet, Callable, Optional

from e2e_console import at_console
from e2e_needs import Need
from e2e_program import Program
from e2e_runs import FromFile, FromPipe, NoInput, Run, Stdout
from e2e_watched import at_terminal, reader_gone_at_last_line, through_pipes

# The cases of each platform: a WASI module's streams are its POSIX host's.
CASES_OF = {"posix": "posix", "windows": "windows", "wasi": "posix"}


@dataclass(frozen=True)
class Case:
    """check(program) fails the case by raising Failure. A case is listed only for the program
    platform in `only` (None: for both); `needs` says what this machine must have for it to
    run."""

    check: Callable[[Program], None]
    needs: AbstractSet[Need] = frozenset()
    only: Optional[str] = None


INPUTS = {
    "empty": b"",
    "two-enters": b"\n\n",
    "letter-enter": b"a\n",
    "one-enter": b"\n",
    "three-letters-enter": b"abc\n",
    "two-letters-no-newline": b"xy",
}

LOST_REPORT = dict(status=1, says_failure=True)

AT_CONSOLE = {Need.CONSOLE_DRIVER, Need.DISPLAY}

CASES = {
    **{f"stdin.{via}.{name}": Case(Run(stdin=kind(data)))
       for via, kind in (("file", FromFile), ("pipe", FromPipe)) for name, data in INPUTS.items()},
    "stdin.closed": Case(Run(stdin=NoInput.CLOSED), {Need.POSIX_HARNESS, Need.UNOPENED_STREAM}),
    "stdin.directory": Case(Run(stdin=NoInput.DIRECTORY), {Need.POSIX_HARNESS}),
    "args.options": Case(Run(args=("--help", "-v", "--", "1", "2"), stdin=FromFile(b"abc\n"))),
    "args.odd": Case(Run(args=("", " ", "*", "\u00e4\u00f6", "a\nb"), stdin=FromFile(b"\n\n"))),
    "args.many": Case(Run(args=tuple(str(n) for n in range(2000)), stdin=FromPipe(b"\n"))),
    "env.locale": Case(Run(env={"LC_ALL": "fi_FI.UTF-8", "LANG": "fi_FI.UTF-8",
                                "POSIXLY_CORRECT": "1"})),
    "stdout.full": Case(Run(stdout=Stdout.DEV_FULL, **LOST_REPORT),
                        {Need.POSIX_HARNESS, Need.DEV_FULL}),
    "stdout.closed": Case(Run(stdout=Stdout.CLOSED, **LOST_REPORT),
                          {Need.POSIX_HARNESS, Need.UNOPENED_STREAM}),
    # Where there is SIGPIPE it is ignored; on Windows, which has none, a pipe whose reader has
    # gone fails the write all the same: the one case of a lost report that runs there.
    "stdout.reader-gone.sigpipe-ignored": Case(
        Run(stdout=Stdout.READER_GONE, ignore_sigpipe=True, **LOST_REPORT)),
    # A Windows program has no SIGPIPE, nor a terminal's line discipline: these are POSIX's own.
    "stdout.reader-gone.sigpipe-default": Case(
        Run(stdout=Stdout.READER_GONE, status=-getattr(signal, "SIGPIPE", 0)),
        {Need.POSIX_HARNESS, Need.SIGPIPE}, only="posix"),
    "stdout.reader-gone.at-last-line": Case(reader_gone_at_last_line,
                                            {Need.POSIX_HARNESS, Need.PIPE_SIZE}, only="posix"),
    # A report that could not be written is said at once; the program still waits for its
    # two characters, and then ends with status 1.
    "stdout.full.still-waits": Case(through_pipes([(b"\n\n", "two characters")], status=1,
                                                  report_lost=True),
                                    {Need.POSIX_HARNESS, Need.DEV_FULL}),
    # One character, the pipe held open, keeps the program waiting; the second ends it.
    "pipe.two-characters": Case(through_pipes(
        [(b"x", "one character"), (b"y", "the second character, the pipe still open")])),
    "tty.two-enters": Case(at_terminal([b"\r", b"\r"]), {Need.POSIX_HARNESS}, only="posix"),
    "tty.letter-then-enter": Case(at_terminal([b"a", b"\r"]), {Need.POSIX_HARNESS},
                                  only="posix"),
    "tty.end-of-input": Case(at_terminal([b"\x04"]), {Need.POSIX_HARNESS, Need.QUIET_EOF_KEY},
                             only="posix"),
    "console.two-enters": Case(at_console(["Enter", "Enter"], []), AT_CONSOLE, only="windows"),
    "console.letter-then-enter": Case(at_console(["a", "Enter"], ["a"]), AT_CONSOLE,
                                      only="windows"),
    # Ctrl-Z then Enter is end of input at a Windows console, and the console shows it as ^Z.
    "console.ctrl-z-then-enter": Case(at_console(["Ctrl-Z", "Enter"], ["^Z"]), AT_CONSOLE,
                                      only="windows"),
}


def case_names(platform):
    return [name for name, case in CASES.items() if case.only in (None, CASES_OF[platform])]
