# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Checks a machine-readable Debian copyright file (DEP-5) as Debian's own parser reads it:
  /usr/bin/python3 release/lib/copyright.py FILE...
Each is parsed by python3-debian's strict parser (debian.copyright.Copyright, strict=True), which
the Python of Debian's python3 package sees, as another on the PATH may not. That parser takes
the first line of a License field for the whole synopsis and the rest for its text, without an
error, so a synopsis that runs onto a second line comes back cut. So, of what it returns: the
header's and each Files paragraph's License field is a synopsis alone, on one line, with no text
after it (the texts are in License paragraphs of their own); each licence that a synopsis names
("A and B with X exception or C") has a stand-alone License paragraph of that name; and each
stand-alone paragraph names one licence and gives its text. Prints a line for each file that
holds, and each fault of the others."""
import os
import re
import sys

# python3-debian's package, not release/lib/debian.py beside this file.
here = os.path.dirname(os.path.realpath(__file__))
sys.path = [p for p in sys.path if os.path.realpath(p or ".") != here]
from debian import copyright  # noqa: E402

faults = []


def names(synopsis):  # the licences of a synopsis: split at and, or and commas, as DEP-5 does
    return [n.strip() for n in re.split(r",? +(?:and|or) +|, +", synopsis) if n.strip()]


def check(path):
    with open(path) as file:
        parsed = copyright.Copyright(file, strict=True)
    own = {p.license.synopsis: p.license for p in parsed.all_license_paragraphs()}
    for synopsis, licence in own.items():
        if len(names(synopsis)) != 1 or not licence.text.strip():
            faults.append(f"{path}: the License paragraph {synopsis!r} names more than one"
                          " licence, or gives no text")
    fields = [("the header", parsed.header.license)] + [
        (f"Files: {' '.join(p.files)}", p.license) for p in parsed.all_files_paragraphs()]
    for where, licence in fields:
        if licence is None:
            continue
        if licence.text.strip():
            faults.append(f"{path}: {where}: its License synopsis runs onto a second line, or"
                          f" gives a text: the synopsis is read as {licence.synopsis!r}, and"
                          f" {licence.text.splitlines()[0]!r} as its text")
        for name in names(licence.synopsis):
            if name not in own:
                faults.append(f"{path}: {where}: {name!r}, which its synopsis names, has no"
                              " License paragraph of its own")
    return len(fields), len(own)


for path in sys.argv[1:]:
    before = len(faults)
    synopses, paragraphs = check(path)
    if len(faults) == before:
        print(f"{path}: parsed strictly by python3-debian; each of its {synopses} License"
              f" synopses on one line, naming only its {paragraphs} licences of their own")
if faults or len(sys.argv) < 2:
    sys.exit("\n".join(faults) or "usage: copyright.py FILE...")
