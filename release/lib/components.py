# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""The components of an SBOM that Debian's packages are (release/lib/sbom.py): each package
linked into the program, with the line of its ancestors (pedigree) and its licence; each that a
Debian package's Depends names, from the system."""
import base64
import re

from debian import DEBIAN, carried, dpkg, encoded, fail, purl, source_properties, \
    upstream_qualifier

# Each library: upstream name, CPE vendor:product (None: unconfirmed), licence (None: from its
# Debian copyright file), the Debian source of its code, what it is.
LIBRARIES = {
    "glibc": ("glibc", "gnu:glibc", "LGPL-2.1-or-later", r"glibc", "the GNU C Library"),
    "gcc-runtime": ("gcc", "gnu:gcc", "GPL-3.0-or-later WITH GCC-exception-3.1", r"gcc-[0-9]+",
                    "GCC's runtime libraries (libstdc++, libgcc)"),
    "mingw-w64": ("mingw-w64", None, None, r"mingw-w64", "the MinGW-w64 runtime and winpthreads"),
    # As Debian's copyright file gives the parts of each that a WASI module links.
    "wasi-libc": ("wasi-libc", None, "MIT AND BSD-2-Clause AND BSD-3-Clause AND ISC AND CC0-1.0"
                  " AND Apache-2.0", r"wasi-libc", "wasi-libc, the C library of WASI"),
    "llvm-runtime": ("llvm", "llvm:llvm", "Apache-2.0 WITH LLVM-exception",
                     r"llvm-toolchain-[0-9]+",
                     "LLVM's runtime libraries (libc++, libc++abi, compiler-rt's builtins)"),
}
STARTS = {"glibc": "the GNU C Library", "gcc-runtime": "GCC"}  # whose start files a program links
COMPILERS = r"gcc-[0-9]+|llvm-toolchain-[0-9]+"  # the sources of GCC's and Clang's packages
# Licence names of Debian's copyright files that are SPDX identifiers under another name; others
# become LicenseRefs, whose texts are in that file (licenses/ in the download).
SPDX = {"ZPL-2.1": "ZPL-2.1", "expat": "MIT", "BSD-3-clause": "BSD-3-Clause", "ISC": "ISC",
        "BSD-2-clause-NetBSD": "BSD-2-Clause", "GPL-2+": "GPL-2.0-or-later", "GPL-3+":
        "GPL-3.0-or-later", "LGPL-2+": "LGPL-2.0-or-later", "LGPL-2.1+": "LGPL-2.1-or-later"}
# A relation of a Depends field as a vers constraint (Debian's << and >> are < and >).
VERS = {">=": ">=", "<=": "<=", ">>": ">", "<<": "<", "=": ""}

def mingw_licence(package):
    """The licences of what a program links from it, as one expression: of the copyright file's
    first paragraph, of the CRT but its profiling code, and of winpthreads but its tests."""
    names = []
    for paragraph in open(f"/usr/share/doc/{package}/copyright").read().split("\n\n"):
        files = re.search(r"^Files:(.*(?:\n .*)*)", paragraph, re.M)
        licence = re.search(r"^License: *(.+)$", paragraph, re.M)
        if files and licence and any(
                p == "*" or (p.startswith("mingw-w64-crt/") and "/profile/" not in p) or
                (p.startswith("mingw-w64-libraries/winpthreads/") and "/tests" not in p)
                for p in files.group(1).split()):
            for name in licence.group(1).strip().split(" and "):
                name = SPDX.get(name, "LicenseRef-" + re.sub(r"[^A-Za-z0-9.-]", "-", name))
                names += [] if name in names else [name]
    return " AND ".join(names) if names else fail(f"{package}'s copyright file names no licence")


def debian_source(name, version, what, ancestors):  # an ancestor: a Debian source package
    return {"type": "library", "supplier": DEBIAN, "name": name, "version": version,
            "description": what, "purl": f"pkg:deb/debian/{encoded(name)}@{encoded(version)}"
                                         "?arch=source&distro=debian-12",
            "pedigree": {"ancestors": ancestors}}


# The licences of the members that a program carries under a licence of their own, not their
# library's (licensed_apart in cmake/shell/linked.sh): libiberty's demangler, in libstdc++, and
# libgcc's soft-fp, from the GNU C Library, each with a linking exception (GCC-exception-2.0 is
# the demangler's own text; SPDX has no such exception for the LGPL, which the notices quote).
APART = {"cp-demangle": "GPL-2.0-or-later WITH GCC-exception-2.0",
         "soft-fp": "LGPL-2.1-or-later"}


def component(package, library, version, apart=""):
    """A Debian package that the program carries parts of; apart: the parts of it under a
    licence of their own (APART's names, comma-separated)."""
    arch, source, source_version, built_using, source_field, depends = dpkg(package)
    name = package.split(":")[0]
    upstream_name, product, licence, pattern, what = LIBRARIES[library]
    origin, origin_version = carried(pattern, source, source_version, built_using)
    upstream = re.sub(r"^[0-9]+:|-[^-]*$", "", origin_version)  # no epoch, no Debian revision
    ref = purl(name, version, {"arch": arch, "distro": "debian-12",
                               "upstream": upstream_qualifier(source_field)})
    # The upstream release, with its CPE, is the last of the line of ancestors: a CPE matcher
    # that read it on the package would report what Debian's revisions have fixed since.
    line = [{"type": "library", "name": upstream_name, "version": upstream,
             **({"cpe": f"cpe:2.3:a:{product}:{upstream}" + ":*" * 7} if product else {})}]
    if (origin, origin_version) != (source, source_version):
        line = [debian_source(origin, origin_version,
                              f"the Debian source of the code of {name}, which {source} is built"
                              " with (Built-Using)", line)]
    line = [debian_source(source, source_version, f"the Debian source package of {name}", line)]
    line[0]["pedigree"]["notes"] = (
        "Debian's revisions carry fixes of their own, backported among them: match advisories by"
        " this Debian source and version (Debian's security tracker), not the upstream release")
    facts = [("library", library), ("carried", "yes"),
             ("debian-source", f"{source} {source_version}")]
    facts += [("built-using", built_using)] if built_using else []
    facts += [("carried-source", f"{origin} {origin_version}")]
    return {"type": "library", "bom-ref": ref, "supplier": DEBIAN, "name": name,
            "version": version, "description": f"{what}, linked statically into the program",
            "scope": "required", "licenses": [{"expression": " AND ".join(
                [licence or mingw_licence(name)] + [APART[p] for p in apart.split(",") if p])}],
            "purl": ref, "pedigree": {"ancestors": line},
            "properties": source_properties(source, source_version) + properties(facts),
            "depends": depends}

def start_file(path, package, version, library, sha256):
    """A start file that the linker put into the program (Scrt1.o, crtbeginS.o), where the
    program carries nothing else of its package's: a file, which no scanner takes for the
    package (Syft's CycloneDX decoder, which Grype reads with, makes packages of libraries and
    applications alone; Trivy, of components with a package URL), identified by its SHA-256."""
    name = path.rsplit("/", 1)[-1]
    licence = LIBRARIES[library][2]
    return {"type": "file", "bom-ref": f"file:{path}", "supplier": DEBIAN, "name": name,
            "version": version, "description": f"a start file of {STARTS[library]} ({path}),"
            " which GCC links into every program on the GNU C Library, from"
            f" {package} {version}; the program carries nothing else of it", "scope": "required",
            "hashes": [{"alg": "SHA-256", "content": sha256}],
            "licenses": [{"expression": licence}],
            "properties": properties([("carried", "yes"), ("start-file-of", library),
                                      ("debian-package", f"{package} {version}")])}


def needed(fields):
    """What the package's Depends and Pre-Depends name, from the system: each package a
    component of no version of its own, but the range that the package accepts, in vers
    (taulukot:version-range: CycloneDX 1.6 has no field for a range, nor for a component that
    the environment provides). It has no package URL, and a bom-ref that is none: a scanner
    matches a package URL of no version with every advisory of its package (Grype's
    OnlyVulnerableVersions, grype/matcher/internal/only_vulnerable_versions.go), and Syft's
    decoder takes a bom-ref that is a package URL for one (getPURL); without one, Grype's
    reading (Syft's) keeps it as a package of no type that no matcher matches, with the
    package's dependency on it, and Trivy skips it (ErrPURLEmpty, pkg/sbom/io/decode.go)."""
    ranges = {}
    for field in ("Pre-Depends", "Depends"):
        for relation in re.split(r"\s*[,|]\s*", fields.get(field, "").strip()):
            match = re.fullmatch(r"([a-z0-9][a-z0-9+.-]*)(?::any)?"
                                 r"(?: *\((<<|<=|=|>=|>>) *(\S+)\))?", relation)
            if not relation:
                continue
            if not match:
                fail(f"not a relation of {field}: {relation}")
            constraint = VERS[match[2]] + match[3] if match[2] else "*"
            ranges.setdefault(match[1], []).append((constraint, relation))
    found = []
    for name, constraints in ranges.items():
        _, source, _, _, _, _ = dpkg(f"{name}:{fields['Architecture']}")
        versions = "|".join(c for c, _ in constraints)
        as_written = ", ".join(r for _, r in constraints)
        found.append({"type": "library", "bom-ref": f"depends:{name}", "supplier": DEBIAN,
                      "name": name,
                      "description": f"from the system, which the package depends on"
                                     f" ({as_written}): apt installs and updates it, not"
                                     " taulukot's package",
                      "scope": "required",
                      "properties": properties([("carried", "no"), ("depends", as_written),
                                                ("version-range", f"vers:deb/{versions}"),
                                                ("debian-source", source)])})
    return found


def vendor_component(name, version, supplier, licence, what):  # carried, from no Debian package
    ref = f"pkg:generic/{encoded(supplier.lower())}/{encoded(name)}@{encoded(version)}"
    return {"type": "library", "bom-ref": ref, "supplier": {"name": supplier}, "name": name,
            "version": version, "description": what, "scope": "required",
            "licenses": [{"license": {"name": licence}}], "purl": ref,
            "properties": properties([("carried", "yes")])}


def npm_component(name, version, integrity, licence):
    """A package that the page carries as npm gave it, pinned by its lockfile's integrity hash."""
    algorithm, digest = integrity.split("-", 1)
    path = "/".join(encoded(part) for part in name.split("/"))  # @scope/name: %40scope/name
    ref = f"pkg:npm/{path}@{encoded(version)}"
    return {"type": "library", "bom-ref": ref, "supplier": {"name": f"the authors of {name}"},
            "name": name, "version": version,
            "description": "carried by the page, as npm installed it from web/package-lock.json",
            "scope": "required",
            "hashes": [{"alg": {"sha512": "SHA-512", "sha256": "SHA-256"}[algorithm],
                        "content": base64.b64decode(digest).hex()}],
            "licenses": [{"expression": licence}], "purl": ref,
            "properties": properties([("carried", "yes")])}


def properties(facts):  # each named in the project's own namespace
    return [{"name": f"taulukot:{name}", "value": value} for name, value in facts]
