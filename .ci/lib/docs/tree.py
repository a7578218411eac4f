# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The tree that .ci/check-docs and .ci/check-bounds read: its files, its docs line by line, and
the findings, each named by file and line."""

import re
import subprocess
from dataclasses import dataclass
from pathlib import Path

# The docs that speak to a reader, beside the scripts' headers; CHANGELOG.md's newest section.
DOCS = ("README.md", "CONTRIBUTING.md", "SECURITY.md", "doc/taulukot.1.in", "web/index.html")
CHANGELOG = "CHANGELOG.md"
RELEASE_NOTES = "release/release-notes.md"
SKIPPED_FOLDERS = {".git", "build", "dist", "node_modules"}  # as .gitignore has them


@dataclass(frozen=True)
class Finding:
    path: str
    line: int
    message: str

    def __str__(self):
        return f"{self.path}:{self.line}: {self.message}"


class Tree:
    def __init__(self, root):
        self.root = Path(root)
        self._files = None

    def files(self):
        """Every file of the tree, as a path from its top: git's own and those it would add, or,
        outside a git clone, each but those under the folders that .gitignore names."""
        if self._files is None:
            listed = subprocess.run(
                ["git", "-C", str(self.root), "ls-files", "-z", "--cached", "--others",
                 "--exclude-standard"], capture_output=True)
            if listed.returncode == 0 and listed.stdout:
                names = [n for n in listed.stdout.decode().split("\0") if n]
            else:
                paths = [p.relative_to(self.root) for p in self.root.rglob("*") if p.is_file()]
                names = [str(p) for p in paths if not SKIPPED_FOLDERS & set(p.parts)]
            self._files = sorted(n for n in names if (self.root / n).is_file())
        return self._files

    def text(self, name):
        """The file's text, or None where it is no UTF-8 text."""
        try:
            return (self.root / name).read_text(encoding="utf-8")
        except (UnicodeDecodeError, OSError):
            return None

    def lines(self, name):
        """The file's lines as (number, text), numbered from 1."""
        return list(enumerate((self.text(name) or "").splitlines(), 1))

    def top_level(self):
        """The names of the tree's top-level folders and files."""
        return {name.split("/")[0] for name in self.files()}

    def changelog_newest(self):
        """CHANGELOG.md's newest section, from its heading to the next one's."""
        found, started = [], False
        for number, line in self.lines(CHANGELOG):
            if re.match(r"## \[", line):
                if started:
                    break
                started = True
            if started:
                found.append((number, line))
        return found

    def scripts(self):
        """Each script with its language: shell, python, js, cpp or cmake."""
        found = []
        for name in self.files():
            if name.endswith((".mjs", ".js")) and not name.endswith(".min.js"):
                found.append((name, "js"))
            elif name.endswith((".cpp", ".hpp", ".h")):
                found.append((name, "cpp"))
            elif name.endswith(".cmake") or name.split("/")[-1] == "CMakeLists.txt":
                found.append((name, "cmake"))
            elif name.endswith(".py"):
                found.append((name, "python"))
            else:
                first = (self.text(name) or "").split("\n", 1)[0]
                if re.match(r"#!/usr/bin/env bash|#!/bin/sh|# shellcheck shell=", first):
                    found.append((name, "shell"))
                elif re.match(r"#!/usr/bin/env python3", first):
                    found.append((name, "python"))
        return found

    def header(self, name, language):
        """A script's header comment, the lines before its first line of code: its comments in
        # or //, or a Python module's docstring."""
        found, in_docstring = [], False
        for number, line in self.lines(name):
            stripped = line.strip()
            if language == "python" and (in_docstring or stripped.startswith('"""')):
                found.append((number, line))
                ends = stripped.endswith('"""') and (in_docstring or len(stripped) > 3)
                in_docstring = not ends
                if ends:
                    break
            elif stripped.startswith(("#", "//") if language in ("js", "cpp") else "#"):
                found.append((number, line))
            elif stripped or found:
                break
        return found

    def doc_lines(self):
        """Each doc's lines that a reader reads, as (path, number, text): the docs, CHANGELOG.md's
        newest section, and each script's header."""
        for name in DOCS:
            for number, line in self.lines(name):
                yield name, number, line
        for number, line in self.changelog_newest():
            yield CHANGELOG, number, line
        for name, language in self.scripts():
            for number, line in self.header(name, language):
                yield name, number, line
