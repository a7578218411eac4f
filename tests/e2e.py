#!/usr/bin/env python3
"""End-to-end tests of taulukot.

Each case runs the built program as a child process, the way a user does, and
checks the bytes it writes to standard output and standard error, its exit
status, and how it waits for input at a terminal, at a Windows console, through
pipes and from files.

    e2e.py --list [--platform posix|windows]
    e2e.py [--platform posix|windows] [--timeout SECONDS] CASE -- COMMAND...

COMMAND is the program itself, after any launcher (valgrind, qemu, wine). The
platform is the program's: a windows program writes each newline as CR LF.
Only the cases that make sense for it, and for the system this script runs
on, are listed; Need below says why each of the others is left out.
"""

import argparse
import contextlib
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from enum import Enum
from pathlib import Path
from typing import AbstractSet, Union

REPORT = (Path(__file__).parent / "report.txt").read_bytes()
FAILURE_LINE = b"taulukot: raportin tulostus ei onnistunut\n"

# How long a program that must stay waiting is watched before it counts as waiting. Wine's
# console takes longer to pass a key on, so a program that wrongly ends on it is given longer.
SETTLE_SECONDS = 0.5
CONSOLE_SETTLE_SECONDS = 2.0


class Need(Enum):
    """What a case needs beyond a program and its standard streams, and where that is missing."""

    POSIX_HARNESS = "closed descriptors and select on pipes, which this script has only on POSIX"
    POSIX_PROGRAM = "SIGPIPE and a terminal's line discipline, which a Windows program has not"
    DEV_FULL = "/dev/full, a device where every write fails; macOS has none"
    QUIET_EOF_KEY = ("a terminal that echoes nothing for Ctrl-D, as Linux's does; a BSD "
                     "terminal, as on macOS, may echo ^D")
    PIPE_SIZE = "a pipe shrunk to one page (F_SETPIPE_SZ), which only Linux has"
    UNOPENED_STREAM = ("a standard stream left unopened: Wine opens files of its own on the "
                       "free descriptor (its current folder) before it makes a Windows "
                       "program's standard handles, so that program is given that file instead")
    WINDOWS_CONSOLE = ("a Windows console: Wine gives one to a program whose streams are a "
                       "terminal, and this script drives it in a tmux pane, so only on POSIX")


def needs_met(platform):
    met = set()
    if os.name == "posix":
        met.add(Need.POSIX_HARNESS)
        if platform == "posix":
            met.add(Need.POSIX_PROGRAM)
            met.add(Need.UNOPENED_STREAM)
        else:
            met.add(Need.WINDOWS_CONSOLE)
    if Path("/dev/full").exists():
        met.add(Need.DEV_FULL)
    if sys.platform.startswith("linux"):
        met.add(Need.QUIET_EOF_KEY)
        met.add(Need.PIPE_SIZE)
    return met


class Failure(Exception):
    pass


@dataclass(frozen=True)
class Texts:
    """What the program writes, with its platform's line ends."""

    report: bytes
    failure: bytes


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
    ignore_sigpipe: bool = False
    status: int = 0  # negative: killed by that signal
    says_failure: bool = False
    needs: AbstractSet[Need] = frozenset()


INPUTS = {
    "empty": b"",
    "two-enters": b"\n\n",
    "letter-enter": b"a\n",
    "one-enter": b"\n",
    "three-letters-enter": b"abc\n",
    "two-letters-no-newline": b"xy",
}

LOST_REPORT = dict(status=1, says_failure=True)

RUNS = {
    **{f"stdin.{via}.{name}": Run(stdin=kind(data))
       for via, kind in (("file", FromFile), ("pipe", FromPipe)) for name, data in INPUTS.items()},
    "stdin.closed": Run(stdin=NoInput.CLOSED, needs={Need.POSIX_HARNESS, Need.UNOPENED_STREAM}),
    "stdin.directory": Run(stdin=NoInput.DIRECTORY, needs={Need.POSIX_HARNESS}),
    "args.options": Run(args=("--help", "-v", "--", "1", "2"), stdin=FromFile(b"abc\n")),
    "args.odd": Run(args=("", " ", "*", "\u00e4\u00f6", "a\nb"), stdin=FromFile(b"\n\n")),
    "args.many": Run(args=tuple(str(n) for n in range(2000)), stdin=FromPipe(b"\n")),
    "env.locale": Run(env={"LC_ALL": "fi_FI.UTF-8", "LANG": "fi_FI.UTF-8", "POSIXLY_CORRECT": "1"}),
    "stdout.full": Run(stdout=Stdout.DEV_FULL, needs={Need.POSIX_HARNESS, Need.DEV_FULL},
                       **LOST_REPORT),
    "stdout.closed": Run(stdout=Stdout.CLOSED, needs={Need.POSIX_HARNESS, Need.UNOPENED_STREAM},
                         **LOST_REPORT),
    "stdout.reader-gone.sigpipe-ignored": Run(stdout=Stdout.READER_GONE, ignore_sigpipe=True,
                                              needs={Need.POSIX_HARNESS}, **LOST_REPORT),
    "stdout.reader-gone.sigpipe-default": Run(stdout=Stdout.READER_GONE,
                                              status=-getattr(signal, "SIGPIPE", 0),
                                              needs={Need.POSIX_PROGRAM}),
}


def run_to_end(case, command, texts, timeout):
    closing = []  # descriptors the program must not have at all
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        stdin, stdin_bytes = None, None
        if case.stdin is NoInput.CLOSED:
            closing.append(0)
        elif case.stdin is NoInput.DIRECTORY:
            stdin = os.open(tmp, os.O_RDONLY)
        elif isinstance(case.stdin, FromPipe):
            stdin_bytes = case.stdin.data  # subprocess writes them to a pipe, then closes it
        else:
            (tmp / "stdin").write_bytes(case.stdin.data)
            stdin = os.open(tmp / "stdin", os.O_RDONLY)

        stdout = None
        if case.stdout is Stdout.FILE:
            stdout = os.open(tmp / "stdout", os.O_WRONLY | os.O_CREAT, 0o600)
        elif case.stdout is Stdout.DEV_FULL:
            stdout = os.open("/dev/full", os.O_WRONLY)
        elif case.stdout is Stdout.CLOSED:
            closing.append(1)
        else:
            reader, stdout = os.pipe()
            os.close(reader)

        def prepare_child():
            for fd in closing:
                os.close(fd)
            if case.ignore_sigpipe:
                signal.signal(signal.SIGPIPE, signal.SIG_IGN)

        try:
            done = subprocess.run(command + list(case.args), input=stdin_bytes, stdin=stdin,
                                  stdout=stdout, stderr=subprocess.PIPE,
                                  env={**os.environ, **case.env}, timeout=timeout,
                                  preexec_fn=prepare_child if closing or case.ignore_sigpipe
                                  else None)
        except subprocess.TimeoutExpired:
            raise Failure(f"still running after {timeout} s: it waits for input it was never given")
        finally:
            for fd in (stdin, stdout):
                if fd is not None:
                    os.close(fd)

        differences = [
            difference("exit status", done.returncode, case.status),
            difference("standard error", done.stderr, texts.failure if case.says_failure else b""),
        ]
        if case.stdout is Stdout.FILE:
            differences.append(difference("standard output", (tmp / "stdout").read_bytes(),
                                          texts.report))
        expect(*differences)


def read_for(fd, size, timeout):
    """Reads from fd until size bytes have come, the writer is gone, or timeout seconds pass."""
    data = b""
    deadline = time.monotonic() + timeout
    while len(data) < size:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        try:
            chunk = os.read(fd, size - len(data))
        except OSError:  # a terminal's master side reads EIO once the program has closed it
            break
        if not chunk:
            break
        data += chunk
    return data


def poll_until(check, timeout):
    """Calls check until it gives something other than None, or timeout seconds pass."""
    deadline = time.monotonic() + timeout
    while (value := check()) is None and time.monotonic() < deadline:
        time.sleep(0.05)
    return value


def expect_waiting(status, after, settle=SETTLE_SECONDS):
    """status() is the exit status of the program, or None while it runs."""
    time.sleep(settle)
    ended = status()
    if ended is not None:
        raise Failure(f"ended with status {ended} {after}; it should still be waiting")


def expect_end(status, timeout, expected, after):
    actual = poll_until(status, timeout)
    if actual is None:
        raise Failure(f"still running {timeout} s {after}")
    expect_equal(f"exit status {after}", actual, expected)


@contextlib.contextmanager
def running(command, **popen):
    """Starts the program and, however the case ends, leaves it not running."""
    with subprocess.Popen(command, **popen) as proc:
        try:
            yield proc
        finally:
            if proc.poll() is None:
                proc.kill()


def send(proc, data):
    proc.stdin.write(data)
    proc.stdin.flush()


# What a terminal echoes of a key, where that is not the key itself: Enter starts a new
# line, the end-of-input key shows nothing.
ECHO = {b"\r": b"\r\n", b"\x04": b""}


def at_terminal(keys):
    """The program at a terminal: the whole report is on screen before any key is pressed,
    and the program stays until the last of `keys` has been typed."""

    def case(command, texts, timeout):
        master, slave = os.openpty()
        try:
            with running(command, stdin=slave, stdout=slave, stderr=slave,
                         start_new_session=True) as proc:
                os.close(slave)
                screen = texts.report.replace(b"\n", b"\r\n")  # the terminal adds CR before LF
                expect_equal("screen before any key", read_for(master, len(screen), timeout),
                             screen)
                # Each key's echo is read as the key is typed, so that nothing is left unread
                # when the program ends: a BSD terminal, as on macOS, may hold a closing
                # program until its output has been read.
                for n, key in enumerate(keys, 1):
                    os.write(master, key)
                    echo = ECHO.get(key, key)
                    expect_equal(f"echo of {key!r}", read_for(master, len(echo), timeout), echo)
                    if n < len(keys):
                        expect_waiting(proc.poll, f"after {key!r}")
                expect_end(proc.poll, timeout, 0, f"after {keys[-1]!r}")
                expect_equal("screen after the program ended",
                             read_for(master, 4096, SETTLE_SECONDS), b"")
        finally:
            os.close(master)

    return case


class TmuxPane:
    """A program in a pane of a tmux server of its own. What counts is the screen as tmux
    renders it: Wine draws a Windows console with cursor-control sequences, so its raw bytes
    say little. The pane stays after the program ends, to keep its screen.

    The pane runs the program under sh, which waits for it and writes its exit status to a
    file. tmux's own record of it cannot be relied on: under load, tmux 3.3a was seen to mark
    the pane dead and then leave the ended program unreaped, with no status, for over 20 s."""

    def __init__(self, command, workdir, timeout):
        tmux = shutil.which("tmux")
        if not tmux:
            raise Failure("tmux is needed to draw the Windows console: install it")
        config = workdir / "tmux.conf"
        config.write_text("set-option -g remain-on-exit on\n")
        self.tmux = [tmux, "-S", str(workdir / "tmux.socket"), "-f", str(config)]
        self.timeout = timeout
        self.status_file = workdir / "status"
        self.command("new-session", "-d", "-x", "100", "-y", "40",
                     "sh", "-c", '"$@"; echo $? >"$0"', str(self.status_file), *command)

    def command(self, *args):
        return subprocess.run(self.tmux + list(args), check=True, capture_output=True,
                              text=True, timeout=self.timeout).stdout

    def screen(self):
        """The pane's lines, from the first line written (-S -: with any scrolled away), each
        without trailing blanks; without the blank lines below them, nor the line that tmux adds
        when the program has ended."""
        shown = self.command("capture-pane", "-p", "-S", "-").splitlines()
        lines = [line.rstrip() for line in shown if not line.startswith("Pane is dead (")]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def status(self):
        """The exit status, or None while the program runs; sh gives 128 + N for signal N."""
        written = self.status_file.read_text() if self.status_file.exists() else ""
        return int(written) if written.endswith("\n") else None

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], capture_output=True, timeout=self.timeout)


def at_windows_console(keys, echo):
    """The program at a Windows console: the whole report is drawn before any key is pressed,
    and the program stays until the last of `keys` (tmux key names) has been pressed. `echo`
    is what the console then shows below the report. A build that reads its input in binary
    mode ends after one Enter, which it reads as CR LF."""

    def case(command, texts, timeout):
        report = texts.report.decode("ascii").replace("\r\n", "\n")
        screen = [line.rstrip() for line in report.splitlines()]  # trailing blanks do not show
        with tempfile.TemporaryDirectory() as tmp:
            pane = TmuxPane(command, Path(tmp), timeout)
            try:
                poll_until(lambda: pane.screen() == screen or None, timeout)
                expect_equal("screen before any key", pane.screen(), screen)
                *first_keys, last_key = keys
                for key in first_keys:
                    pane.command("send-keys", key)
                    expect_waiting(pane.status, f"after {key}", CONSOLE_SETTLE_SECONDS)
                pane.command("send-keys", last_key)
                expect_end(pane.status, timeout, 0, f"after {last_key}")
                expect_equal("screen after the keys", pane.screen(), screen + echo)
            except Failure as failure:
                shown = "\n".join(f"  |{line}" for line in pane.screen())
                raise Failure(f"{failure}\nthe screen at the end:\n{shown}")
            finally:
                pane.close()

    return case


def through_pipes(command, texts, timeout):
    """With a pipe on each side: the report can be read before any input is written, one
    character with the pipe held open keeps the program waiting, and the second ends it."""
    pipes = subprocess.PIPE
    with running(command, stdin=pipes, stdout=pipes, stderr=pipes) as proc:
        out = proc.stdout.fileno()
        expect_equal("standard output before any input",
                     read_for(out, len(texts.report), timeout), texts.report)
        expect_waiting(proc.poll, "with no input yet")
        send(proc, b"x")
        expect_waiting(proc.poll, "after one character")
        send(proc, b"y")
        expect_end(proc.poll, timeout, 0, "after the second character, the pipe still open")
        expect_equal("standard output after the report", read_for(out, 4096, timeout), b"")
        expect_equal("standard error", read_for(proc.stderr.fileno(), 4096, timeout), b"")


def lost_report_still_waits(command, texts, timeout):
    """A report that could not be written is said on standard error at once; the program
    still waits for its two characters, and then ends with status 1."""
    with open("/dev/full", "wb") as full, \
            running(command, stdin=subprocess.PIPE, stdout=full, stderr=subprocess.PIPE) as proc:
        err = proc.stderr.fileno()
        expect_equal("standard error before any input",
                     read_for(err, len(texts.failure), timeout), texts.failure)
        expect_waiting(proc.poll, "with no input yet")
        send(proc, b"\n\n")
        expect_end(proc.poll, timeout, 1, "after two characters")
        expect_equal("standard error after the input", read_for(err, 4096, timeout), b"")


def reader_gone_at_last_line(command, texts, timeout):
    """The reader goes while the last line is still to be written. The pipe holds one page and
    is filled beforehand so that the first fourteen lines fill it exactly: the last line can
    only be written once the reader has gone, and then it fails. A program that left its last
    line in the buffer past its check of the stream would lose it and still end with status 0."""
    import fcntl
    import termios

    reader, writer = os.pipe()
    try:
        size = fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, 4096)
        first_lines = texts.report[:texts.report.rindex(b"Taulukossa B")]
        os.write(writer, b"-" * (size - len(first_lines)))

        def queued():
            return struct.unpack("i", fcntl.ioctl(reader, termios.FIONREAD, b"\0" * 4))[0]

        with running(command, stdin=subprocess.DEVNULL, stdout=writer, stderr=subprocess.PIPE,
                     preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) as proc:
            os.close(writer)
            writer = None
            if not poll_until(lambda: queued() == size or None, timeout):
                raise Failure(f"the first fourteen lines did not fill the pipe: {queued()} of "
                              f"{size} bytes after {timeout} s")
            os.close(reader)
            reader = None
            expect_end(proc.poll, timeout, 1, "after the reader went, at the last line")
            expect_equal("standard error", proc.stderr.read(), texts.failure)
    finally:
        for fd in (reader, writer):
            if fd is not None:
                os.close(fd)


# Left out: Ctrl-Z then Enter, which is end of input at a Windows console. Wine's console drops
# the Ctrl-Z: the Enter after it reaches the program as a newline, so the program ends only on
# the next Enter, as if Ctrl-Z had not been pressed. The case would test Wine, not the program.
WATCHED = {
    "pipe.two-characters": ({Need.POSIX_HARNESS}, through_pipes),
    "stdout.full.still-waits": ({Need.POSIX_HARNESS, Need.DEV_FULL}, lost_report_still_waits),
    "stdout.reader-gone.at-last-line": ({Need.POSIX_PROGRAM, Need.PIPE_SIZE},
                                        reader_gone_at_last_line),
    "tty.two-enters": ({Need.POSIX_PROGRAM}, at_terminal([b"\r", b"\r"])),
    "tty.letter-then-enter": ({Need.POSIX_PROGRAM}, at_terminal([b"a", b"\r"])),
    "tty.end-of-input": ({Need.POSIX_PROGRAM, Need.QUIET_EOF_KEY}, at_terminal([b"\x04"])),
    "console.two-enters": ({Need.WINDOWS_CONSOLE}, at_windows_console(["Enter", "Enter"], [])),
    "console.letter-then-enter": ({Need.WINDOWS_CONSOLE},
                                  at_windows_console(["a", "Enter"], ["a"])),
}


def case_names(platform):
    met = needs_met(platform)
    return [name for name, case in RUNS.items() if case.needs <= met] + \
           [name for name, (needs, _) in WATCHED.items() if needs <= met]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--platform", choices=("posix", "windows"), default="posix")
    parser.add_argument("--timeout", type=float, default=10.0,
                        help="seconds a run may take before it counts as hung")
    parser.add_argument("--list", action="store_true", help="print the case names and stop")
    parser.add_argument("case", nargs="?")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()

    if args.list:
        print("\n".join(case_names(args.platform)))
        return 0
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if args.case not in case_names(args.platform) or not command:
        parser.error(f"give one of the listed cases and the program to run, not {args.case!r}")

    newline = b"\r\n" if args.platform == "windows" else b"\n"
    texts = Texts(REPORT.replace(b"\n", newline), FAILURE_LINE.replace(b"\n", newline))
    try:
        if args.case in RUNS:
            run_to_end(RUNS[args.case], command, texts, args.timeout)
        else:
            WATCHED[args.case][1](command, texts, args.timeout)
    except Failure as failure:
        print(f"{args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"{args.case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
