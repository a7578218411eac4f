# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The functions of a script, each as (first line, name, lines), in shell, Python, JavaScript and
C++. Python's are read by its own parser; a shell function runs from NAME() { to the } at its
indent; in JavaScript and C++, a function's body is a { after a parameter list's ) or an arrow
(=>), not a control statement's, to the } that closes it, strings and comments left out."""

import ast
import re

SHELL_START = re.compile(r"^(\s*)(?:function\s+)?([\w:-]+)\s*\(\)\s*\{(.*)$")
CONTROL_WORDS = {"if", "for", "while", "switch", "catch", "with"}


def python_functions(text):
    for node in ast.walk(ast.parse(text)):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            yield node.lineno, node.name, node.end_lineno - node.lineno + 1


def shell_functions(lines):
    for index, line in enumerate(lines):
        start = SHELL_START.match(line)
        if not start:
            continue
        indent, name, rest = start.groups()
        if rest.rstrip().endswith("}"):
            yield index + 1, name, 1
            continue
        for end in range(index + 1, len(lines)):
            if re.match(re.escape(indent) + r"\}", lines[end]):
                yield index + 1, name, end - index + 1
                break


def code_only(text):
    """The text with its strings and comments blanked, newlines kept, so that braces count."""
    pattern = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'"
                         r"|`(?:\\.|[^`\\])*`", re.S)
    return pattern.sub(lambda m: re.sub(r"[^\n]", " ", m.group()), text)


def opened_function(before):
    """The name of the function whose body a { opens after the code `before`, or None where it
    opens none: a body follows a parameter list's ) that no control word (if, for...) heads,
    after C++'s qualifiers, or an arrow (=>)."""
    before = re.sub(r"(\s*(const|noexcept|override|mutable|->\s*[\w:<>&*]+))*\s*$", "", before)
    if before.endswith("=>"):
        name = re.search(r"([\w$]+)\s*=\s*(?:async\s*)?(?:\([^()]*\)|[\w$]+)\s*=>$", before)
        return name.group(1) if name else "(anonymous)"
    if not before.endswith(")"):
        return None
    depth = 0
    for at in range(len(before) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(before[at], 0)
        if depth == 0:
            break
    word = re.search(r"([\w$:~]+)\s*$", before[:at])
    if word and word.group(1) in CONTROL_WORDS:
        return None
    return word.group(1) if word else "(anonymous)"


def brace_functions(text):
    code = code_only(text)
    opened = []  # for each open brace: (line, name) if it opens a function's body, else None
    line = 1
    for index, char in enumerate(code):
        if char == "\n":
            line += 1
        elif char == "{":
            name = opened_function(code[max(0, index - 4000):index].rstrip())
            opened.append((line, name) if name else None)
        elif char == "}" and opened:
            function = opened.pop()
            if function:
                yield function[0], function[1], line - function[0] + 1


def functions(text, language):
    if language == "python":
        return list(python_functions(text))
    if language == "shell":
        return list(shell_functions(text.splitlines()))
    if language in ("js", "cpp"):
        return list(brace_functions(text))
    return []
