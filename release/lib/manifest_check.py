# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Each URL and SHA-256 of the manifests that manifests.py wrote, against the release's SHA256SUMS:
  manifest_check.py DIST VERSION REPOSITORY IDENTIFIER
Every download that SHA256SUMS lists has its entry in each manifest that takes it, at its
release URL, with its hash; no manifest names another file, or one twice."""
import json
import re
import sys

from manifests import downloads, names, read_sums

PATTERNS = {"winget": r"InstallerUrl: (\S+)\n    InstallerSha256: ([0-9A-F]{64})\n",
            "homebrew": r'url "([^"]+)"\n\s*sha256 "([0-9a-f]{64})"\n'}


def named(manifest, text):
    """Each (url, hash) that the manifest names for a download."""
    if manifest == "scoop":
        return [(entry["url"], entry["hash"]) for entry in json.loads(text)["architecture"].values()]
    return [(url, digest.lower()) for url, digest in re.findall(PATTERNS[manifest], text)]


def check(dist, version, repository, identifier):
    sums = read_sums(dist)
    base = f"{repository}/releases/download/v{version}/"
    faults = []
    for manifest, files in names(identifier).items():
        path = files[1] if manifest == "winget" else files[0]
        with open(f"{dist}/{path}", encoding="utf-8") as file:
            pairs = named(manifest, file.read())
        found = set()
        for url, digest in pairs:
            name = url.removeprefix(base)
            if not url.startswith(base) or name not in sums:
                faults.append(f"{path}: {url} is no file of SHA256SUMS at {base}")
            elif sums[name] != digest:
                faults.append(f"{path}: {name} has the hash {digest}, and SHA256SUMS {sums[name]}")
            found.add(name)
        wanted = {name for entry, _, name in downloads(version) if entry == manifest and name in sums}
        faults += [f"{path}: no entry of {name}, which SHA256SUMS lists" for name in sorted(wanted - found)]
        faults += [f"{path}: names {name} twice" for name in found if [u for u, _ in pairs].count(base + name) > 1]
        print(f"{path}: {len(pairs)} downloads named")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(check(*sys.argv[1:]))
