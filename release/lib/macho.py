"""Checks that a file is one universal Mach-O program for arm64 and x86_64, each slice a
64-bit Mach-O:   python3 release/lib/macho.py PROGRAM
Read by hand since no Mach-O reader (lipo, otool) runs on Linux."""
import struct
import sys

CPUS = {0x0100000C: "arm64", 0x01000007: "x86_64"}
FAT_MAGIC = 0xCAFEBABE
MACHO_64_MAGIC = 0xFEEDFACF


def slices(data):
    """Each slice of a universal program as (cpu name, offset, size)."""
    magic, count = struct.unpack(">II", data[:8])
    if magic != FAT_MAGIC:
        sys.exit("not a universal Mach-O program")
    for i in range(count):
        cpu, _, offset, size, _ = struct.unpack(">iiIII", data[8 + 20 * i:28 + 20 * i])
        yield CPUS.get(cpu, "?"), offset, size


def main():
    data = open(sys.argv[1], "rb").read()
    found = []
    for cpu, offset, size in slices(data):
        if offset + size > len(data) or \
                struct.unpack("<I", data[offset:offset + 4])[0] != MACHO_64_MAGIC:
            sys.exit(f"slice {cpu}: no 64-bit Mach-O header")
        found.append(cpu)
    if sorted(found) != ["arm64", "x86_64"]:
        sys.exit(f"slices: {sorted(found)}, not arm64 and x86_64")


main()
