# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""What each SBOM that release/write-sbom writes must hold beyond CycloneDX's schema, checked:
  elements.py REPOSITORY SBOM...      (REPOSITORY: the project's, as release/project.conf sets it)
- NTIA's minimum elements: the SBOM's author, its tool, the supplier and manufacturer of it and
  of its main component (the project), and a package URL of the main component that no other of
  the SBOMs has (one per download and package);
- the main component's references: its source (REPOSITORY), its issues and its security contact
  (under REPOSITORY);
- an SBOM that names a Debian package (a component's package URL or its own) has one
  operating-system component, Debian 12, with its CPE, and no other has one;
- every component, the main one among them, has NTIA's version or an identifier where one
  exists: a version, or a SHA-256, or a CPE; one that the system provides and that the program
  does not carry (taulukot:carried no), the range of versions that it accepts
  (taulukot:version-range, in vers);
- no component has a package URL of no version, nor a bom-ref that is one (which Syft's decoder
  takes for its package URL): a scanner matches such a package with every advisory of its name;
- each Debian package's URL names its source as Syft writes it (upstream=NAME or NAME@VERSION),
  and its aquasecurity:trivy:SrcName, SrcVersion, SrcRelease and SrcEpoch properties say the same
  source and version, with PkgType debian;
- no component carries a CPE but the operating system, which no scanner matches as a package,
  and the upstream release, last of a package's line of ancestors;
  each library that NVD names (glibc, gcc) has one there;
- each component, the main one's parts among them, has one dependencies entry, whose refs are
  components of the SBOM; compositions cover each, and the main component's assembly is
  complete.
It prints a line for each SBOM that holds all of it, and each fault of the others."""
import json
import sys
import urllib.parse

faults = []
DEBIAN_12 = "cpe:2.3:o:debian:debian_linux:12:*:*:*:*:*:*:*"


def check(condition, name, message):
    if not condition:
        faults.append(f"{name}: {message}")
    return condition


def facts(component, prefix):  # the properties of a namespace, by their names without it
    return {p["name"][len(prefix):]: p["value"] for p in component.get("properties", [])
            if p["name"].startswith(prefix)}


def qualifiers(purl):
    query = purl.partition("?")[2]
    return {k: urllib.parse.unquote(v) for k, v in
            (q.split("=", 1) for q in query.split("&") if "=" in q)}


def named(entity):
    return bool(entity and (entity.get("name") or "").strip())


def line_of(component):  # the line of ancestors: each ancestor's own ancestors, last the oldest
    ancestors = component.get("pedigree", {}).get("ancestors", [])
    return ancestors + [a for ancestor in ancestors for a in line_of(ancestor)]


def debian(name, c):
    ref = c.get("bom-ref", c.get("name"))
    trivy = facts(c, "aquasecurity:trivy:")
    upstream = qualifiers(c["purl"]).get("upstream", "")
    check(trivy.get("PkgType") == "debian", name, f"{ref}: no aquasecurity:trivy:PkgType debian")
    source, _, source_version = upstream.partition("@")
    source = source or c["name"]  # no Source field, as dpkg writes it: its own name and version
    if not check(trivy.get("SrcName") == source, name,
                 f"{ref}: its upstream= ({upstream}) and SrcName ({trivy.get('SrcName')})"
                 " do not name one source"):
        return
    version = trivy.get("SrcVersion", "") + (f"-{trivy['SrcRelease']}" if "SrcRelease" in trivy
                                             else "")
    version = f"{trivy['SrcEpoch']}:{version}" if "SrcEpoch" in trivy else version
    check(version == (source_version or c.get("version", "")), name,
          f"{ref}: Trivy's properties give {source} {version}, its upstream= {upstream}"
          f" with the version {c.get('version')}")


def system(name, main, components):  # Debian 12, where a Debian package is named, and only there
    systems = [c for c in components if c.get("type") == "operating-system"]
    debian_named = any(c.get("purl", "").startswith("pkg:deb/") for c in [main] + components)
    wanted = [("debian", "12", DEBIAN_12)] if debian_named else []
    check([(c.get("name"), c.get("version"), c.get("cpe")) for c in systems] == wanted, name,
          f"its operating-system components are {systems}, not {wanted}")


def identified(name, c):
    """NTIA's version or identifier, and no package URL of no version."""
    ref = c.get("bom-ref", c.get("name"))
    range_ = facts(c, "taulukot:").get("version-range", "")
    external = facts(c, "taulukot:").get("carried") == "no"
    check(c.get("version") or c.get("hashes") or c.get("cpe") or (
        external and range_.startswith("vers:")), name,
        f"{ref}: no version, SHA-256 or CPE" + (", nor taulukot:version-range" if external else ""))
    for purl in {c.get("purl", ""), c.get("bom-ref", "")}:
        if purl.startswith("pkg:"):
            check("@" in purl.partition("?")[0] and c.get("version"), name,
                  f"{ref}: a package URL ({purl}) of no version, or a component of none, which a"
                  " scanner matches with every advisory of its package")


def sbom(name, bom, repository, purls):
    meta = bom.get("metadata", {})
    main = meta.get("component", {})
    check(meta.get("authors") and all(named(a) for a in meta["authors"]), name, "no author")
    tools = meta.get("tools") if isinstance(meta.get("tools"), dict) else {}
    tools = tools.get("components", [])
    check(tools and all(named(t) for t in tools), name, "no tool that wrote it")
    for whose, entity in (("the SBOM", meta), ("its main component", main)):
        for role in ("supplier", "manufacturer"):
            check(named(entity.get(role)), name, f"no {role} of {whose}")
    check(main.get("purl") and main["purl"] not in purls, name,
          f"its main component's package URL ({main.get('purl')}) is not of its own")
    purls.add(main.get("purl"))
    references = {r["type"]: r["url"] for r in main.get("externalReferences", [])}
    check(references.get("vcs") == repository, name, f"its source is not {repository}")
    for kind in ("issue-tracker", "security-contact"):
        check(references.get(kind, "").startswith(repository + "/"), name,
              f"no {kind} under {repository}")

    components = bom.get("components", [])
    system(name, main, components)
    for c in [main] + components:
        identified(name, c)
        check("cpe" not in c or c.get("type") == "operating-system", name,
              f"{c.get('name')}: a CPE on the component itself")
        line = line_of(c)
        for ancestor in line:
            check("cpe" not in ancestor or not line_of(ancestor), name,
                  f"{c['name']}: a CPE on {ancestor['name']} {ancestor.get('version')}, which is"
                  " not the last of its line of ancestors")
        if facts(c, "taulukot:").get("library") in ("glibc", "gcc-runtime"):
            check(line and "cpe" in line[-1], name, f"{c['name']}: no CPE on its upstream release")
        if c.get("purl", "").startswith("pkg:deb/") and c is not main:
            debian(name, c)

    refs = [c["bom-ref"] for c in [main] + main.get("components", []) + components]
    entries = [d["ref"] for d in bom.get("dependencies", [])]
    check(sorted(entries) == sorted(refs), name,
          f"the dependencies entries ({sorted(entries)}) are not one for each component"
          f" ({sorted(refs)})")
    for d in bom.get("dependencies", []):
        check(set(d.get("dependsOn", [])) <= set(refs), name,
              f"{d['ref']} depends on what is not a component: {d.get('dependsOn')}")
    compositions = bom.get("compositions", [])
    covered = [r for c in compositions for r in c.get("dependencies", [])]
    check(sorted(covered) == sorted(refs), name,
          "the compositions do not cover each component once")
    check(any(c.get("aggregate") == "complete" and main.get("bom-ref") in c.get("assemblies", [])
              for c in compositions), name, "the main component's assembly is not complete")


repository, purls = sys.argv[1], set()
for path in sys.argv[2:]:
    name = path.rsplit("/", 1)[-1]
    before = len(faults)
    sbom(name, json.load(open(path)), repository, purls)
    if len(faults) == before:
        print(f"{name}: NTIA's elements (author, tool, supplier, manufacturer, a package URL"
              " of its own, each component's version or identifier), its source, issues and"
              " security contact; its system; no package URL of no version; its Debian"
              " packages' sources as Syft and Trivy read them; CPEs on the system and upstream"
              " releases alone; each component's dependencies, and the compositions")
if faults:
    sys.exit("\n".join(faults))
