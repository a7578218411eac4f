#!/usr/bin/env python3
"""Checks that a Windows build of taulukot is a console program that runs on its own.

    check_exe.py PROGRAM.exe

It must be a 64-bit console-subsystem executable whose imports are all DLLs that Windows
itself ships: no C++ runtime, libgcc, winpthread or Visual C++ redistributable beside it.
"""

import struct
import sys
from pathlib import Path

CONSOLE_SUBSYSTEM = 3
PE32_PLUS = 0x20B
IMPORT_DIRECTORY = 1


def shipped_with_windows(dll):
    dll = dll.lower()
    return dll in {"kernel32.dll", "msvcrt.dll", "ntdll.dll", "ucrtbase.dll"} or \
        dll.startswith("api-ms-win-")


def imports_and_subsystem(image):
    if image[:2] != b"MZ":
        raise ValueError("not an executable: no MZ header")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    sections, optional_size = struct.unpack_from("<2xH12xH", image, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    subsystem = struct.unpack_from("<H", image, optional + 68)[0]
    if magic != PE32_PLUS:
        raise ValueError(f"not a 64-bit image (optional header magic {magic:#x})")
    import_rva = struct.unpack_from("<I", image, optional + 112 + 8 * IMPORT_DIRECTORY)[0]

    table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", image, table + 40 * n) for n in range(sections)]

    def offset(rva):
        for size, address, raw_size, raw in spans:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError(f"address {rva:#x} is in no section")

    names = []
    descriptor = offset(import_rva) if import_rva else None
    while descriptor is not None:
        name_rva = struct.unpack_from("<12xI", image, descriptor)[0]
        if not name_rva:
            break
        start = offset(name_rva)
        names.append(image[start:image.index(b"\0", start)].decode("ascii"))
        descriptor += 20
    return names, subsystem


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    try:
        dlls, subsystem = imports_and_subsystem(Path(sys.argv[1]).read_bytes())
    except ValueError as error:
        sys.exit(f"{sys.argv[1]}: {error}")
    print(f"subsystem {subsystem}, imports: {', '.join(dlls)}")
    problems = []
    if subsystem != CONSOLE_SUBSYSTEM:
        problems.append(f"subsystem is {subsystem}, not the console ({CONSOLE_SUBSYSTEM})")
    problems += [f"imports {dll}, which Windows does not ship" for dll in dlls
                 if not shipped_with_windows(dll)]
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
