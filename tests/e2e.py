#!/usr/bin/env python3
"""End-to-end tests of taulukot.

Each case runs the built program as a child process, the way a user does, and
checks the bytes it writes to standard output and standard error, its exit
status, and how it waits for input at a terminal, at a Windows console, through
pipes and from files.

    e2e.py --list [--platform posix|windows]
    e2e.py [OPTIONS] CASE -- COMMAND...
    e2e.py [--platform posix|windows] --skip REASON CASE
    e2e.py [OPTIONS] -- COMMAND...

COMMAND is the program itself, after any launcher (valgrind, qemu, wine). The
platform is the program's: a windows program writes each newline as CR LF.
--list prints every case that applies to a program of that platform. The
console.* cases of a windows program start it at a console window of its own
through the console driver (console_driver.cpp, given with --console-driver),
which types keys into it and reads its screen; under Wine they need a display
(DISPLAY, or the file that --display-file names).

A case that this machine cannot run (Need, below, says why) is skipped where
the host may lack that need (MAY_LACK): it prints the reason and exits with
status 77, which CTest counts as skipped. Elsewhere it fails: a need wrongly
unmet must not pass for a skip. --skip reports a case skipped, for a build
whose program cannot be run here at all. Without a CASE, every case for the
platform runs in turn, as for a program that no build tree holds (a download,
unpacked); the last line counts them, and the status is 1 if any failed.
"""

import argparse
import contextlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field
from enum import Enum
from pathlib import Path
from typing import AbstractSet, Callable, Optional, Union

REPORT_FILE = Path(__file__).parent / "report.txt"
REPORT = REPORT_FILE.read_bytes()
FAILURE_LINE = b"taulukot: raportin tulostus ei onnistunut\n"

SKIPPED = 77  # the exit status that Automake and CTest's SKIP_RETURN_CODE take for "skipped"

# How long a program that must stay waiting is watched before it counts as waiting. Wine's
# console takes longer to pass a key on, so a program that wrongly ends on it is given longer.
SETTLE_SECONDS = 0.5
CONSOLE_SETTLE_SECONDS = 2.0


class Need(Enum):
    """What a case needs of this machine beyond a program and its standard streams. Where one
    is missing, the case cannot run: it is skipped with this reason if the host may lack it
    (MAY_LACK), and fails otherwise."""

    POSIX_HARNESS = ("pseudo-terminals, closed descriptors and a child that ignores SIGPIPE, "
                     "which this script has only on POSIX, not under Windows' own Python")
    DEV_FULL = "/dev/full, a device where every write fails; macOS has none"
    QUIET_EOF_KEY = ("a terminal that echoes nothing for Ctrl-D, as Linux's does; a BSD "
                     "terminal, as on macOS, may echo ^D")
    PIPE_SIZE = "a pipe shrunk to one page (F_SETPIPE_SZ), which only Linux has"
    UNOPENED_STREAM = ("a standard stream left unopened: Wine opens files of its own on the "
                       "free descriptor (its current folder) before it makes a Windows "
                       "program's standard handles, so that program is given that file instead")
    WINE_TERMINAL = ("a terminal for Wine to draw a Windows console on, in a tmux pane: this "
                     "needs POSIX and Wine, not Windows itself")
    CONSOLE_DRIVER = ("the console driver (tests/console_driver.cpp), which every Windows build "
                      "of the tests builds: give it with --console-driver")
    DISPLAY = ("a display for the console window that Wine draws: DISPLAY, or --display-file "
               "as the suite's Xvfb writes it (Debian: xvfb)")


# The needs that a host may lack for good, for a program of each platform: a case that needs
# anything else and cannot run fails, since that need should have been met there. Linux lacks
# nothing that its own programs need; under Wine, a Windows program's streams cannot be left
# unopened; Windows lacks what is POSIX's; macOS lacks /dev/full, one-page pipes and a quiet
# Ctrl-D. A host that is none of these has no rule, and may lack anything.
POSIX_ONLY = {Need.POSIX_HARNESS, Need.DEV_FULL, Need.QUIET_EOF_KEY, Need.PIPE_SIZE,
              Need.UNOPENED_STREAM, Need.WINE_TERMINAL}
MAY_LACK = {
    ("linux", "posix"): set(),
    ("linux", "windows"): {Need.UNOPENED_STREAM},
    ("win32", "windows"): POSIX_ONLY,
    ("darwin", "posix"): {Need.DEV_FULL, Need.QUIET_EOF_KEY, Need.PIPE_SIZE},
}


def may_lack(platform):
    return MAY_LACK.get((sys.platform, platform), set(Need))


def needs_met(platform, console_driver, display):
    met = set()
    if os.name == "posix":
        met.add(Need.POSIX_HARNESS)
        if platform == "posix":
            met.add(Need.UNOPENED_STREAM)
        else:
            met.add(Need.WINE_TERMINAL)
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


def started(command, start):
    """start(), which starts command; a program that cannot be started fails the case with
    one line that names it, rather than with a traceback."""
    try:
        return start()
    except OSError as error:
        raise Failure(f"cannot start {command[0]}: {error.strerror or error}") from None


@contextlib.contextmanager
def running(command, **popen):
    """Starts the program and, however the case ends, leaves it not running."""
    with started(command, lambda: subprocess.Popen(command, **popen)) as proc:
        try:
            yield proc
        finally:
            if proc.poll() is None:
                proc.kill()


# --- Runs to the end: all that the program is given, and all it must give back.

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
        command, texts, timeout = program.command, program.texts, program.timeout
        closing = []  # descriptors the program must not have at all
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            stdin, stdin_bytes = None, None
            if self.stdin is NoInput.CLOSED:
                closing.append(0)
            elif self.stdin is NoInput.DIRECTORY:
                stdin = os.open(tmp, os.O_RDONLY)
            elif isinstance(self.stdin, FromPipe):
                stdin_bytes = self.stdin.data  # subprocess writes them to a pipe, then closes it
            else:
                (tmp / "stdin").write_bytes(self.stdin.data)
                stdin = os.open(tmp / "stdin", os.O_RDONLY)

            stdout = None
            if self.stdout is Stdout.FILE:
                stdout = os.open(tmp / "stdout", os.O_WRONLY | os.O_CREAT, 0o600)
            elif self.stdout is Stdout.DEV_FULL:
                stdout = os.open("/dev/full", os.O_WRONLY)
            elif self.stdout is Stdout.CLOSED:
                closing.append(1)
            else:
                reader, stdout = os.pipe()
                os.close(reader)

            ignore_sigpipe = self.ignore_sigpipe and hasattr(signal, "SIGPIPE")

            def prepare_child():
                for fd in closing:
                    os.close(fd)
                if ignore_sigpipe:
                    signal.signal(signal.SIGPIPE, signal.SIG_IGN)

            argv = command + list(self.args)
            try:
                done = started(argv, lambda: subprocess.run(
                    argv, input=stdin_bytes, stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                    env={**os.environ, **self.env}, timeout=timeout,
                    preexec_fn=prepare_child if closing or ignore_sigpipe else None))
            except subprocess.TimeoutExpired:
                raise Failure(f"still running after {timeout} s: it waits for input it was "
                              "never given")
            finally:
                for fd in (stdin, stdout):
                    if fd is not None:
                        os.close(fd)

            differences = [
                difference("exit status", done.returncode, self.status),
                difference("standard error", done.stderr,
                           texts.failure if self.says_failure else b""),
            ]
            if self.stdout is Stdout.FILE:
                differences.append(difference("standard output", (tmp / "stdout").read_bytes(),
                                              texts.report))
            expect(*differences)


# --- Watched runs: the program is given its input while it runs.

class Reader:
    """Reads a descriptor in a thread of its own, so that a read can wait with a time limit on
    every platform: Windows' Python has no select() on a pipe. The thread reads a duplicate of
    the descriptor and closes that itself once it has read the end (the writers gone, or EIO at
    a terminal's master side once its other side is closed and all read), so that closing the
    original never takes a descriptor from under a read."""

    def __init__(self, fd):
        self._fd = os.dup(fd)
        self._data = b""
        self._ended = False
        self._changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self._fd, 4096)
            except OSError:
                chunk = b""
            with self._changed:
                self._data += chunk
                self._ended = not chunk
                self._changed.notify_all()
            if not chunk:
                os.close(self._fd)
                return

    def read(self, size, timeout):
        """size bytes, or fewer if the end comes or timeout seconds pass first."""
        with self._changed:
            self._changed.wait_for(lambda: self._ended or len(self._data) >= size, timeout)
            data, self._data = self._data[:size], self._data[size:]
            return data

    def read_to_end(self, what, timeout):
        """All that is still to be read, up to the end that the writers decide by closing it.
        Fails if that end has not come within timeout seconds."""
        with self._changed:
            if not self._changed.wait_for(lambda: self._ended, timeout):
                raise Failure(f"{what} was still open after {timeout} s; read so far: "
                              f"{self._data!r}")
            data, self._data = self._data, b""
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


def send(proc, data):
    proc.stdin.write(data)
    proc.stdin.flush()


# What a terminal echoes of a key, where that is not the key itself: Enter starts a new
# line, the end-of-input key shows nothing.
ECHO = {b"\r": b"\r\n", b"\x04": b""}


def at_terminal(keys):
    """The program at a terminal: the whole report is on screen before any key is pressed,
    and the program stays until the last of `keys` has been typed.

    This script holds the terminal open itself until the program has ended. Linux's line
    discipline wakes the reader of a line before it writes that line's echo, so the program
    can read its last key, end and close the terminal before the echo is written; had it been
    the last to hold the terminal, its master side would then read as ended, and the echo
    would be lost. Held open here, the echo always comes, and once it has been read and the
    program has ended, this script closes the terminal and reads the rest up to its end, to
    see that nothing more was written."""

    def case(program):
        command, texts, timeout = program.command, program.texts, program.timeout
        master, slave = os.openpty()
        try:
            with running(command, stdin=slave, stdout=slave, stderr=slave,
                         start_new_session=True) as proc:
                # All that the terminal shows is read as it comes, so that nothing is left
                # unread when the program ends: a BSD terminal, as on macOS, may hold a closing
                # program until its output has been read.
                shown = Reader(master)
                screen = texts.report.replace(b"\n", b"\r\n")  # the terminal adds CR before LF
                expect_equal("screen before any key", shown.read(len(screen), timeout), screen)
                for n, key in enumerate(keys, 1):
                    os.write(master, key)
                    echo = ECHO.get(key, key)
                    expect_equal(f"echo of {key!r}", shown.read(len(echo), timeout), echo)
                    if n < len(keys):
                        expect_waiting(proc.poll, f"after {key!r}")
                expect_end(proc.poll, timeout, 0, f"after {keys[-1]!r}")
                os.close(slave)
                slave = None
                expect_equal("screen after the program ended",
                             shown.read_to_end("the terminal", timeout), b"")
        finally:
            for fd in (master, slave):
                if fd is not None:
                    os.close(fd)

    return case


class TmuxPane:
    """A program in a pane of a tmux server of its own. What counts is the screen as tmux
    renders it: Wine draws a Windows console with cursor-control sequences, so its raw bytes
    say little.

    The pane runs the program under sh, which waits for it, writes its exit status to a file,
    prints END_MARK on a line of its own, and then holds the terminal open until the case
    kills the tmux server (or, should the case itself be killed, for ten times its time
    limit). tmux's own record of the program cannot be relied on: under load, tmux 3.3a was
    seen to mark the pane dead and then leave the ended program unreaped, with no status, for
    over 20 s; and once the pane's last process has ended, tmux may close the terminal before
    it has read all that was written to it (seen under load: END_MARK lost in 1 of 150 runs).
    So the pane's process never ends by itself. tmux draws what the pane writes in its own
    time, so a screen captured just after the program ended may lack its last bytes; END_MARK
    is written after all of them, so a screen that shows it shows them all."""

    END_MARK = "-- taulukot ended --"

    def __init__(self, command, workdir, timeout):
        tmux = shutil.which("tmux")
        if not tmux:
            raise Failure("tmux is needed to draw the Windows console: install it")
        config = workdir / "tmux.conf"
        config.write_text("set-option -g remain-on-exit on\n")
        self.tmux = [tmux, "-S", str(workdir / "tmux.socket"), "-f", str(config)]
        self.timeout = timeout
        self.status_file = workdir / "status"
        script = (f'"$@"; echo $? >"$0"; printf "\\r\\n%s\\r\\n" "{self.END_MARK}"; '
                  f'exec sleep {int(timeout) * 10}')
        self.command("new-session", "-d", "-x", "100", "-y", "40",
                     "sh", "-c", script, str(self.status_file), *command)

    def command(self, *args):
        return subprocess.run(self.tmux + list(args), check=True, capture_output=True,
                              text=True, timeout=self.timeout).stdout

    def lines(self):
        """The pane's lines, from the first line written (-S -: with any scrolled away), each
        without trailing blanks, and without the blank lines below them."""
        lines = [line.rstrip() for line in self.command("capture-pane", "-p", "-S", "-")
                 .splitlines()]
        while lines and not lines[-1]:
            lines.pop()
        return lines

    def screen(self):
        """What the program has drawn so far: the lines above END_MARK, if sh has written it,
        without the blank lines below them."""
        lines = self.lines()
        drawn = lines[:lines.index(self.END_MARK)] if self.END_MARK in lines else lines
        while drawn and not drawn[-1]:  # sh starts END_MARK on a line of its own
            drawn.pop()
        return drawn

    def final_screen(self):
        """All that the program drew, once it has ended and tmux has drawn all of it."""
        if poll_until(lambda: self.END_MARK in self.lines() or None, self.timeout) is None:
            raise Failure(f"the pane did not show that the program ended after {self.timeout} s")
        return self.screen()

    def status(self):
        """The exit status, or None while the program runs; sh gives 128 + N for signal N."""
        written = self.status_file.read_text() if self.status_file.exists() else ""
        return int(written) if written.endswith("\n") else None

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], capture_output=True, timeout=self.timeout)


def in_wine_terminal(keys, echo):
    """The program at the Windows console that Wine draws on a terminal, as when the .exe is
    run under Wine from a Linux terminal: the whole report is drawn before any key is
    pressed, and the program stays until the last of `keys` (tmux key names) has been
    pressed. `echo` is what the console then shows below the report."""

    def case(program):
        command, texts, timeout = program.command, program.texts, program.timeout
        screen = texts_lines(texts.report)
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
                expect_equal("screen after the keys", pane.final_screen(), screen + echo)
            except Failure as failure:
                shown = "\n".join(f"  |{line}" for line in pane.lines())
                raise Failure(f"{failure}\nthe screen at the end:\n{shown}")
            finally:
                pane.close()

    return case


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
        under_wine = os.name == "posix"  # a Windows program, so the launcher is Wine
        *launcher, exe = program.command
        settle = CONSOLE_SETTLE_SECONDS if under_wine else SETTLE_SECONDS
        driver = [*launcher, os.path.abspath(program.console_driver),
                  "--settle-ms", str(int(settle * 1000)),
                  "--deadline-ms", str(int(program.timeout * 1000)),
                  windows_path(REPORT_FILE, under_wine), windows_path(exe, under_wine), *keys]
        # The driver keeps to its deadline and ends the program on every way out: this limit
        # is for the driver itself, should it hang.
        limit = 2 * program.timeout + settle * len(keys) + 30
        try:
            done = started(driver, lambda: subprocess.run(
                driver, stdin=subprocess.DEVNULL, capture_output=True, timeout=limit))
        except subprocess.TimeoutExpired:
            raise Failure(f"the console driver itself was still running after {limit} s")
        said = done.stdout.decode("ascii", "replace").splitlines()
        if done.returncode != 0:
            shown = "\n".join(f"  {line}" for line in said)
            raise Failure(f"the console driver ended with status {done.returncode}:\n{shown}"
                          f"{done.stderr.decode('ascii', 'replace')}")
        report = texts_lines(program.texts.report)
        expected = (["screen shows the report"] + [f"after {key}: waiting" for key in keys[:-1]]
                    + [f"after {keys[-1]}: ended with status 0"])
        expect(difference("what the program did", [line for line in said if line[:1] != "|"
                                                    and line != "screen:"], expected),
               difference("the screen at the end", [line[1:] for line in said
                                                     if line[:1] == "|"], report + echo))

    return case


def texts_lines(text):
    """The lines of a text as a console shows them: without trailing blanks."""
    return [line.rstrip() for line in text.decode("ascii").splitlines()]


def through_pipes(program):
    """With a pipe on each side: the report can be read before any input is written, one
    character with the pipe held open keeps the program waiting, and the second ends it."""
    command, texts, timeout = program.command, program.texts, program.timeout
    pipes = subprocess.PIPE
    with running(command, stdin=pipes, stdout=pipes, stderr=pipes) as proc:
        out, err = Reader(proc.stdout.fileno()), Reader(proc.stderr.fileno())
        expect_equal("standard output before any input", out.read(len(texts.report), timeout),
                     texts.report)
        expect_waiting(proc.poll, "with no input yet")
        send(proc, b"x")
        expect_waiting(proc.poll, "after one character")
        send(proc, b"y")
        expect_end(proc.poll, timeout, 0, "after the second character, the pipe still open")
        expect_equal("standard output after the report",
                     out.read_to_end("standard output", timeout), b"")
        expect_equal("standard error", err.read_to_end("standard error", timeout), b"")


def lost_report_still_waits(program):
    """A report that could not be written is said on standard error at once; the program
    still waits for its two characters, and then ends with status 1."""
    command, texts, timeout = program.command, program.texts, program.timeout
    with open("/dev/full", "wb") as full, \
            running(command, stdin=subprocess.PIPE, stdout=full, stderr=subprocess.PIPE) as proc:
        err = Reader(proc.stderr.fileno())
        expect_equal("standard error before any input", err.read(len(texts.failure), timeout),
                     texts.failure)
        expect_waiting(proc.poll, "with no input yet")
        send(proc, b"\n\n")
        expect_end(proc.poll, timeout, 1, "after two characters")
        expect_equal("standard error after the input",
                     err.read_to_end("standard error", timeout), b"")


def reader_gone_at_last_line(program):
    """The reader goes while the last line is still to be written. The pipe holds one page and
    is filled beforehand so that the first fourteen lines fill it exactly: the last line can
    only be written once the reader has gone, and then it fails. A program that left its last
    line in the buffer past its check of the stream would lose it and still end with status 0."""
    command, texts, timeout = program.command, program.texts, program.timeout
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


# --- The cases.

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

CONSOLE = {Need.CONSOLE_DRIVER, Need.DISPLAY}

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
        {Need.POSIX_HARNESS}, only="posix"),
    "stdout.reader-gone.at-last-line": Case(reader_gone_at_last_line,
                                            {Need.POSIX_HARNESS, Need.PIPE_SIZE}, only="posix"),
    "stdout.full.still-waits": Case(lost_report_still_waits, {Need.POSIX_HARNESS, Need.DEV_FULL}),
    "pipe.two-characters": Case(through_pipes),
    "tty.two-enters": Case(at_terminal([b"\r", b"\r"]), {Need.POSIX_HARNESS}, only="posix"),
    "tty.letter-then-enter": Case(at_terminal([b"a", b"\r"]), {Need.POSIX_HARNESS},
                                  only="posix"),
    "tty.end-of-input": Case(at_terminal([b"\x04"]), {Need.POSIX_HARNESS, Need.QUIET_EOF_KEY},
                             only="posix"),
    "console.two-enters": Case(at_console(["Enter", "Enter"], []), CONSOLE, only="windows"),
    "console.letter-then-enter": Case(at_console(["a", "Enter"], ["a"]), CONSOLE,
                                      only="windows"),
    # Ctrl-Z then Enter is end of input at a Windows console, and the console shows it as ^Z.
    "console.ctrl-z-then-enter": Case(at_console(["Ctrl-Z", "Enter"], ["^Z"]), CONSOLE,
                                      only="windows"),
    # Left out here: Ctrl-Z, which Wine's terminal console drops, and a letter then Enter,
    # which the console.* cases check at Windows' own console.
    "wine-terminal.two-enters": Case(in_wine_terminal(["Enter", "Enter"], []),
                                     {Need.WINE_TERMINAL}, only="windows"),
}


def case_names(platform):
    return [name for name, case in CASES.items() if case.only in (None, platform)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--platform", choices=("posix", "windows"), default="posix")
    parser.add_argument("--timeout", type=float, default=10.0,
                        help="seconds a run may take before it counts as hung")
    parser.add_argument("--list", action="store_true", help="print the case names and stop")
    parser.add_argument("--skip", metavar="REASON",
                        help="report the case as skipped, for this reason, without running it")
    parser.add_argument("--console-driver", metavar="EXE",
                        help="the console driver, for the console.* cases of a Windows program")
    parser.add_argument("--display-file", metavar="FILE",
                        help="under Wine, the file where the suite's Xvfb wrote its display "
                             "(by default, DISPLAY)")
    parser.add_argument("case", nargs="?")
    argv = sys.argv[1:]
    split = argv.index("--") if "--" in argv else len(argv)
    args, command = parser.parse_args(argv[:split]), argv[split + 1:]

    if args.list:
        print("\n".join(case_names(args.platform)))
        return 0
    if args.case is not None and args.case not in case_names(args.platform):
        parser.error(f"{args.case!r} is not a case for a {args.platform} program; "
                     "--list lists them")
    if not command and not args.skip:
        parser.error("give the program to run after the case: [CASE] -- COMMAND...")
    newline = b"\r\n" if args.platform == "windows" else b"\n"
    display = os.environ.get("DISPLAY")
    if args.display_file and Path(args.display_file).is_file():
        display = Path(args.display_file).read_text().strip() or None
    if args.platform == "windows" and os.name == "posix" and display:
        # Every program of a Wine prefix shares one desktop process, which stays on the display
        # that it first met: so every case gives Wine the same one.
        os.environ["DISPLAY"] = display
    program = Program(command, Texts(REPORT.replace(b"\n", newline),
                                     FAILURE_LINE.replace(b"\n", newline)),
                      args.timeout, args.console_driver, display)
    if args.case is None:
        if args.skip:
            parser.error("--skip reports one case as skipped: name it")
        results = [run_case(name, program, args) for name in case_names(args.platform)]
        print(f"{results.count(0)} passed, {results.count(1)} failed, "
              f"{results.count(SKIPPED)} skipped")
        return 1 if 1 in results else 0
    return run_case(args.case, program, args)


def run_case(name, program, args):
    """Runs one case and says how it went: 0 passed, 1 failed, SKIPPED. A case that cannot run
    here is skipped only where the host may lack what it needs (MAY_LACK); elsewhere it fails,
    so that a need wrongly unmet does not turn cases into skips."""
    case = CASES[name]
    met = needs_met(args.platform, program.console_driver, program.display)
    unmet = [need for need in Need if need in case.needs - met]
    if args.skip:
        print(f"{name}: skipped: {args.skip}", flush=True)
        return SKIPPED
    if unmet:
        reasons = "; ".join(f"it needs {need.value}" for need in unmet)
        if set(unmet) <= may_lack(args.platform):
            print(f"{name}: skipped: {reasons}", flush=True)
            return SKIPPED
        print(f"{name}: cannot run, though it should on {sys.platform} for a {args.platform} "
              f"program: {reasons}", file=sys.stderr, flush=True)
        return 1

    try:
        case.check(program)
    except Failure as failure:
        print(f"{name}: {failure}", file=sys.stderr, flush=True)
        return 1
    print(f"{name}: ok", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
