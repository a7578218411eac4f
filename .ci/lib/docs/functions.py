# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The functions of a script, each as (first line, name, lines), in shell, Python, JavaScript and
C++. Python's are read by its own parser; a shell function runs from NAME() { to the } at its
indent; in JavaScript and C++, a function's body is a { after a parameter list's ) or an arrow
(=>), not a control statement's, to the } that closes it, strings and comments left out."""

import ast
import re

SHELL_START = re.compile(r"^(\s*)(?:function\s+)?([\w:-]+)\s*\(\)\s*\{(.*)$")
CONTROL = re.compile(r"\b(if|for|while|switch|catch|with)\s*\(")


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


def brace_functions(text):
    code = code_only(text)
    opened = []  # for each open brace: (line, name) if it opens a function's body, else None
    line = 1
    for index, char in enumerate(code):
        if char == "\n":
            line += 1
        elif char == "{":
            before = code[max(0, index - 400):index].rstrip()
            head = before.splitlines()[-1] if before else ""
            body = re.search(r"(\)\s*(const|noexcept|override|mutable|->\s*[\w:<>]+)?|=>)$",
                             before) and not CONTROL.search(head.strip())
            name = re.findall(r"([\w$]+)\s*(?:=\s*(?:async\s*)?\([^()]*\)\s*=>|\()", head)
            opened.append((line, name[0] if name else "(anonymous)") if body else None)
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
