# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The CycloneDX 1.6 SBOM of one download or Debian package, from records that release/write-sbom
reads from the record of the link with the notices' own helpers, one a line, split by tabs:
package NAME LIBRARY VERSION APART (linked in; APART, the parts of it under a licence of their
own), file PATH PACKAGE VERSION LIBRARY SHA256 (a start file linked in, where nothing else of its
package is), compiler NAME VERSION (of the program's own code), system NAME SUPPLIER TEXT RANGE
(loaded, not carried; RANGE, the versions that the program accepts, in vers, or empty), property
NAME VALUE, vendor NAME VERSION SUPPLIER LICENCE TEXT (carried, from no Debian package: Visual
C++'s runtime), control FILE (the Debian package's control file: the package is the SBOM's
subject, and what its Depends names, from the system, is a component), npm NAME VERSION
INTEGRITY LICENCE (carried by the page, from its lockfile). dpkg gives each package's
architecture, source and Built-Using.
  sbom.py bom TARGET VERSION COMMIT EPOCH SHA256 LICENCE REPOSITORY <RECORDS, or components

Each Debian package names its source package as Syft and Trivy read it (release/lib/debian.py).
Trivy matches OS packages only under an operating-system component, which gives it the family
and release (aquasecurity/trivy pkg/sbom/io/decode.go, decodeComponents), and reads no distro=
qualifier: each SBOM that names a Debian package has one, Debian 12, whose packages they are,
the Windows and WASI programs' too, which do not run on it (Grype reads the release from each
package URL's distro=, and from that component where one names none)."""
import json
import re
import sys
import time
import uuid

from components import COMPILERS, component, needed, npm_component, properties, start_file, \
    vendor_component
from debian import DEBIAN, carried, control, dpkg, encoded, fail, purl

OS = "os:debian-12"  # the bom-ref of the operating-system component


def read_records():
    records = [line.rstrip("\n").split("\t") for line in sys.stdin if line.strip()]
    fields = {"package": 5, "file": 6, "compiler": 3, "system": 5, "property": 3, "vendor": 6,
              "control": 2, "npm": 5}
    wrong = [r for r in records if fields.get(r[0]) != len(r)]
    return records if not wrong else fail(f"not records: {wrong}")


def parts(records):  # the components (packages, the system's libraries), the program's facts
    components = [component(*r[1:]) for r in records if r[0] == "package"]
    components += [vendor_component(*r[1:]) for r in records if r[0] == "vendor"]
    components += [npm_component(*r[1:]) for r in records if r[0] == "npm"]
    components += [start_file(*r[1:]) for r in records if r[0] == "file"]
    components += [{"type": "library", "bom-ref": f"system:{r[1]}", "name": r[1],
                    "supplier": {"name": r[2]}, "description": r[3], "scope": "required",
                    "properties": properties([("carried", "no")] + (
                        [("version-range", r[4])] if r[4] else []))}
                   for r in records if r[0] == "system"]
    facts = [(r[1], r[2]) for r in records if r[0] == "property"]
    for r in records:
        if r[0] == "compiler":
            origin = carried(COMPILERS, *dpkg(r[1])[1:4])
            facts += [("compiler", f"{r[1]} {r[2]}"), ("compiler-source", " ".join(origin))]
    return components, facts


def graph(components):
    """Each component's dependencies: those of the others that its package's Depends names
    (libstdc++-12-dev's libgcc-12-dev and libc6-dev), none for the others."""
    names = {c["name"]: c["bom-ref"] for c in components if "depends" in c}
    edges = {}
    for c in components:
        depends = re.findall(r"(?:^|[,|]) *([a-z0-9][a-z0-9+.-]*)", c.pop("depends", ""))
        edges[c["bom-ref"]] = sorted({names[d] for d in depends if d in names} - {c["bom-ref"]})
    return edges


def system(runs_there):  # Debian 12, whose packages the pkg:deb components are
    return {"type": "operating-system", "bom-ref": OS, "supplier": DEBIAN, "name": "debian",
            "version": "12", "cpe": "cpe:2.3:o:debian:debian_linux:12:*:*:*:*:*:*:*",
            "description": "Debian 12 (bookworm), whose packages the pkg:deb components are, and"
            " whose security tracker keys their advisories" + (
                "" if runs_there else "; the program was built there, and does not run on it")}


def subject(fields, target, version, sha256, repository):
    """What the SBOM describes: the file that holds the program, its package URL, the address of
    the folder that serves that file, and what the program's component says of it. fields: the
    control file of a Debian package, or None."""
    releases = f"{repository}/releases/download/v{version}"
    if fields:  # a Debian package: its own package URL, the program inside it
        arch, package_version = fields["Architecture"], fields["Version"]
        file = f"{fields['Package']}_{package_version}_{arch}.deb"
        ref = purl(fields["Package"], package_version, {"arch": arch, "distro": "debian-12"})
        inside = {"type": "file", "bom-ref": "file:usr/bin/taulukot", "name": "usr/bin/taulukot",
                  "description": "the package's program", "hashes": [
                      {"alg": "SHA-256", "content": sha256}]}
        return file, ref, releases, {
            "version": package_version, "components": [inside],
            "description": f"the Debian package of taulukot {version} for {target} ({arch})"}
    if target == "page":  # the page's module, served from GitHub Pages, not a release's file
        owner, name = repository.rstrip("/").split("/")[-2:]
        ref = f"pkg:generic/taulukot@{encoded(version)}#page/taulukot.wasm"
        return "page/taulukot.wasm", ref, f"https://{owner.lower()}.github.io/{name}", {
            "description": f"the page's module of taulukot {version}, with Asyncify, as"
                           " GitHub Pages serves it beside xterm.js",
            "hashes": [{"alg": "SHA-256", "content": sha256}]}
    suffix = {"wasm32-wasi": "wasm"}.get(
        target, "zip" if target.startswith("windows-") else "tar.gz")
    file = f"taulukot-{version}-{target}.{suffix}"
    url = encoded(f"{releases}/{file}", ":/")
    return file, f"pkg:generic/taulukot@{encoded(version)}?download_url={url}", releases, {
        "description": f"taulukot {version} for {target}",
        "hashes": [{"alg": "SHA-256", "content": sha256}]}


def bom(records, target, version, commit, epoch, sha256, licence, repository):
    components, facts = parts(records)
    facts = [("target", target), ("git-commit", commit)] + facts
    project = {"name": "the taulukot authors", "url": [repository]}
    program = {"type": "application", "name": "taulukot", "version": version,
               "supplier": project, "manufacturer": project, "authors": [{"name": project["name"]}],
               "licenses": [{"expression": licence}]}
    controls = [control(r[1]) for r in records if r[0] == "control"]
    file, ref, releases, described = subject(controls[0] if controls else None, target, version,
                                             sha256, repository)
    program |= described
    if controls:  # what a Debian package's Depends names
        components += needed(controls[0])
    program |= {"bom-ref": ref, "purl": ref, "externalReferences": [
        {"type": "vcs", "url": repository, "comment": f"the source, at commit {commit}"},
        {"type": "issue-tracker", "url": f"{repository}/issues"},
        {"type": "security-contact", "url": f"{repository}/security/advisories/new",
         "comment": "private vulnerability reporting, as SECURITY.md asks"},
        {"type": "distribution", "url": f"{releases}/{file}"}],
        "properties": properties(facts)}
    if controls or any(c.get("purl", "").startswith("pkg:deb/") for c in components):
        components.insert(0, system(bool(controls) or target.startswith("linux-")))
    edges = graph(components)
    edges[ref] = [c["bom-ref"] for c in components if c["type"] != "operating-system"]
    edges |= {c["bom-ref"]: [] for c in program.get("components", [])}
    parts_of_program = [ref] + [c["bom-ref"] for c in program.get("components", [])] + [
        c["bom-ref"] for c in components if ("yes",) == tuple(
            p["value"] for p in c.get("properties", []) if p["name"] == "taulukot:carried")]
    serial = uuid.uuid5(uuid.NAMESPACE_URL, f"taulukot:{commit}:{target}:{file}:{sha256}")
    tool = {"type": "application", "group": "taulukot", "name": "write-sbom", "version": version,
            "description": f"release/write-sbom and release/lib/sbom.py, at commit {commit}",
            "supplier": project, "externalReferences": [{"type": "vcs", "url": repository}]}
    return {"$schema": "http://cyclonedx.org/schema/bom-1.6.schema.json", "bomFormat": "CycloneDX",
            "specVersion": "1.6", "serialNumber": f"urn:uuid:{serial}", "version": 1,
            "metadata": {"timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(int(epoch))),
                         "lifecycles": [{"phase": "build"}], "tools": {"components": [tool]},
                         "authors": [{"name": project["name"]}], "manufacturer": project,
                         "supplier": project, "component": program},
            "components": components,
            "dependencies": [{"ref": r, "dependsOn": d} for r, d in edges.items()],
            # The program's parts, and what each of them needs among them, are all here, from
            # the record of the link (and the package's Depends); what the system's own parts
            # (the OS, its DLLs, the packages that the .deb depends on) need is not described.
            "compositions": [
                {"aggregate": "complete", "assemblies": [ref], "dependencies": parts_of_program},
                *([{"aggregate": "unknown", "dependencies": others}] if (others := [
                    r for r in edges if r not in parts_of_program]) else [])]}


if sys.argv[1:2] == ["bom"] and len(sys.argv) == 9:
    document = bom(read_records(), *sys.argv[2:])
elif sys.argv[1:] == ["components"]:
    components, facts = parts(read_records())
    graph(components)
    document = {"bomFormat": "CycloneDX", "specVersion": "1.6", "components": components,
                "metadata": {"component": {"properties": properties(facts)}}}
else:
    fail("usage: sbom.py bom TARGET VERSION COMMIT EPOCH SHA256 LICENCE REPOSITORY"
         " | sbom.py components")
sys.stdout.write(json.dumps(document, indent=2) + "\n")
