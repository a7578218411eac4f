# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The release's files, as the README, CONTRIBUTING.md and the release notes name them, are those
that release/list-release-files --names gives: each name is one of them (TARGET and ARCH stand
for any target), and the table of downloads of the README and of the notes names every download
of the list, and no other. A download is a file of the list but its SBOMs (.cdx.json),
SHA256SUMS, the build record and the sources' archive. `_arm64.deb` after
`taulukot_VERSION-1_amd64.deb` is short for taulukot_VERSION-1_arm64.deb. The manifests of
winget (OWNER.taulukot.yaml, or @WINGET_ID@.yaml in the notes; OWNER stands for the owner that
release/project.conf's identifier names), Scoop (taulukot.json) and Homebrew (taulukot.rb) are
downloads too: winget, Scoop and brew download them."""

import re
import subprocess

from docs.tree import Finding, RELEASE_NOTES

DOCS = ("README.md", "CONTRIBUTING.md", RELEASE_NOTES)
TABLES = {"README.md": "## Download", RELEASE_NOTES: None}  # the heading of the table's section
NAME = re.compile(r"(?<![\w-])(?:taulukot[-_](?:VERSION|@VERSION@)[\w.@-]*\w|SHA256SUMS)"
                  r"|(?<=`)[-_][a-z][\w.-]*\w(?=`)"
                  r"|(?<![\w.-])(?:(?:OWNER\.taulukot|@WINGET_ID@)(?:\.[\w-]+)*\.yaml"
                  r"|taulukot\.(?:json|rb))\b")
NO_DOWNLOAD = re.compile(r"\.cdx\.json$|^SHA256SUMS$|-build-record\.txt$|-glibc-sources\.tar$")
PLACEHOLDERS = {"TARGET": r"[a-z0-9_-]+", "ARCH": r"[a-z0-9]+",
                "OWNER": r"[\w-]+"}


def release_files(tree):
    listed = subprocess.run([str(tree.root / "release/list-release-files"), "--names", "VERSION"],
                            capture_output=True, text=True, check=True)
    return listed.stdout.split()


def names(line):
    """The release's files that a line names, in full."""
    found = []
    for match in NAME.finditer(line):
        name = match.group().replace("@VERSION@", "VERSION")
        name = name.replace("@WINGET_ID@", "OWNER.taulukot")
        if name[0] in "-_":  # short for the last full name's stem and this ending
            if not found:
                continue
            name = ("taulukot-VERSION" if name[0] == "-" else "taulukot_VERSION-1") + name
        found.append(name)
    return found


def matching(name, files):
    pattern = re.escape(name)
    for placeholder, stands_for in PLACEHOLDERS.items():
        pattern = pattern.replace(placeholder, stands_for)
    return [f for f in files if re.fullmatch(pattern, f)]


def table_lines(tree, doc, heading):
    """The rows of the doc's table of downloads, in the section under heading (or anywhere)."""
    section = heading is None
    for number, line in tree.lines(doc):
        if line.startswith("## "):
            section = heading is None or line == heading
        elif section and line.startswith("|"):
            yield number, line


def check(tree):
    files = release_files(tree)
    for doc in DOCS:
        for number, line in tree.lines(doc):
            for name in names(line):
                if not matching(name, files):
                    yield Finding(doc, number, f"names {name}, which is no file of the release "
                                  "(release/list-release-files --names)")
    downloads = {f for f in files if not NO_DOWNLOAD.search(f)}
    for doc, heading in TABLES.items():
        rows = list(table_lines(tree, doc, heading))
        offered = {f for _, line in rows for name in names(line) for f in matching(name, files)}
        where = rows[0][0] if rows else 1
        for name in sorted(downloads - offered):
            yield Finding(doc, where, f"the table of downloads leaves out {name}")
        for name in sorted(offered - downloads):
            yield Finding(doc, where, f"the table of downloads offers {name}, which is no download")
