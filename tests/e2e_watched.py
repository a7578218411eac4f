# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Watched runs: the program at a terminal and through pipes, given its input while it runs, and
watched to see that it waits, and ends when it should."""

import contextlib
import os
import signal
import struct
import subprocess
import threading
import time

from e2e_program import SETTLE_SECONDS, Failure, HeldDescriptors, expect_equal, running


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


def expect_waiting(status, after):
    """status() is the exit status of the program, or None while it runs."""
    time.sleep(SETTLE_SECONDS)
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
TERMINAL_ECHO = {b"\r": b"\r\n", b"\x04": b""}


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
        timeout = program.timeout
        with HeldDescriptors() as fds:
            master, slave = os.openpty()
            fds.hold(master, slave)
            with running(program.command, stdin=slave, stdout=slave, stderr=slave,
                         start_new_session=True) as proc:
                # All that the terminal shows is read as it comes, so that nothing is left
                # unread when the program ends: a BSD terminal, as on macOS, may hold a closing
                # program until its output has been read.
                terminal = Reader(master)
                # The terminal adds CR before LF.
                screen = program.texts.report.replace(b"\n", b"\r\n")
                expect_equal("screen before any key", terminal.read(len(screen), timeout), screen)
                for n, key in enumerate(keys, 1):
                    os.write(master, key)
                    echo = TERMINAL_ECHO.get(key, key)
                    expect_equal(f"echo of {key!r}", terminal.read(len(echo), timeout), echo)
                    if n < len(keys):
                        expect_waiting(proc.poll, f"after {key!r}")
                expect_end(proc.poll, timeout, 0, f"after {keys[-1]!r}")
                fds.close(slave)
                expect_equal("screen after the program ended",
                             terminal.read_to_end("the terminal", timeout), b"")

    return case


def through_pipes(inputs, status=0, report_lost=False):
    """The program with a pipe on standard input, held open, and one on standard error. What
    it says at once can be read before any input is written: the report, from a pipe on
    standard output, or else, with standard output /dev/full, the line on standard error that
    says the report was lost. The program still waits after each of `inputs` (the bytes
    written, and what they are called) but the last, ends with `status` after the last, and
    then has written nothing more."""

    def case(program):
        timeout, pipe = program.timeout, subprocess.PIPE
        first, text, called = (("standard error", program.texts.failure, "the failure line")
                               if report_lost else
                               ("standard output", program.texts.report, "the report"))
        with contextlib.ExitStack() as held:
            stdout = held.enter_context(open("/dev/full", "wb")) if report_lost else pipe
            proc = held.enter_context(running(program.command, stdin=pipe, stdout=stdout,
                                              stderr=pipe))
            readers = {name: Reader(stream.fileno()) for name, stream in
                       (("standard output", proc.stdout), ("standard error", proc.stderr))
                       if stream}
            expect_equal(f"{first} before any input", readers[first].read(len(text), timeout),
                         text)
            expect_waiting(proc.poll, "with no input yet")
            *earlier, (last, last_called) = inputs
            for data, data_called in earlier:
                send(proc, data)
                expect_waiting(proc.poll, f"after {data_called}")
            send(proc, last)
            expect_end(proc.poll, timeout, status, f"after {last_called}")
            for name, reader in readers.items():
                expect_equal(f"{name} after {called}" if name == first else name,
                             reader.read_to_end(name, timeout), b"")

    return case


def reader_gone_at_last_line(program):
    """The reader goes while the last line is still to be written. The pipe holds one page and
    is filled beforehand so that the first fourteen lines fill it exactly: the last line can
    only be written once the reader has gone, and then it fails. A program that left its last
    line in the buffer past its check of the stream would lose it and still end with status 0."""
    import fcntl
    import termios

    report, timeout = program.texts.report, program.timeout
    with HeldDescriptors() as fds:
        reader, writer = os.pipe()
        fds.hold(reader, writer)
        size = fcntl.fcntl(writer, fcntl.F_SETPIPE_SZ, 4096)
        first_lines = report[:report.rindex(b"Taulukossa B")]
        os.write(writer, b"-" * (size - len(first_lines)))

        def queued():
            return struct.unpack("i", fcntl.ioctl(reader, termios.FIONREAD, b"\0" * 4))[0]

        with running(program.command, stdin=subprocess.DEVNULL, stdout=writer,
                     stderr=subprocess.PIPE,
                     preexec_fn=lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) as proc:
            fds.close(writer)
            if not poll_until(lambda: queued() == size or None, timeout):
                raise Failure(f"the first fourteen lines did not fill the pipe: {queued()} of "
                              f"{size} bytes after {timeout} s")
            fds.close(reader)
            expect_end(proc.poll, timeout, 1, "after the reader went, at the last line")
            expect_equal("standard error", proc.stderr.read(), program.texts.failure)
