# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""CONTRIBUTING.md's list of checks, the table under "What each check checks", has a line for
each step of .ci/run and each .ci/check-* and release/check-* script, and no line that names
none. A line names what its first cell gives in `...`: a step's name, its command, the script that
its command (bash, python3, node) runs, or a script that the step's function (.ci/lib/commands.sh) runs. The step that runs one suite per workflow
preset is named by those presets, in any cell. Each line points to its check, whose header says
what it checks, and is at most 100 characters."""

import fnmatch
import json
import re
import shlex
import subprocess

from docs.tree import Finding

LIST = "CONTRIBUTING.md"
HEADING = "## What each check checks"
RUN = ".ci/run"
FUNCTIONS = ".ci/lib/commands.sh"
SCRIPTS = (".ci/check-*", "release/check-*")
ROW_CHARACTERS = 100
INTERPRETERS = ("bash", "python3", "node")  # a step of one of these is named by its script too
SCRIPT_PATH = re.compile(r"(?:\.ci|release|tests)/[\w./-]+")


def functions(tree):
    """Each function of .ci/lib/commands.sh, with the scripts that its body runs."""
    found, name = {}, None
    for _, line in tree.lines(FUNCTIONS):
        start = re.match(r"^(\w+)\(\) \{", line)
        if start:
            name = start.group(1)
            found[name] = set()
        elif line.startswith("}"):
            name = None
        if name:
            found[name] |= set(SCRIPT_PATH.findall(line.split("#")[0]))
    return found


def logical_lines(lines):
    """The lines as bash reads them, each with the number of its first."""
    joined, first = "", 0
    for number, line in lines:
        first = first or number
        if line.endswith("\\"):
            joined += line[:-1]
            continue
        yield first, joined + line
        joined, first = "", 0


def steps(tree):
    """Each step of .ci/run as (line, name, what names it), read as bash reads its words, a line
    that ends in a backslash joined to the next."""
    bodies = functions(tree)
    for number, line in logical_lines(tree.lines(RUN)):
        if not re.match(r"\s*step ", line):
            continue
        words = shlex.split(line.split(" #")[0])  # "$workflow": the word $workflow
        if len(words) < 5:
            yield number, None, set()
            continue
        name, command, rest = words[1], words[4], words[5:]
        names = {name, command} | bodies.get(command, set())
        names |= {w for w in rest if SCRIPT_PATH.fullmatch(w)} if command in INTERPRETERS \
            else set()
        yield number, name, names


def rows(tree):
    """The list's lines as (number, the items of its first cell, every item of the line)."""
    section = False
    for number, line in tree.lines(LIST):
        if line.startswith("## "):
            section = line == HEADING
        elif section and line.startswith("| ") and not re.match(r"\| (step|---) \|", line):
            first = line.split(" | ")[0]
            yield number, re.findall(r"`([^`]+)`", first), re.findall(r"`([^`]+)`", line), line


def presets(tree):
    """The workflow presets whose suites .ci/run runs on this host, as it picks them."""
    listed = subprocess.run(["cmake", "--list-presets=configure"], cwd=tree.root,
                            capture_output=True, text=True, check=True).stdout
    offered = set(re.findall(r'^ *"([^"]*)"', listed, re.M))
    workflows = json.loads(tree.text("CMakePresets.json"))["workflowPresets"]
    return [p["name"] for p in workflows if p["steps"][0]["name"] in offered
            and not p["name"].startswith(("release-", "deb-"))]


def named(item, names):
    return item in names or item.split()[0] in names


def check(tree):
    table = list(rows(tree))
    used = set()
    for number, name, names in steps(tree):
        if name is None:
            yield Finding(RUN, number, "a step that is not: step NAME AFTER TITLE COMMAND...")
            continue
        if name.startswith("$"):  # one suite per workflow preset
            for preset in presets(tree):
                found = [n for n, _, items, _ in table if preset in items]
                used |= set(found)
                if not found:
                    yield Finding(RUN, number, f"the suite of the preset {preset} has no line in "
                                  f"{LIST}'s list of checks")
            continue
        found = [n for n, first, _, _ in table if any(named(item, names) for item in first)]
        used |= set(found)
        if not found:
            yield Finding(RUN, number, f"the step {name} has no line in {LIST}'s list of checks")
    for script in tree.files():
        if any(fnmatch.fnmatchcase(script, pattern) for pattern in SCRIPTS) and "/" not in \
                script.split("/", 1)[1]:
            found = [n for n, first, _, _ in table if script in first]
            used |= set(found)
            if not found:
                yield Finding(script, 1, f"has no line in {LIST}'s list of checks")
    for number, first, _, line in table:
        if len(line) > ROW_CHARACTERS:
            yield Finding(LIST, number, f"the list's line of {', '.join(first) or 'nothing'} is "
                          f"{len(line)} characters, over {ROW_CHARACTERS}: its check's header "
                          "says the rest")
        if number not in used:
            yield Finding(LIST, number, f"the list's line of {', '.join(first) or 'nothing'} names "
                          f"no step of {RUN} nor any {' or '.join(SCRIPTS)} script")
