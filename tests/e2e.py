#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""End-to-end tests of taulukot.

Each case runs the built program as a child process, the way a user does, and
checks the bytes it writes to standard output and standard error, its exit
status, and how it waits for input at a terminal, at a Windows console, through
pipes and from files.

    e2e.py --list [--platform posix|windows|wasi]
    e2e.py [OPTIONS] CASE -- COMMAND...
    e2e.py [--platform posix|windows|wasi] --skip REASON CASE
    e2e.py [OPTIONS] -- COMMAND...

COMMAND is the program itself, after any launcher (valgrind, qemu, wine). The
platform is the program's: a windows program writes each newline as CR LF; a
wasi program is a WebAssembly module, which COMMAND runs under a WASI runtime
(tests/wasi-run.mjs, Node's own), and has the cases of a posix program.
--list prints every case that applies to a program of that platform. The
console.* cases of a windows program start it at a console window of its own
through the console driver (console_driver.cpp, given with --console-driver),
which types keys into it and reads its screen; under Wine they need a display
(DISPLAY, or the file that --display-file names).

A case that this machine cannot run (Need, in e2e_needs.py, says why) is skipped
where the host may lack that need (SKIPPED_WHERE_LACKING): it prints the reason and
exits with status 77, which CTest counts as skipped. Elsewhere it fails: a need
wrongly unmet must not pass for a skip. --skip reports a case skipped, for a
build whose program cannot be run here at all. Without a CASE, every case for
the platform runs in turn, as for a program that no build tree holds (a
download, unpacked); the last line counts them, and the status is 1 if any
failed.

The cases are a table, CASES in e2e_cases.py; beside it, the parts that they are made of:
e2e_program.py (the program, its texts, a case's failure), e2e_runs.py (runs to the end),
e2e_watched.py (at a terminal, through pipes), e2e_console.py (at a Windows console).
"""

import argparse
import os
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from e2e_cases import CASES, CASES_OF, case_names  # noqa: E402
from e2e_needs import Need, needs_met, skipped_where_lacking  # noqa: E402
from e2e_program import FAILURE_LINE, REPORT, Failure, Program, Texts  # noqa: E402

SKIPPED = 77  # the exit status that Automake and CTest's SKIP_RETURN_CODE take for "skipped"


def parse_command_line():
    """The options, and the command that runs the program. As argparse does, it exits with
    status 2 on a command line that names a case the platform lacks, gives no program to run,
    or asks for a skip but names no case."""
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--platform", choices=tuple(CASES_OF), default="posix")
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
    dashes = argv.index("--") if "--" in argv else len(argv)
    args, command = parser.parse_args(argv[:dashes]), argv[dashes + 1:]
    if args.list:
        return args, command
    if args.case is not None and args.case not in case_names(args.platform):
        parser.error(f"{args.case!r} is not a case for a {args.platform} program; "
                     "--list lists them")
    if not command and not args.skip:
        parser.error("give the program to run after the case: [CASE] -- COMMAND...")
    if args.case is None and args.skip:
        parser.error("--skip reports one case as skipped: name it")
    return args, command


def program_under_test(args, command):
    newline = b"\r\n" if args.platform == "windows" else b"\n"
    display = os.environ.get("DISPLAY")
    if args.display_file and Path(args.display_file).is_file():
        display = Path(args.display_file).read_text().strip() or None
    if args.platform == "windows" and os.name == "posix" and display:
        # Every program of a Wine prefix shares one desktop process, which stays on the display
        # that it first met: so every case gives Wine the same one.
        os.environ["DISPLAY"] = display
    return Program(command, Texts(REPORT.replace(b"\n", newline),
                                  FAILURE_LINE.replace(b"\n", newline)),
                   args.timeout, args.console_driver, display)


def main():
    args, command = parse_command_line()
    if args.list:
        print("\n".join(case_names(args.platform)))
        return 0
    program = program_under_test(args, command)
    if args.case is not None:
        return run_case(args.case, program, args)
    results = [run_case(name, program, args) for name in case_names(args.platform)]
    print(f"{results.count(0)} passed, {results.count(1)} failed, "
          f"{results.count(SKIPPED)} skipped")
    return 1 if 1 in results else 0


def run_case(name, program, args):
    """Runs one case and says how it went: 0 passed, 1 failed, SKIPPED. A case that cannot run
    here is skipped only where the host may lack what it needs (SKIPPED_WHERE_LACKING);
    elsewhere it fails, so that a need wrongly unmet does not turn cases into skips."""
    case = CASES[name]
    met = needs_met(args.platform, program.console_driver, program.display)
    unmet = [need for need in Need if need in case.needs - met]
    if args.skip:
        print(f"{name}: skipped: {args.skip}", flush=True)
        return SKIPPED
    if unmet:
        reasons = "; ".join(f"it needs {need.value}" for need in unmet)
        if set(unmet) <= skipped_where_lacking(args.platform):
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
