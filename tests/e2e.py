#!/usr/bin/env python3
"""End-to-end tests of taulukot.

Each case runs the built program as a child process, the way a user does, and
checks the bytes it writes to standard output and standard error, its exit
status, and how it waits for input at a terminal, at a Windows console, through
pipes and from files.

    e2e.py --list [--platform posix|windows]
    e2e.py [--platform posix|windows] [--timeout SECONDS] CASE -- COMMAND...
    e2e.py [--platform posix|windows] --skip REASON CASE
    e2e.py [--platform posix|windows] [--timeout SECONDS] -- COMMAND...

COMMAND is the program itself, after any launcher (valgrind, qemu, wine). The
platform is the program's: a windows program writes each newline as CR LF.
--list prints every case that applies to a program of that platform. A case
that this machine cannot run (Need, below, says why) reports itself skipped:
it prints the reason and exits with status 77, which CTest counts as skipped.
--skip does the same for a build whose program cannot be run here at all.
Without a CASE, every case for the platform runs in turn, as for a program
that no build tree holds (a download, unpacked); the last line counts them,
and the status is 1 if any failed.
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
from typing import AbstractSet, Callable, Optional, Union

REPORT = (Path(__file__).parent / "report.txt").read_bytes()
FAILURE_LINE = b"taulukot: raportin tulostus ei onnistunut\n"

SKIPPED = 77  # the exit status that Automake and CTest's SKIP_RETURN_CODE take for "skipped"

# How long a program that must stay waiting is watched before it counts as waiting. Wine's
# console takes longer to pass a key on, so a program that wrongly ends on it is given longer.
SETTLE_SECONDS = 0.5
CONSOLE_SETTLE_SECONDS = 2.0


class Need(Enum):
    """What a case needs of this machine beyond a program and its standard streams. Where one
    is missing, the case is skipped with this reason."""

    POSIX_HARNESS = ("pseudo-terminals, closed descriptors, select on pipes and a child that "
                     "ignores SIGPIPE, which this script has only on POSIX, not under Windows' "
                     "own Python")
    DEV_FULL = "/dev/full, a device where every write fails; macOS has none"
    QUIET_EOF_KEY = ("a terminal that echoes nothing for Ctrl-D, as Linux's does; a BSD "
                     "terminal, as on macOS, may echo ^D")
    PIPE_SIZE = "a pipe shrunk to one page (F_SETPIPE_SZ), which only Linux has"
    UNOPENED_STREAM = ("a standard stream left unopened: Wine opens files of its own on the "
                       "free descriptor (its current folder) before it makes a Windows "
                       "program's standard handles, so that program is given that file instead")
    WINE_CONSOLE = ("a Windows console drawn in a tmux pane: Wine gives one to a program whose "
                    "streams are a terminal, so this needs POSIX and Wine, not Windows itself")


def needs_met(platform):
    met = set()
    if os.name == "posix":
        met.add(Need.POSIX_HARNESS)
        if platform == "posix":
            met.add(Need.UNOPENED_STREAM)
        else:
            met.add(Need.WINE_CONSOLE)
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

    def __call__(self, command, texts, timeout):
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

def read_until(fd, size, timeout):
    """Reads from fd until size bytes have come (None: any number), its writers have closed
    it, or timeout seconds pass. Gives the bytes read, and whether fd was found closed."""
    data = b""
    deadline = time.monotonic() + timeout
    while size is None or len(data) < size:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            return data, False
        try:
            chunk = os.read(fd, 4096 if size is None else size - len(data))
        except OSError:  # EIO: a terminal's master side, its other side closed and all read
            return data, True
        if not chunk:
            return data, True
        data += chunk
    return data, False


def read_for(fd, size, timeout):
    """Reads from fd until size bytes have come, the writers are gone, or timeout seconds pass."""
    return read_until(fd, size, timeout)[0]


def read_to_end(fd, what, timeout):
    """All that is still to be read from fd, up to its end: the end that its writers decide
    by closing it. Fails if that end has not come within timeout seconds."""
    data, closed = read_until(fd, None, timeout)
    if not closed:
        raise Failure(f"{what} was still open after {timeout} s; read so far: {data!r}")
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

    def case(command, texts, timeout):
        master, slave = os.openpty()
        try:
            with running(command, stdin=slave, stdout=slave, stderr=slave,
                         start_new_session=True) as proc:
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
                os.close(slave)
                slave = None
                expect_equal("screen after the program ended",
                             read_to_end(master, "the terminal", timeout), b"")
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
                expect_equal("screen after the keys", pane.final_screen(), screen + echo)
            except Failure as failure:
                shown = "\n".join(f"  |{line}" for line in pane.lines())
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
        expect_equal("standard output after the report",
                     read_to_end(out, "standard output", timeout), b"")
        expect_equal("standard error", read_to_end(proc.stderr.fileno(), "standard error",
                                                   timeout), b"")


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
        expect_equal("standard error after the input",
                     read_to_end(err, "standard error", timeout), b"")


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


# --- The cases.

@dataclass(frozen=True)
class Case:
    """check(command, texts, timeout) fails the case by raising Failure. A case is listed only
    for the program platform in `only` (None: for both); `needs` says what this machine must
    have for it to run rather than be skipped."""

    check: Callable[[list, Texts, float], None]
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

# Left out: Ctrl-Z then Enter, which is end of input at a Windows console. Wine's console drops
# the Ctrl-Z: the Enter after it reaches the program as a newline, so the program ends only on
# the next Enter, as if Ctrl-Z had not been pressed. The case would test Wine, not the program.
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
    "pipe.two-characters": Case(through_pipes, {Need.POSIX_HARNESS}),
    "tty.two-enters": Case(at_terminal([b"\r", b"\r"]), {Need.POSIX_HARNESS}, only="posix"),
    "tty.letter-then-enter": Case(at_terminal([b"a", b"\r"]), {Need.POSIX_HARNESS},
                                  only="posix"),
    "tty.end-of-input": Case(at_terminal([b"\x04"]), {Need.POSIX_HARNESS, Need.QUIET_EOF_KEY},
                             only="posix"),
    "console.two-enters": Case(at_windows_console(["Enter", "Enter"], []), {Need.WINE_CONSOLE},
                               only="windows"),
    "console.letter-then-enter": Case(at_windows_console(["a", "Enter"], ["a"]),
                                      {Need.WINE_CONSOLE}, only="windows"),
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
    texts = Texts(REPORT.replace(b"\n", newline), FAILURE_LINE.replace(b"\n", newline))
    if args.case is None:
        if args.skip:
            parser.error("--skip reports one case as skipped: name it")
        results = [run_case(name, command, texts, args) for name in case_names(args.platform)]
        print(f"{results.count(0)} passed, {results.count(1)} failed, "
              f"{results.count(SKIPPED)} skipped")
        return 1 if 1 in results else 0
    return run_case(args.case, command, texts, args)


def run_case(name, command, texts, args):
    """Runs one case and says how it went: 0 passed, 1 failed, SKIPPED."""
    case = CASES[name]
    unmet = [need for need in Need if need in case.needs - needs_met(args.platform)]
    if args.skip or unmet:
        reasons = [args.skip] if args.skip else [f"it needs {need.value}" for need in unmet]
        print(f"{name}: skipped: {'; '.join(reasons)}", flush=True)
        return SKIPPED

    try:
        case.check(command, texts, args.timeout)
    except Failure as failure:
        print(f"{name}: {failure}", file=sys.stderr, flush=True)
        return 1
    print(f"{name}: ok", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
