# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Each copy of the report in the tree is tests/report.txt, found without a list: every text
file is searched for the words that begin the report's lines. What a format adds is taken off
first: roff's escapes (\\& keeps a line's last space), HTML's tags and entities, and, in a
string or a quote (`...`, '...', "..."), its escapes; there a \\n ends a line. A run of such lines
must be lines of the report in its order, and a quote of one line one of its lines, or the start
of one up to a word's end (`Taulukossa B`). src/main.cpp's literals are the program itself."""

import html
import re

from docs.tree import Finding

REPORT = "tests/report.txt"
PROGRAM = "src/main.cpp"  # its literals make the report; they are no copy of it
QUOTES = "`'\""


def decoded(name, line):
    """The line as its reader sees it, with what its format adds taken off."""
    if name.endswith((".1", ".1.in")):
        line = line.replace("\\&", "").replace("\\-", "-").replace("\\e", "\\")
        line = re.sub(r"^\.(Dl|D1|Ql) ", "", line)
    elif name.endswith((".html", ".htm")):
        line = html.unescape(re.sub(r"<[^>]*>", "", line))
    return line


def quoted_pieces(line, start):
    """The text that starts at `start` inside a quote, to its end, split into the lines that its
    \\n escapes end; or None, where `start` is in no quote."""
    before = line[:start]
    opened = [i for i, c in enumerate(before) if c in QUOTES and (i == 0 or before[i - 1] != "\\")]
    if not opened or before[opened[-1] + 1:].strip() and not re.search(r"\\+n$", before):
        return None
    quote, rest = before[opened[-1]], line[start:]
    end = rest.find(quote)
    text = rest if end < 0 else rest[:end]
    pieces = re.split(r"(?:\\+r)?\\+n", text)
    return [re.sub(r"\\+(.)", r"\1", piece) for piece in pieces]


def fragments(text, words):
    """What a decoded line quotes of the report, at each place where one of the words that begin
    the report's lines stands: the lines of each quote, or of the rest of the line."""
    for match in re.finditer(r"\b(" + "|".join(map(re.escape, words)) + r")\b", text):
        pieces = quoted_pieces(text, match.start())
        if pieces is None:
            yield [text[match.start():]]
        else:
            while len(pieces) > 1 and not pieces[-1]:
                pieces.pop()  # the end of the last line
            yield pieces


def as_prefix(fragment, report_lines):
    """Whether the fragment is a report line, or one's start up to the end of a word."""
    return any(line == fragment or line.startswith(fragment) and line[len(fragment)] == " "
               for line in report_lines)


def in_order(block, report_lines):
    """Whether the lines are consecutive lines of the report."""
    return any(report_lines[i:i + len(block)] == block for i in range(len(report_lines)))


def check(tree):
    report_lines = tree.text(REPORT).split("\n")[:-1]
    words = sorted({line.split()[0] for line in report_lines if line.strip()})
    for name in tree.files():
        if name not in (REPORT, PROGRAM) and tree.text(name) is not None:
            yield from check_file(tree, name, words, report_lines)


def check_file(tree, name, words, report_lines):
    """A line that begins with the report's words, after nothing but blanks, is a line of a copy;
    a copy runs on over blank lines to its last such line. Elsewhere each quote is checked."""
    block, first, blanks = [], 0, 0
    for number, line in tree.lines(name) + [(0, "\0")]:
        text = decoded(name, line)
        starts = text.lstrip()
        if starts and re.match(r"(" + "|".join(map(re.escape, words)) + r")\b", starts):
            block += [""] * blanks + [starts]
            first, blanks = first or number, 0
            continue
        if block and not starts:
            blanks += 1
            continue
        if block:
            yield from check_copy(name, first, block, report_lines)
        block, first, blanks = [], 0, 0
        for pieces in fragments(text, words):
            if not (in_order(pieces, report_lines) if len(pieces) > 1
                    else as_prefix(pieces[0], report_lines)):
                yield Finding(name, number, f"quotes {pieces!r} of the report, which "
                              f"{'are not lines' if len(pieces) > 1 else 'is no line'} of {REPORT}")


def check_copy(name, first, block, report_lines):
    if len(block) == 1:
        if not as_prefix(block[0], report_lines):
            yield Finding(name, first, f"quotes {block[0]!r}, which is no line of {REPORT}")
        return
    for offset, line in enumerate(block):
        if line not in report_lines:
            yield Finding(name, first + offset, f"a copy of the report, but {line!r} is no line "
                          f"of {REPORT}")
            return
    if not in_order(block, report_lines):
        yield Finding(name, first, f"a copy of the report whose {len(block)} lines are not "
                      f"those of {REPORT} in their order")
