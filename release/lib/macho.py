# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 the taulukot authors
"""Checks that a file is one universal Mach-O program for arm64 and x86_64, each slice a
64-bit Mach-O that carries a code signature and is position-independent (MH_PIE), so that
macOS loads it at a random address:   python3 release/lib/macho.py PROGRAM
or writes the lowest macOS version that its slices ask (LC_BUILD_VERSION's minos), for the
SBOM's range of the system's own libraries:   python3 release/lib/macho.py --minos PROGRAM
Read by hand since no Mach-O reader (lipo, otool, codesign) runs on Linux."""
import struct
import sys

CPUS = {0x0100000C: "arm64", 0x01000007: "x86_64"}
FAT_MAGIC = 0xCAFEBABE
MACHO_64_MAGIC = 0xFEEDFACF
LC_CODE_SIGNATURE = 0x1D
LC_BUILD_VERSION = 0x32
EMBEDDED_SIGNATURE_MAGIC = 0xFADE0CC0
MH_PIE = 0x200000  # a flag of mach_header_64's flags field


def slices(data):
    """Each slice of a universal program as (cpu name, offset, size)."""
    magic, count = struct.unpack(">II", data[:8])
    if magic != FAT_MAGIC:
        sys.exit("not a universal Mach-O program")
    for i in range(count):
        cpu, _, offset, size, _ = struct.unpack(">iiIII", data[8 + 20 * i:28 + 20 * i])
        yield CPUS.get(cpu, "?"), offset, size


def command(macho, wanted):
    """The first load command of a slice of that kind, as bytes, or None."""
    ncmds, sizeofcmds = struct.unpack("<II", macho[16:24])
    at, end = 32, min(32 + sizeofcmds, len(macho))
    for _ in range(ncmds):
        if at + 8 > end:
            break
        cmd, cmdsize = struct.unpack("<II", macho[at:at + 8])
        if cmd == wanted:
            return macho[at:min(at + cmdsize, end)]
        if cmdsize < 8:
            break
        at += cmdsize
    return None


def signature(macho):
    """Where a slice's LC_CODE_SIGNATURE says its signature lies: (dataoff, datasize), or None."""
    found = command(macho, LC_CODE_SIGNATURE)
    return struct.unpack("<II", found[8:16]) if found and len(found) >= 16 else None


def minos(data):
    """The lowest macOS version, X.Y.Z, that a slice's LC_BUILD_VERSION asks (nibbles xxxx.yy.zz)."""
    versions = []
    for cpu, offset, size in slices(data):
        found = command(data[offset:offset + size], LC_BUILD_VERSION)
        if not found or len(found) < 16:
            sys.exit(f"slice {cpu}: no LC_BUILD_VERSION")
        value = struct.unpack("<I", found[12:16])[0]
        versions.append((value >> 16, (value >> 8) & 0xFF, value & 0xFF))
    return ".".join(str(n) for n in min(versions))


def main():
    if sys.argv[1] == "--minos":
        print(minos(open(sys.argv[2], "rb").read()))
        return
    data = open(sys.argv[1], "rb").read()
    found = []
    for cpu, offset, size in slices(data):
        macho = data[offset:offset + size]
        if offset + size > len(data) or len(macho) < 32 or \
                struct.unpack("<I", macho[:4])[0] != MACHO_64_MAGIC:
            sys.exit(f"slice {cpu}: no 64-bit Mach-O header")
        if not struct.unpack("<I", macho[24:28])[0] & MH_PIE:
            sys.exit(f"slice {cpu}: not position-independent (no MH_PIE in its header's flags)")
        where = signature(macho)
        if where is None:
            sys.exit(f"slice {cpu}: no code signature (LC_CODE_SIGNATURE)")
        dataoff, datasize = where
        if datasize < 4 or dataoff + datasize > size:
            sys.exit(f"slice {cpu}: its code signature lies outside the slice")
        if struct.unpack(">I", macho[dataoff:dataoff + 4])[0] != EMBEDDED_SIGNATURE_MAGIC:
            sys.exit(f"slice {cpu}: its code signature is not an embedded signature (0xfade0cc0)")
        found.append(cpu)
    if sorted(found) != ["arm64", "x86_64"]:
        sys.exit(f"slices: {sorted(found)}, not arm64 and x86_64")


main()
