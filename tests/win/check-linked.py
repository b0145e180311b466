#!/usr/bin/env python3
"""Checks what the linker put into launcher.exe, from the map it writes
beside it: none of the C++ exception runtime (the launcher is built without
exceptions, so nothing of it could ever run), no threads library and no
printf formatting. Each of these comes in whole when one call needs it (an
std::function, an snprintf), silently, and then brings most of the
executable's size with it.

    check-linked.py build/<preset>/launcher.map
"""
import re
import sys

UNWANTED = [
    (r"libstdc\+\+\.a\((eh_\w+|cp-demangle|functional|functexcept|cow-stdexcept|stdexcept)\.o\)",
     "the C++ exception runtime"),
    (r"libgcc_eh\.a\(", "the unwinder"),
    (r"lib(win)?pthread\.a\(", "the threads library"),
    (r"libmingwex\.a\([^)]*(pformat|vsnprintf|snprintf)[^)]*\)", "printf formatting"),
]


def main():
    with open(sys.argv[1], encoding="latin-1") as f:
        text = f.read()
    # The archive members the linker took, with the symbol that pulled each
    # in: the map's first part, before the memory map.
    head = text.split("Memory Configuration", 1)[0]
    lines = head.splitlines()
    problems = []
    for i, line in enumerate(lines):
        for pattern, what in UNWANTED:
            if re.search(pattern, line) and not line.startswith(" "):
                reason = lines[i + 1].strip() if i + 1 < len(lines) else ""
                problems.append("%s: %s, needed by %s" % (what, line.strip(), reason))
    if not re.search(r"libcore\.a\(", head):
        problems.append("no member of libcore.a in the map: is this the launcher's map?")
    for problem in problems:
        print("FAIL: " + problem)
    if problems:
        return 1
    print("ok: no exception runtime, threads library or printf formatting linked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
