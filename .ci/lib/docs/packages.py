# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Each list of packages that a doc installs with apt (a command, sudo apt-get install or apt
install, in a quote or a code line) is the list of one kind of release/lib/packages.sh, or of
several together, in any order. A kind may be made of others (cross: aarch64 and windows):
each is read as packages.sh gives it."""

import itertools
import re
import subprocess

from docs.tree import DOCS, Finding, RELEASE_NOTES

PACKAGES = "release/lib/packages.sh"
# A command, in a quote or a code line: not a sentence that speaks of apt.
INSTALL = re.compile(r"(?:^\s*|`|\$ )(?:sudo\s+)?apt(?:-get)?\s+(?:-\S+\s+)*install\s+"
                     r"([^`\n;&|)]*)")


def kinds(tree):
    """Each kind of packages.sh with its packages."""
    names = re.findall(r"^\s+(\w+)\) ", tree.text(PACKAGES), re.M)
    found = {}
    for kind in names:
        listed = subprocess.run(
            ["bash", "-c", 'source cmake/shell/common.sh && source "$1" && packages "$2"', "-",
             PACKAGES, kind], cwd=tree.root, capture_output=True, text=True, check=True)
        found[kind] = frozenset(listed.stdout.split())
    return found


def installed(line):
    """The packages of each apt install on the line (a .deb file's path is none)."""
    for match in INSTALL.finditer(line):
        packages = [word for word in match.group(1).split()
                    if not word.startswith(("-", "./", "/")) and re.fullmatch(r"[\w.+:-]+", word)]
        if packages:
            yield packages


def doc_lines(tree):
    """The docs' lines, and the release notes' and doc/README.txt.in's (the relink kit's
    packages are a user's, to build a C library, and none of the project's)."""
    for name, number, line in tree.doc_lines():
        if name in DOCS or name == "CHANGELOG.md":
            yield name, number, line
    for name in (RELEASE_NOTES, "doc/README.txt.in"):
        for number, line in tree.lines(name):
            yield name, number, line


def check(tree):
    known = kinds(tree)
    unions = {}
    for count in range(1, len(known) + 1):
        for combination in itertools.combinations(known, count):
            unions.setdefault(frozenset().union(*(known[k] for k in combination)), combination)
    for name, number, line in doc_lines(tree):
        for packages in installed(line):
            if frozenset(packages) in unions:
                continue
            nearest = min(known, key=lambda k: (-len(known[k] & set(packages)),
                                                len(known[k] ^ set(packages))))
            extra = sorted(set(packages) - known[nearest])
            lacking = sorted(known[nearest] - set(packages))
            yield Finding(name, number, f"installs {' '.join(packages)}: no list of {PACKAGES} "
                          f"(its nearest, {nearest}, " +
                          ", ".join(filter(None, [extra and "lacks " + " ".join(extra),
                                                  lacking and "has " + " ".join(lacking)])) + ")")
