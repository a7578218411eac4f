# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The manifests of winget, Scoop and Homebrew, written from a release's SHA256SUMS:
  manifests.py DIST VERSION REPOSITORY IDENTIFIER REPORT
writes them into DIST, says which downloads SHA256SUMS lacks (whose entries it leaves out),
and names each manifest, a line each (manifest_check.py checks them).
REPOSITORY is https://github.com/OWNER/NAME; IDENTIFIER winget's PackageIdentifier; REPORT the
report that the program prints, whose SHA-256 the formula's test compares.
winget's manifests are of schema 1.6.0, the newest that the winget of the Windows runner
validates (release.yml prints its version); Homebrew takes the formula from a tap."""
import hashlib
import json
import sys

SCHEMA = "1.6.0"
SUMMARY = "Sums two fixed tables and prints a report in Finnish"
LICENCE = "MIT"


def downloads(version):
    """Each manifest's entries: (manifest, entry, file name)."""
    stem = f"taulukot-{version}-"
    return [("winget", "x64", stem + "windows-x86_64.zip"),
            ("winget", "arm64", stem + "windows-aarch64.zip"),
            ("scoop", "64bit", stem + "windows-x86_64.zip"),
            ("scoop", "arm64", stem + "windows-aarch64.zip"),
            ("homebrew", "macos", stem + "macos-universal.tar.gz"),
            ("homebrew", "linux-intel", stem + "linux-x86_64.tar.gz"),
            ("homebrew", "linux-arm", stem + "linux-aarch64.tar.gz")]


def names(identifier):
    return {"winget": [f"{identifier}.yaml", f"{identifier}.installer.yaml",
                       f"{identifier}.locale.en-US.yaml"],
            "scoop": ["taulukot.json"], "homebrew": ["taulukot.rb"]}


def read_sums(dist):
    sums = {}
    with open(f"{dist}/SHA256SUMS", encoding="utf-8") as lines:
        for line in lines:
            digest, name = line.rstrip("\n").split("  ", 1)
            sums[name] = digest
    return sums


def winget(version, identifier, repository, entries):
    header = f"PackageIdentifier: {identifier}\nPackageVersion: {version}\n"
    schema = "# yaml-language-server: $schema=https://aka.ms/winget-manifest.{}.%s.schema.json\n" % SCHEMA
    tail = "ManifestVersion: " + SCHEMA + "\n"
    installers = ""
    for architecture, (url, digest, name) in entries.items():
        folder = name.removesuffix(".zip")
        installers += (f"  - Architecture: {architecture}\n"
                       f"    NestedInstallerFiles:\n"
                       f"      - RelativeFilePath: {folder}\\taulukot.exe\n"
                       f"        PortableCommandAlias: taulukot\n"
                       f"    InstallerUrl: {url}\n    InstallerSha256: {digest.upper()}\n")
    return [schema.format("version") + header + "DefaultLocale: en-US\nManifestType: version\n" + tail,
            schema.format("installer") + header + "InstallerType: zip\nNestedInstallerType: portable\n"
            + "Installers:\n" + installers + "ManifestType: installer\n" + tail,
            schema.format("defaultLocale") + header + "PackageLocale: en-US\n"
            + f"Publisher: {repository.split('/')[-2]}\nPackageName: taulukot\n"
            + f"PackageUrl: {repository}\nLicense: {LICENCE}\nLicenseUrl: {repository}/blob/v{version}/LICENSE.txt\n"
            + f"ShortDescription: {SUMMARY}\nManifestType: defaultLocale\n" + tail]


def scoop(version, repository, entries):
    base = f"{repository}/releases/download/v$version/"
    architecture, autoupdate = {}, {}
    for key, (url, digest, name) in entries.items():
        folder = name.removesuffix(".zip")
        architecture[key] = {"url": url, "hash": digest, "extract_dir": folder}
        target = folder.removeprefix(f"taulukot-{version}-")
        autoupdate[key] = {"url": f"{base}taulukot-$version-{target}.zip",
                           "extract_dir": f"taulukot-$version-{target}"}
    manifest = {"version": version, "description": SUMMARY, "homepage": repository,
                "license": LICENCE, "architecture": architecture, "bin": "taulukot.exe",
                "checkver": {"github": repository},
                "autoupdate": {"architecture": autoupdate,
                               "hash": {"url": f"{base}SHA256SUMS"}}}
    return [json.dumps(manifest, indent=4) + "\n"]


def homebrew(version, repository, entries, report):
    def source(key, indent):
        url, digest, _ = entries[key]
        return f'{indent}url "{url}"\n{indent}sha256 "{digest}"\n'
    blocks = ""
    if "macos" in entries:
        blocks += "  on_macos do\n" + source("macos", "    ") + "  end\n"
    linux = [(cpu, key) for cpu, key in (("intel", "linux-intel"), ("arm", "linux-arm")) if key in entries]
    if linux:
        blocks += "  on_linux do\n"
        for cpu, key in linux:
            blocks += f"    on_{cpu} do\n" + source(key, "      ") + "    end\n"
        blocks += "  end\n"
    first = report.decode().split("\n")[0].rstrip()
    return [f'''class Taulukot < Formula
  desc "{SUMMARY}"
  homepage "{repository}"
  version "{version}"
  license "{LICENCE}"

{blocks}
  def install
    bin.install "taulukot"
    man1.install "taulukot.1"
  end

  # With nothing to read, it prints its report, byte for byte, and ends.
  test do
    report = pipe_output(bin/"taulukot", "", 0)
    assert_match "{first}", report
    assert_equal "{hashlib.sha256(report).hexdigest()}", Digest::SHA256.hexdigest(report)
  end
end
''']


def write(dist, version, repository, identifier, report_path):
    sums = read_sums(dist)
    with open(report_path, "rb") as file:
        report = file.read()
    base = f"{repository}/releases/download/v{version}/"
    entries = {"winget": {}, "scoop": {}, "homebrew": {}}
    for manifest, key, name in downloads(version):
        if name in sums:
            entries[manifest][key] = (base + name, sums[name], name)
        else:
            print(f"{manifest}: no {key} entry, as SHA256SUMS lists no {name}", file=sys.stderr)
    texts = {"winget": winget(version, identifier, repository, entries["winget"]),
             "scoop": scoop(version, repository, entries["scoop"]),
             "homebrew": homebrew(version, repository, entries["homebrew"], report)}
    for manifest, files in names(identifier).items():
        for name, text in zip(files, texts[manifest]):
            with open(f"{dist}/{name}", "w", encoding="utf-8") as out:
                out.write(text)
            print(name)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    write(*sys.argv[1:])
