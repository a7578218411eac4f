# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Each path of the repository that a doc names exists. A path counts when it starts with one of
the tree's own top-level folders (then a slash) or files; what a build writes (build/, dist/)
and npm (node_modules/), and the system's paths (/usr/bin/...), are none of the tree's. A * in
a path is a glob, which must match something."""

import fnmatch
import re

from docs.tree import SKIPPED_FOLDERS, Finding

# A path: the characters of the tree's names, not just after one of them (so OWNER/NAME/.github/...
# and /usr/share/doc/... are not taken for the tree's .github/ and doc/).
PATH = re.compile(r"(?<![\w./~$@-])[\w.*+-]+(?:/[\w.*+-]*)*")


def roff_decoded(line):
    return line.replace("\\&", "").replace("\\-", "-").replace("\\e", "\\")


def named_paths(line, top_level):
    for match in PATH.finditer(roff_decoded(line)):
        path = match.group().rstrip(".,:;")
        first, _, rest = path.partition("/")
        if SKIPPED_FOLDERS & set(path.split("/")):
            continue  # what npm or a build writes
        if first in top_level and ("/" in path or "." in first or first[:1].isupper()):
            yield path


def exists(path, files):
    """Whether the path is a file or folder of the tree, or a glob that matches one."""
    path = path.rstrip("/")
    depth = path.count("/") + 1
    return any(fnmatch.fnmatchcase("/".join(name.split("/")[:depth]), path)
               for name in files if name.count("/") + 1 >= depth)


def check(tree):
    files, top_level = set(tree.files()), tree.top_level()
    for name, number, line in tree.doc_lines():
        for path in named_paths(line, top_level):
            if not exists(path, files):
                yield Finding(name, number, f"names {path}, which the tree does not hold")
