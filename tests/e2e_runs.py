# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Runs of the program to its end: all that it is given (its standard input, its arguments, its
environment), and all that it must give back."""

import os
import signal
import subprocess
import tempfile
from dataclasses import dataclass, field
from enum import Enum
from pathlib import Path
from typing import Union

from e2e_program import Failure, HeldDescriptors, difference, expect, start_or_fail


@dataclass(frozen=True)
class FromFile:
    """Standard input is a regular file holding these bytes."""

    data: bytes


@dataclass(frozen=True)
class FromPipe:
    """Standard input is a pipe: these bytes are written to it, and then it is closed."""

    data: bytes


class NoInput(Enum):
    CLOSED = "descriptor 0 is not open"
    DIRECTORY = "a directory, which cannot be read"


Stdin = Union[FromFile, FromPipe, NoInput]


class Stdout(Enum):
    FILE = "a regular file, read back and compared with the report"
    DEV_FULL = "/dev/full, where every write fails"
    CLOSED = "descriptor 1 is not open"
    READER_GONE = "a pipe whose reading end is already closed"


@dataclass(frozen=True)
class Run:
    """One run of the program to its end: all it is given and all it must give back."""

    stdin: Stdin = FromFile(b"")
    args: tuple = ()
    env: dict = field(default_factory=dict)  # added to the environment
    stdout: Stdout = Stdout.FILE  # a file must hold the whole report
    ignore_sigpipe: bool = False  # where there is SIGPIPE: Windows has none
    status: int = 0  # negative: killed by that signal
    says_failure: bool = False

    def __call__(self, program):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            with HeldDescriptors() as fds:  # closed before the output file is read back
                finished = self._run_to_end(program, self._stdin(tmp, fds), self._stdout(tmp, fds))
            differences = [
                difference("exit status", finished.returncode, self.status),
                difference("standard error", finished.stderr,
                           program.texts.failure if self.says_failure else b""),
            ]
            if self.stdout is Stdout.FILE:
                differences.append(difference("standard output", (tmp / "stdout").read_bytes(),
                                              program.texts.report))
            expect(*differences)

    def _stdin(self, tmp, fds):
        """The arguments of subprocess.run that give the program its standard input."""
        if self.stdin is NoInput.CLOSED:
            return {}  # the child closes it: see _prepare_child
        if self.stdin is NoInput.DIRECTORY:
            return {"stdin": fds.open(tmp, os.O_RDONLY)}
        if isinstance(self.stdin, FromPipe):
            return {"input": self.stdin.data}  # subprocess writes them to a pipe, then closes it
        (tmp / "stdin").write_bytes(self.stdin.data)
        return {"stdin": fds.open(tmp / "stdin", os.O_RDONLY)}

    def _stdout(self, tmp, fds):
        """The descriptor that the program is given as its standard output, if any."""
        if self.stdout is Stdout.FILE:
            return fds.open(tmp / "stdout", os.O_WRONLY | os.O_CREAT, 0o600)
        if self.stdout is Stdout.DEV_FULL:
            return fds.open("/dev/full", os.O_WRONLY)
        if self.stdout is Stdout.CLOSED:
            return None  # the child closes it: see _prepare_child
        reader, writer = os.pipe()
        fds.hold(writer)
        os.close(reader)
        return writer

    def _prepare_child(self):
        """What the child does before it becomes the program, or None where it need do
        nothing: it closes the descriptors that the program must not have at all, and
        ignores SIGPIPE where there is one to ignore."""
        unopened = [fd for fd, closed in ((0, self.stdin is NoInput.CLOSED),
                                          (1, self.stdout is Stdout.CLOSED)) if closed]
        ignore_sigpipe = self.ignore_sigpipe and hasattr(signal, "SIGPIPE")
        if not unopened and not ignore_sigpipe:
            return None

        def prepare():
            for fd in unopened:
                os.close(fd)
            if ignore_sigpipe:
                signal.signal(signal.SIGPIPE, signal.SIG_IGN)
        return prepare

    def _run_to_end(self, program, stdin, stdout):
        argv = program.command + list(self.args)
        try:
            return start_or_fail(argv, lambda: subprocess.run(
                argv, **stdin, stdout=stdout, stderr=subprocess.PIPE,
                env={**os.environ, **self.env}, timeout=program.timeout,
                preexec_fn=self._prepare_child()))
        except subprocess.TimeoutExpired:
            raise Failure(f"still running after {program.timeout} s: it waits for input it was "
                          "never given")
