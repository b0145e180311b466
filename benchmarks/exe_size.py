#!/usr/bin/env python3
"""What takes the space in a Windows executable: its file size, the size of
each section, and, when the linker's map file lies beside it (the launcher's
build writes launcher.map), the objects and library members that put the
most bytes into the loaded sections.

    benchmarks/exe_size.py build/win32/launcher.exe build/win64/launcher.exe
    benchmarks/exe_size.py --top 30 build/win32/launcher.exe
"""

import argparse
import collections
import os
import re
import struct
import sys


def sections(path):
    """(name, bytes in memory, bytes in the file) for each section."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("%s: not a PE file" % path)
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional_size
    result = []
    for i in range(count):
        raw_name, virtual_size, _, raw_size = struct.unpack_from("<8sIII", data, table + i * 40)
        result.append((raw_name.rstrip(b"\0").decode(), virtual_size, raw_size))
    return len(data), result


# Output sections whose bytes are code, constants and unwind data: what
# the map breakdown adds up.
COUNTED = (".text", ".rdata", ".data", ".eh_frame", ".pdata", ".xdata")


def contributors(map_path):
    """Bytes per input file (object or archive member) per output section."""
    sizes = collections.defaultdict(collections.Counter)
    output = None
    pending = False
    with open(map_path, errors="replace") as f:
        for line in f:
            if re.match(r"^\.\S+", line):
                output = line.split()[0]
                pending = False
                continue
            fields = line.split()
            if re.match(r"^ (\.\S+|COMMON)", line):
                # " .text$name  0xADDR  0xSIZE  file", or the name alone with
                # the rest on the next line when the name is long.
                if len(fields) >= 4 and fields[1].startswith("0x"):
                    sizes[output][os.path.basename(fields[3])] += int(fields[2], 16)
                    pending = False
                else:
                    pending = len(fields) == 1
                continue
            if pending and len(fields) >= 3 and fields[0].startswith("0x"):
                sizes[output][os.path.basename(fields[2])] += int(fields[1], 16)
            pending = False
    return sizes


def report(exe, top):
    file_size, table = sections(exe)
    print("%s: %d bytes (%.1f KB)" % (exe, file_size, file_size / 1024))
    print("  %-10s %10s %10s" % ("section", "in memory", "in file"))
    for name, virtual_size, raw_size in table:
        print("  %-10s %10d %10d" % (name, virtual_size, raw_size))
    map_path = os.path.join(os.path.dirname(exe), os.path.splitext(os.path.basename(exe))[0] + ".map")
    if top and os.path.exists(map_path):
        sizes = contributors(map_path)
        total = collections.Counter()
        for section in COUNTED:
            total.update(sizes.get(section, {}))
        print("  largest contributors (%s), bytes:" % ", ".join(
            s for s in COUNTED if s in sizes))
        print("  %7s %7s %7s %7s  %s" % ("total", ".text", ".rdata", "unwind", "from"))
        for member, size in total.most_common(top):
            unwind = sum(sizes.get(s, {}).get(member, 0) for s in (".eh_frame", ".pdata", ".xdata"))
            print("  %7d %7d %7d %7d  %s" % (size, sizes[".text"].get(member, 0),
                                             sizes[".rdata"].get(member, 0), unwind, member))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("exe", nargs="+")
    parser.add_argument("--top", type=int, default=15,
                        help="how many contributors to list from the map (0: none)")
    args = parser.parse_args()
    for exe in args.exe:
        report(exe, args.top)
    return 0


if __name__ == "__main__":
    sys.exit(main())
