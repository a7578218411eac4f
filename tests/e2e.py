#!/usr/bin/env python3
"""End-to-end tests of taulukot.

Each case runs the built program as a child process, the way a user does, and
checks the bytes it writes to standard output and standard error, its exit
status, and how it waits for input at a terminal, through pipes and from files.

    e2e.py --list [--platform posix|windows]
    e2e.py [--platform posix|windows] [--timeout SECONDS] CASE -- COMMAND...

COMMAND is the program itself, after any launcher (valgrind, wine). The
platform is the program's: a windows program writes each newline as CR LF.
Only the cases that make sense for it, and for the system this script runs
on, are listed.
"""

import argparse
import contextlib
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path

REPORT = (Path(__file__).parent / "report.txt").read_bytes()
FAILURE_LINE = b"taulukot: raportin tulostus ei onnistunut\n"

# How long a program that must stay waiting is watched before it counts as waiting.
SETTLE_SECONDS = 0.5

# What a case needs beyond a program and its standard streams.
ANYWHERE = "anywhere"
POSIX_HARNESS = "posix harness"  # closed descriptors, /dev/full, select on pipes
POSIX_PROGRAM = "posix program"  # SIGPIPE, a terminal's line discipline

CLOSED = "closed"
DIRECTORY = "directory"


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
class Run:
    """One run of the program to its end: all it is given and all it must give back."""

    stdin: object = b""  # bytes to read, or CLOSED, or DIRECTORY
    stdin_via: str = "file"  # how the bytes reach it: "file" or "pipe"
    args: tuple = ()
    env: dict = field(default_factory=dict)  # added to the environment
    stdout: str = "file"  # "file", "/dev/full", CLOSED, or "reader-gone"
    ignore_sigpipe: bool = False
    status: int = 0  # negative: killed by that signal
    writes_report: bool = True
    says_failure: bool = False
    needs: str = ANYWHERE


INPUTS = {
    "empty": b"",
    "two-enters": b"\n\n",
    "letter-enter": b"a\n",
    "one-enter": b"\n",
    "three-letters-enter": b"abc\n",
    "two-letters-no-newline": b"xy",
}

LOST_REPORT = dict(status=1, writes_report=False, says_failure=True, needs=POSIX_HARNESS)

RUNS = {
    **{f"stdin.{via}.{name}": Run(stdin=data, stdin_via=via)
       for via in ("file", "pipe") for name, data in INPUTS.items()},
    "stdin.closed": Run(stdin=CLOSED, needs=POSIX_HARNESS),
    "stdin.directory": Run(stdin=DIRECTORY, needs=POSIX_HARNESS),
    "args.options": Run(args=("--help", "-v", "--", "1", "2"), stdin=b"abc\n"),
    "args.odd": Run(args=("", " ", "*", "\u00e4\u00f6", "a\nb"), stdin=b"\n\n"),
    "args.many": Run(args=tuple(str(n) for n in range(2000)), stdin=b"\n", stdin_via="pipe"),
    "env.locale": Run(env={"LC_ALL": "fi_FI.UTF-8", "LANG": "fi_FI.UTF-8", "POSIXLY_CORRECT": "1"}),
    "stdout.full": Run(stdout="/dev/full", **LOST_REPORT),
    "stdout.closed": Run(stdout=CLOSED, **LOST_REPORT),
    "stdout.reader-gone.sigpipe-ignored": Run(stdout="reader-gone", ignore_sigpipe=True,
                                              **LOST_REPORT),
    "stdout.reader-gone.sigpipe-default": Run(stdout="reader-gone",
                                              status=-getattr(signal, "SIGPIPE", 0),
                                              writes_report=False, needs=POSIX_PROGRAM),
}


def run_to_end(case, command, texts, timeout):
    closing = []  # descriptors the program must not have at all
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        stdin, stdin_bytes = None, None
        if case.stdin == CLOSED:
            closing.append(0)
        elif case.stdin == DIRECTORY:
            stdin = os.open(tmp, os.O_RDONLY)
        elif case.stdin_via == "pipe":
            stdin_bytes = case.stdin  # subprocess writes them to a pipe, then closes it
        else:
            (tmp / "stdin").write_bytes(case.stdin)
            stdin = os.open(tmp / "stdin", os.O_RDONLY)

        stdout = None
        if case.stdout == "file":
            stdout = os.open(tmp / "stdout", os.O_WRONLY | os.O_CREAT, 0o600)
        elif case.stdout == CLOSED:
            closing.append(1)
        elif case.stdout == "reader-gone":
            reader, stdout = os.pipe()
            os.close(reader)
        else:
            stdout = os.open(case.stdout, os.O_WRONLY)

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
        if case.stdout == "file":
            differences.append(difference("standard output", (tmp / "stdout").read_bytes(),
                                          texts.report if case.writes_report else b""))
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


def expect_waiting(proc, after):
    time.sleep(SETTLE_SECONDS)
    if proc.poll() is not None:
        raise Failure(f"ended with status {proc.returncode} {after}; it should still be waiting")


def expect_end(proc, timeout, status, after):
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"still running {timeout} s {after}")
    expect_equal(f"exit status {after}", proc.returncode, status)


# What a terminal echoes of a key, where that is not the key itself: Enter starts a new
# line, the end-of-input key shows nothing.
ECHO = {b"\r": b"\r\n", b"\x04": b""}


@contextlib.contextmanager
def running(command, **streams):
    """Starts the program and, however the case ends, leaves it not running."""
    with subprocess.Popen(command, **streams) as proc:
        try:
            yield proc
        finally:
            if proc.poll() is None:
                proc.kill()


def send(proc, data):
    proc.stdin.write(data)
    proc.stdin.flush()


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
                *first_keys, last_key = keys
                for key in first_keys:
                    os.write(master, key)
                    expect_waiting(proc, f"after {key!r}")
                os.write(master, last_key)
                expect_end(proc, timeout, 0, f"after {last_key!r}")
                expect_equal("screen after the keys", read_for(master, 4096, timeout),
                             b"".join(ECHO.get(key, key) for key in keys))
        finally:
            os.close(master)

    return case


def through_pipes(command, texts, timeout):
    """With a pipe on each side: the report can be read before any input is written, one
    character with the pipe held open keeps the program waiting, and the second ends it."""
    pipes = subprocess.PIPE
    with running(command, stdin=pipes, stdout=pipes, stderr=pipes) as proc:
        out = proc.stdout.fileno()
        expect_equal("standard output before any input",
                     read_for(out, len(texts.report), timeout), texts.report)
        expect_waiting(proc, "with no input yet")
        send(proc, b"x")
        expect_waiting(proc, "after one character")
        send(proc, b"y")
        expect_end(proc, timeout, 0, "after the second character, the pipe still open")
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
        expect_waiting(proc, "with no input yet")
        send(proc, b"\n\n")
        expect_end(proc, timeout, 1, "after two characters")
        expect_equal("standard error after the input", read_for(err, 4096, timeout), b"")


WATCHED = {
    "pipe.two-characters": (POSIX_HARNESS, through_pipes),
    "stdout.full.still-waits": (POSIX_HARNESS, lost_report_still_waits),
    "tty.two-enters": (POSIX_PROGRAM, at_terminal([b"\r", b"\r"])),
    "tty.letter-then-enter": (POSIX_PROGRAM, at_terminal([b"a", b"\r"])),
    "tty.end-of-input": (POSIX_PROGRAM, at_terminal([b"\x04"])),
}


def case_names(platform):
    available = {ANYWHERE}
    if os.name == "posix":
        available.add(POSIX_HARNESS)
        if platform == "posix":
            available.add(POSIX_PROGRAM)
    return [name for name, case in RUNS.items() if case.needs in available] + \
           [name for name, (needs, _) in WATCHED.items() if needs in available]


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
