# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Reads an SBOM as the two kinds of Debian-aware scanner do, and matches advisories against it:
  scan.py SBOM <ADVISORIES     (each line: ID SOURCE FIXED-VERSION, of Debian 12)
  scan.py --sources SBOM       (the Debian source names that either reads, one a line)
writes a line "ID READER NAME SOURCE VERSION" for each Debian package that an advisory finds:
- trivy, as aquasecurity/trivy reads a CycloneDX SBOM (pkg/sbom/cyclonedx/unmarshal.go,
  pkg/sbom/io/decode.go): the system is its first operating-system component (none: no OS
  package is matched); a package is each other component, the main one among them, that has a
  package URL (decodePackage: one without is skipped), of its type pkg:deb; its version is the
  package URL's; its source is its aquasecurity:trivy:SrcName, SrcEpoch, SrcVersion and
  SrcRelease properties, or where they are missing its own name and version (fillSrcPkg); a
  source version that does not parse, the empty one among them, is skipped
  (pkg/detector/ospkg/debian, Detect); the release is the major version;
- grype, as anchore/grype reads it through Syft's decoder (syft/format/internal/cyclonedxutil/
  helpers/decoder.go, component.go; grype/pkg/purl_provider.go, upstream_package.go): a package
  is each library, framework or application, the main one among them (a file or an operating
  system is none); its package URL is its purl, or else its bom-ref where that is one (getPURL);
  its version is the component's; the system is the package URL's distro= qualifier, or else the
  SBOM's operating-system component; it is matched by its own name and by that of its upstream=
  qualifier, NAME or NAME@VERSION, with the package's own version where it names none. A
  version that is empty matches every advisory (grype/matcher/internal/
  only_vulnerable_versions.go: "if no version is provided, match everything"); "unknown" none.
A package is found where the source names the advisory's and its version is older than the fix,
by dpkg's ordering (dpkg --compare-versions)."""
import json
import subprocess
import sys
import urllib.parse


def older(version, fixed):
    return subprocess.run(["dpkg", "--compare-versions", version, "lt", fixed]).returncode == 0


def parsed(purl):  # type, name, version and qualifiers of a package URL
    rest, _, query = purl.partition("?")
    kind, _, path = rest.removeprefix("pkg:").partition("/")
    path, _, version = path.partition("@")
    qualifiers = dict(q.split("=", 1) for q in query.split("&") if "=" in q)
    return (kind, urllib.parse.unquote(path.rsplit("/", 1)[-1]), urllib.parse.unquote(version),
            {k: urllib.parse.unquote(v) for k, v in qualifiers.items()})


def system_of(bom):
    systems = [c for c in bom.get("components", []) if c.get("type") == "operating-system"]
    return (systems[0].get("name", ""), systems[0].get("version", "").split(".")[0]) \
        if systems else None


def all_components(bom):  # the SBOM's components and its main one
    main = bom.get("metadata", {}).get("component")
    return bom.get("components", []) + ([main] if main else [])


def trivy(bom):  # (system, name, source, version, matches every advisory)
    system = system_of(bom)
    if not system:
        return
    for c in all_components(bom):
        if c.get("type") == "operating-system" or not c.get("purl", "").startswith("pkg:deb/"):
            continue
        _, name, purl_version, _ = parsed(c["purl"])
        facts = {p["name"].removeprefix("aquasecurity:trivy:"): p["value"]
                 for p in c.get("properties", []) if p["name"].startswith("aquasecurity:trivy:")}
        version = facts.get("SrcVersion", "")
        version += f"-{facts['SrcRelease']}" if version and facts.get("SrcRelease") else ""
        version = f"{facts['SrcEpoch']}:{version}" if version and facts.get("SrcEpoch", "0") != "0" \
            else version
        version = version or purl_version
        if version:  # one that does not parse is skipped
            yield system, c.get("name", name), facts.get("SrcName") or name, version, False


def grype(bom):
    fallback = system_of(bom) or ("", "")
    for c in all_components(bom):
        if c.get("type") not in ("library", "framework", "application",
                                 "machine-learning-model", "firmware"):
            continue
        purl = c.get("purl") or (c.get("bom-ref", "") if c.get("bom-ref", "").startswith(
            "pkg:") else "")
        kind, name, _, qualifiers = parsed(purl)
        if kind != "deb":
            continue
        version = c.get("version", "")
        if version.lower() == "unknown":
            continue
        system = fallback
        if qualifiers.get("distro"):
            system = tuple(qualifiers["distro"].split("-", 1)) + ("",)
            system = (system[0], system[1].split(".")[0])
        yield system, c["name"], name, version, not version
        if qualifiers.get("upstream"):
            source, _, source_version = qualifiers["upstream"].partition("@")
            source_version = source_version or version
            yield system, c["name"], source, source_version, not source_version


def sources(bom):  # each name that a reader could key an advisory by: of purl, upstream=, SrcName
    for c in all_components(bom):
        purl = c.get("purl") or c.get("bom-ref", "")
        kind, name, _, qualifiers = parsed(purl if purl.startswith("pkg:") else "")
        if kind == "deb":
            yield name
            yield qualifiers.get("upstream", "").partition("@")[0]
        yield from (p["value"] for p in c.get("properties", [])
                    if p["name"] == "aquasecurity:trivy:SrcName")


if sys.argv[1] == "--sources":
    print("\n".join(sorted(set(sources(json.load(open(sys.argv[2])))) - {""})))
    sys.exit()
bom = json.load(open(sys.argv[1]))
advisories = [line.split() for line in sys.stdin if line.strip()]
for reader, readings in (("trivy", trivy), ("grype", grype)):
    for system, name, source, version, every in readings(bom):
        for advisory, advised, fixed in advisories:
            if system == ("debian", "12") and source == advised and (
                    every or older(version, fixed)):
                print(advisory, reader, name, source, version or "(none)")
