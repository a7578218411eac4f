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

from docs.paths import roff_decoded
from docs.tree import Finding

REPORT = "tests/report.txt"
PROGRAM = "src/main.cpp"  # its literals make the report; they are no copy of it
QUOTES = "`'\""


def decoded(name, line):
    """The line as its reader sees it, with what its format adds taken off."""
    if name.endswith((".1", ".1.in")):
        line = roff_decoded(line)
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
    the report's lines stands: the lines of each quote, the last "" where a line end closes it,
    or else the rest of the line."""
    for match in re.finditer(r"\b(" + "|".join(map(re.escape, words)) + r")\b", text):
        pieces = quoted_pieces(text, match.start())
        yield [text[match.start():]] if pieces is None else pieces


def quote_holds(pieces, report_lines):
    """Whether a quote's lines are consecutive lines of the report, each whole that a line end
    closes; the last, if not closed, may be a line's start, up to the end of a word."""
    *whole, last = pieces
    for i in range(len(report_lines) - len(whole) + 1):
        if report_lines[i:i + len(whole)] == whole:
            if not last or i + len(whole) < len(report_lines) and \
                    as_prefix(last, [report_lines[i + len(whole)]]):
                return True
    return False


def as_prefix(fragment, report_lines):
    """Whether the fragment is a report line, or one's start up to the end of a word."""
    return any(line == fragment or line.startswith(fragment) and line[len(fragment)] == " "
               for line in report_lines)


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
            if not quote_holds(pieces, report_lines):
                shown = pieces[:-1] if len(pieces) > 1 and not pieces[-1] else pieces
                yield Finding(name, number, f"quotes {shown!r} of the report, which "
                              f"{'are not lines' if len(shown) > 1 else 'is no line'} of {REPORT}")


def check_copy(name, first, block, report_lines):
    """A copy's lines must be the report's, from the line that it starts with."""
    if len(block) == 1:
        if not as_prefix(block[0], report_lines):
            yield Finding(name, first, f"quotes {block[0]!r}, which is no line of {REPORT}")
        return
    starts = [i for i, line in enumerate(report_lines) if line == block[0]]
    if not starts:
        yield Finding(name, first, f"a copy of the report, but {block[0]!r} is no line of {REPORT}")
        return
    expected = report_lines[starts[0]:starts[0] + len(block)]
    for offset, line in enumerate(block):
        if offset >= len(expected) or line != expected[offset]:
            has = f"has {expected[offset]!r}" if offset < len(expected) else "has ended"
            yield Finding(name, first + offset, f"a copy of the report, but {line!r} where "
                          f"{REPORT} {has}")
            return
