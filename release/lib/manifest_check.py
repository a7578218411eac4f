# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Each entry of the manifests of winget, Scoop and Homebrew in DIST, read as its client reads
it, against the release's SHA256SUMS:
  manifest_check.py DIST VERSION REPOSITORY IDENTIFIER
An entry's key says which download it must take (winget's Architecture, Scoop's architecture,
the blocks of Homebrew that hold the url): its URL is that file's at the release's download
address, its hash that file's line of SHA256SUMS, and winget's program and Scoop's extract_dir
lie in the zip's own folder. Every download that SHA256SUMS lists has its entry in each
manifest that takes it, and no key has two."""
import json
import sys

WINDOWS = {"x64": "windows-x86_64.zip", "arm64": "windows-aarch64.zip",
           "64bit": "windows-x86_64.zip"}
HOMEBREW = {"on_macos": "macos-universal.tar.gz", "on_linux on_intel": "linux-x86_64.tar.gz",
            "on_linux on_arm": "linux-aarch64.tar.gz"}
WANTED = {"winget": ("x64", "arm64"), "scoop": ("64bit", "arm64"), "homebrew": tuple(HOMEBREW)}


def winget(text):
    """Each installer of winget's installer manifest: (Architecture, its fields), with
    NestedInstallerFiles' RelativeFilePath among them."""
    entries, lines = [], text.split("\n")
    for line in lines[lines.index("Installers:") + 1:]:
        if not line.startswith(" "):
            break
        key, _, value = line.strip().removeprefix("- ").partition(": ")
        if line.startswith("  - "):
            entries.append((value, {}))
        entries[-1][1][key] = value
    return [(key, {"url": fields["InstallerUrl"], "hash": fields["InstallerSha256"],
                   "path": fields.get("RelativeFilePath")}) for key, fields in entries]


def scoop(text):
    return [(key, entry) for key, entry in json.loads(text)["architecture"].items()]


def homebrew(text):
    """Each url of the formula with its sha256: (the on_ blocks that hold it, its fields)."""
    entries, blocks = [], []
    for line in text.split("\n"):
        words = line.split()
        if words[-1:] == ["do"] or words[:1] in (["class"], ["def"]):
            blocks.append(words[0])
        elif words == ["end"]:
            blocks.pop()
        elif words[:1] == ["url"]:
            held = " ".join(block for block in blocks if block.startswith("on_"))
            entries.append((held, {"url": words[1].strip('"')}))
        elif words[:1] == ["sha256"]:
            entries[-1][1]["hash"] = words[1].strip('"')
    return entries


def faults_of(manifest, entries, sums, version, base):
    """What is wrong with each entry of one manifest, and which entries it lacks."""
    faults, keys = [], [key for key, _ in entries]
    for key, entry in entries:
        suffix = (HOMEBREW if manifest == "homebrew" else WINDOWS).get(key)
        if suffix is None or key not in WANTED[manifest]:
            faults.append(f"an entry of {key!r}, which takes no download of the release")
            continue
        name = f"taulukot-{version}-{suffix}"
        folder = name.removesuffix(".zip")
        if entry.get("url") != base + name:
            faults.append(f"{key}: the URL {entry.get('url')}, not {base + name}")
        if name not in sums:
            faults.append(f"{key}: an entry of {name}, which SHA256SUMS does not list")
        elif str(entry.get("hash", "")).lower() != sums[name]:
            faults.append(f"{key}: the hash {entry.get('hash')}, and SHA256SUMS has {sums[name]}"
                          f" for {name}")
        inside = {"winget": ("path", folder + "\\taulukot.exe"), "scoop": ("extract_dir", folder)}
        field, want = inside.get(manifest, (None, None))
        if field and entry.get(field) != want:
            faults.append(f"{key}: {field} {entry.get(field)}, not {want}")
    for key in WANTED[manifest]:
        name = f"taulukot-{version}-{(HOMEBREW if manifest == 'homebrew' else WINDOWS)[key]}"
        if keys.count(key) > 1:
            faults.append(f"{key}: {keys.count(key)} entries")
        if key not in keys and name in sums:
            faults.append(f"no {key} entry, of {name}, which SHA256SUMS lists")
    return faults


def check(dist, version, repository, identifier):
    sums = {}
    with open(f"{dist}/SHA256SUMS", encoding="utf-8") as lines:
        for line in lines:
            digest, name = line.rstrip("\n").split("  ", 1)
            sums[name] = digest
    base = f"{repository}/releases/download/v{version}/"
    readers = {"winget": (f"{identifier}.installer.yaml", winget),
               "scoop": ("taulukot.json", scoop), "homebrew": ("taulukot.rb", homebrew)}
    faults = []
    for manifest, (path, reader) in readers.items():
        with open(f"{dist}/{path}", encoding="utf-8") as file:
            entries = reader(file.read())
        faults += [f"{path}: {fault}" for fault in faults_of(manifest, entries, sums, version, base)]
        print(f"{path}: {len(entries)} downloads, each by its key")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(check(*sys.argv[1:]))
