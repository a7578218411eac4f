# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The faults that .ci/check-docs-faults plants, each as (what it is, how it is planted in a
copy of a tree, what the check must say of it), and the small tree that the bounds are planted
in. A plant gives the line where it planted the fault, {line} in what the check must say. A
plant that finds no text to change stops the run: it would prove nothing."""

from pathlib import Path


def replace(root, name, old, new, last=False):
    """Replaces the first of old in the file (the last, if last), which must hold it, and gives
    the number of the line where it did."""
    path = Path(root) / name
    text = path.read_text(encoding="utf-8")
    if old not in text:
        raise SystemExit(f"check-docs-faults: {name} holds no {old!r} to plant a fault in")
    at = text.rindex(old) if last else text.index(old)
    path.write_text(text[:at] + new + text[at + len(old):], encoding="utf-8")
    return text.count("\n", 0, at) + 1 + (old.startswith("\n"))  # the line of the change


def append(root, name, text):
    path = Path(root) / name
    path.write_text(path.read_text(encoding="utf-8") + text, encoding="utf-8")
    return len(path.read_text(encoding="utf-8").splitlines())


def write(root, name, text):
    (Path(root) / name).write_text(text, encoding="utf-8")
    return 1


def checksum_moved(root):
    """The checksum command one line down, README's length kept."""
    replace(root, "README.md", "# taulukot\ntext\n", "# taulukot\ntext\ntext\n")
    replace(root, "README.md", "text\ntext\n", "text\n", last=True)
    return 71


# The report's lines, from tests/report.txt: a line of it written out here would be a copy.
REPORT = (Path(__file__).resolve().parents[3] / "tests/report.txt").read_text()
LINES = REPORT.splitlines()
FIRST, SUM_OF_A, HEADING_OF_B = LINES[0], LINES[2], LINES[5]
LAST_BUT_ONE, LAST = LINES[-2:]
SWAPPED = REPORT.replace(f"{LAST_BUT_ONE}\n{LAST}", f"{LAST}\n{LAST_BUT_ONE}")
SUM_CHANGED = SUM_OF_A[:-1] + str(int(SUM_OF_A[-1]) + 1)
QUOTED, LETTER = LAST.split()[:2]  # CONTRIBUTING.md quotes the last line's start

DOCS_FAULTS = [
    ("a doc names a path that the tree lacks",
     lambda r: replace(r, "README.md", "[`src/main.cpp`](src/main.cpp)",
                       "[`src/main.cc`](src/main.cc)"),
     ["README.md:{line}: names src/main.cc, which the tree does not hold"]),
    ("a script's header names a path that the tree lacks",
     lambda r: replace(r, "release/fetch-sources", "(release/fetch-from-snapshot,",
                       "(release/fetch-from-archive,"),
     ["release/fetch-sources:{line}: names release/fetch-from-archive, which the tree does not "
      "hold"]),
    ("the README's sample differs from the report by a number",
     lambda r: replace(r, "README.md", f"\n{SUM_OF_A}\n", f"\n{SUM_CHANGED}\n"),
     [f"README.md:{{line}}: a copy of the report, but {SUM_CHANGED!r} where tests/report.txt "
      f"has {SUM_OF_A!r}"]),
    ("the manual page's example lost a heading's last space (its \\&)",
     lambda r: replace(r, "doc/taulukot.1.in", f"\n{HEADING_OF_B}\\&\n",
                       f"\n{HEADING_OF_B.rstrip()}\n"),
     [f"doc/taulukot.1.in:{{line}}: a copy of the report, but {HEADING_OF_B.rstrip()!r} where"]),
    ("a new copy of the report, in a file that no list names, with two lines swapped",
     lambda r: write(r, "doc/sample.txt", SWAPPED),
     [f"doc/sample.txt:{len(LINES) - 1}: a copy of the report, but {LAST!r} where "
      f"tests/report.txt has {LAST_BUT_ONE!r}"]),
    ("a quote of one line that is none of the report's",
     lambda r: replace(r, "CONTRIBUTING.md", f"`{QUOTED} {LETTER}`", f"`{QUOTED}  {LETTER}`"),
     [f"CONTRIBUTING.md:{{line}}: quotes [{QUOTED + '  ' + LETTER!r}] of the report, which is "
      "no line"]),
    ("a line of the report in a JavaScript string, changed",
     lambda r: replace(r, "bench/page.mjs", f"'{FIRST}\\\\n'", f"'{FIRST.rstrip()}\\\\n'"),
     [f"bench/page.mjs:{{line}}: quotes [{FIRST.rstrip()!r}] of the report"]),
    ("the README's table names a download by a name that the release does not give",
     lambda r: replace(r, "README.md", "`-linux-aarch64.tar.gz` |", "`-linux-arm64.tar.gz` |"),
     ["names taulukot-VERSION-linux-arm64.tar.gz, which is no file of the release",
      "the table of downloads leaves out taulukot-VERSION-linux-aarch64.tar.gz"]),
    ("the README's table names a manifest by a name that the release does not give",
     lambda r: replace(r, "README.md", "`OWNER.taulukot.locale.en-US.yaml`",
                       "`OWNER.taulukot.locale.yaml`"),
     ["README.md:{line}: names OWNER.taulukot.locale.yaml, which is no file of the release",
      "the table of downloads leaves out OWNER.taulukot.locale.en-US.yaml"]),
    ("the release notes' table leaves out the Homebrew formula",
     lambda r: replace(r, "release/release-notes.md", ", `taulukot.rb` |", " |"),
     ["release/release-notes.md:", "the table of downloads leaves out taulukot.rb"]),
    ("the release adds a download that neither table offers",
     lambda r: replace(r, "release/list-release-files", '"taulukot-$version-wasm32-wasi.wasm"',
                       '"taulukot-$version-wasm32-wasi.wasm"'
                       ' "taulukot-$version-linux-riscv64.tar.gz"'),
     ["README.md:", "release/release-notes.md:",
      "the table of downloads leaves out taulukot-VERSION-linux-riscv64.tar.gz"]),
    ("a check script that CONTRIBUTING.md's list of checks lacks",
     lambda r: write(r, ".ci/check-spelling", "#!/usr/bin/env bash\n"),
     [".ci/check-spelling:1: has no line in CONTRIBUTING.md's list of checks"]),
    ("a step of .ci/run that the list of checks lacks",
     lambda r: replace(r, ".ci/run", '"the presets each host offers" .ci/check-presets',
                       '"the spelling" codespell'),
     [".ci/run:{line}: the step presets has no line in CONTRIBUTING.md's list of checks"]),
    ("a step of .ci/run over two lines, a node script, that the list of checks lacks",
     lambda r: replace(r, "CONTRIBUTING.md", "| `tests/web/audit-page.mjs` |", "| audits |"),
     [".ci/run:", "the step page-audits has no line in CONTRIBUTING.md's list of checks"]),
    ("a line of the list of checks over 100 characters",
     lambda r: replace(r, "CONTRIBUTING.md", "| `.ci/check-presets` | each host offers just the "
                       "presets that work there |", "| `.ci/check-presets` | each host (Linux, Windows or "
                       "macOS) offers just the presets that work there |"),
     ["CONTRIBUTING.md:{line}: the list's line of .ci/check-presets is 101 characters, over 100"]),
    ("a line of the list of checks that names no check",
     lambda r: replace(r, "CONTRIBUTING.md", "| `.ci/check-presets` |", "| `.ci/check-hosts` |"),
     ["CONTRIBUTING.md:{line}: the list's line of .ci/check-hosts names no step",
      ".ci/check-presets:1: has no line"]),
    ("a doc's apt list that lacks a package of release/lib/packages.sh's",
     lambda r: replace(r, "README.md", "sudo apt-get install cmake ninja-build g++ python3\n",
                       "sudo apt-get install cmake ninja-build g++\n"),
     ["README.md:{line}: installs cmake ninja-build g++: no list of release/lib/packages.sh "
      "(its nearest, build, "
      "has python3)"]),
    ("a doc's apt list of one part of the cross kind (aarch64), one package short",
     lambda r: replace(r, "README.md", " qemu-user libc6-dev:arm64", " libc6-dev:arm64"),
     ["README.md:{line}: installs g++-aarch64-linux-gnu libc6-dev:arm64", "(its nearest, aarch64, "
      "has qemu-user)"]),
    ("release/lib/packages.sh's list gains a package that the README does not install",
     lambda r: replace(r, "release/lib/packages.sh", "build) echo cmake ninja-build g++ python3",
                       "build) echo cmake ninja-build g++ python3 python3-venv"),
     ["README.md:", "installs cmake ninja-build g++ python3: no list", "has python3-venv"]),
]

# The small tree: each bound met, just.
SMALL = {
    "README.md": "# taulukot\n" + "text\n" * 67 + "    gh attestation verify FILE\n"
                 + "    sha256sum -c --ignore-missing SHA256SUMS\n" + "text\n" * 90,
    "CONTRIBUTING.md": "# Changing taulukot\n" + ("x" * 200 + "\n") * 219,
    ".github/workflows/ci.yml": "# SPDX-License-Identifier: MIT\n" + "# why\n" * 5
                                + "jobs:\n  a:\n    steps:\n      - run: |\n"
                                + "          true\n" * 20
                                + "      - name: next\n        run: |\n          true\n",
    "release/tool": "#!/usr/bin/env bash\n" + "f() {\n" + "  true\n" * 48 + "}\n" + "true\n" * 99,
    "release/lib/tool.py": "def f():\n" + "    pass\n" * 49 + "\n\nf()\n",
    "web/page.mjs": "function f() {\n" + "  g('}');\n" * 48 + "}\nconst h = () => {\n};\n",
    "src/main.cpp": "int main() {\n" + "    // }\n" * 48 + "}\n",
}


def bounds_tree(root):
    for name, text in SMALL.items():
        (Path(root) / name).parent.mkdir(parents=True, exist_ok=True)
        (Path(root) / name).write_text(text)


BOUNDS_FAULTS = [
    ("README over 160 lines", lambda r: append(r, "README.md", "text\n"),
     ["README.md:{line}: 161 lines, over its bound of 160"]),
    ("the checksum command past README's first 70 lines",
     checksum_moved,
     ["README.md:71: sha256sum -c comes first at line 71, not within the first 70"]),
    ("CONTRIBUTING over 220 lines", lambda r: append(r, "CONTRIBUTING.md", "text\n"),
     ["CONTRIBUTING.md:{line}: 221 lines, over its bound of 220"]),
    ("a line of CONTRIBUTING over 200 characters",
     lambda r: replace(r, "CONTRIBUTING.md", "x\n", "xx\n"),
     ["CONTRIBUTING.md:{line}: a line of 201 characters, over 200"]),
    ("a workflow's opening comment of 6 lines",
     lambda r: replace(r, ".github/workflows/ci.yml", "# why\n", "# why\n# and why\n"),
     [".github/workflows/ci.yml:1: opens with 6 lines of comment, over 5"]),
    ("a run: block of 21 lines",
     lambda r: replace(r, ".github/workflows/ci.yml", "          true\n", "          true\n" * 2),
     [".github/workflows/ci.yml:10: a run: block of 21 lines, over 20"]),
    ("a shell script of 151 lines", lambda r: append(r, "release/tool", "true\n"),
     ["release/tool:{line}: a shell script of 151 lines, over 150"]),
    ("a shell function of 51 lines",
     lambda r: replace(r, "release/tool", "f() {\n", "f() {\n  true\n"),
     ["release/tool:{line}: f is 51 lines, over 50", "a shell script of 151 lines"]),
    ("a Python function of 51 lines",
     lambda r: replace(r, "release/lib/tool.py", "    pass\n", "    pass\n    pass\n"),
     ["release/lib/tool.py:1: f is 51 lines, over 50"]),
    ("a JavaScript function of 51 lines",
     lambda r: replace(r, "web/page.mjs", "  g('}');\n", "  g('}');\n  g('{');\n"),
     ["web/page.mjs:1: f is 51 lines, over 50"]),
    ("a C++ function of 51 lines",
     lambda r: replace(r, "src/main.cpp", "    // }\n", "    // }\n    // {\n"),
     ["src/main.cpp:1: main is 51 lines, over 50"]),
]
