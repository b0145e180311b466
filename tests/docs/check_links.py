#!/usr/bin/env python3
"""Checks the relative links of the README and the pages under docs/: each
must name a file or folder that exists, and a heading of that page where it
names one (`page.md#heading`, or `#heading` inside the same page). Links to
web addresses are not followed. Given the project's root, it also checks
that the README links every page of docs/, so that none is left unfound.
Prints each problem and exits 1 when there is one.

    check_links.py ROOT          checks ROOT/README.md and ROOT/docs/*.md
    check_links.py FILE.md ...   checks those files only
"""
import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")


def prose_lines(text, blank_code_spans=True):
    """The lines outside fenced code blocks, each with its line number; code
    spans blanked unless asked otherwise."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            if blank_code_spans:
                line = CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line)
            yield number, line


def slug(heading):
    """The anchor a Markdown renderer such as GitHub's gives a heading: lower
    case, punctuation dropped except '-' and '_', blanks made '-'."""
    text = re.sub(r"`", "", heading.strip().lower())
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    """Every anchor of a Markdown file, a repeated heading numbered as the
    renderer numbers it (heading, heading-1, ...)."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    seen = {}
    result = set()
    for _, line in prose_lines(text, blank_code_spans=False):
        match = re.match(r"^(#{1,6})\s+(.*?)\s*#*\s*$", line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else "%s-%d" % (base, count))
    return result


def links(path):
    """Each link of a Markdown file: its line number and its target."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for number, line in prose_lines(text):
        for match in LINK.finditer(line):
            yield number, match.group(1)


def broken_links(path):
    problems = []
    for number, target in links(path):
        if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
            continue  # a web address or another scheme
        file_part, _, anchor = target.partition("#")
        where = "%s:%d: %s" % (path, number, target)
        target_path = path if not file_part else os.path.normpath(
            os.path.join(os.path.dirname(path), file_part))
        if not os.path.exists(target_path):
            problems.append(where + ": no such file")
        elif anchor and (not target_path.endswith(".md") or os.path.isdir(target_path)):
            problems.append(where + ": a heading in a file that is no Markdown page")
        elif anchor and anchor not in anchors(target_path):
            problems.append(where + ": no such heading")
    return problems


def main():
    args = sys.argv[1:]
    if len(args) == 1 and os.path.isdir(args[0]):
        root = args[0]
        docs = os.path.join(root, "docs")
        files = [os.path.join(root, "README.md")]
        files += sorted(os.path.join(docs, name) for name in os.listdir(docs)
                        if name.endswith(".md"))
    else:
        files = args
    if not files:
        print("usage: check_links.py ROOT | FILE.md ...", file=sys.stderr)
        return 2
    problems = []
    for path in files:
        problems += broken_links(path)
    if len(args) == 1 and os.path.isdir(args[0]):
        readme = files[0]
        linked = {os.path.normpath(os.path.join(root, target.partition("#")[0]))
                  for _, target in links(readme)}
        for page in files[1:]:
            if os.path.normpath(page) not in linked:
                problems.append("%s: not linked from %s" % (page, readme))
    for problem in problems:
        print("FAIL: " + problem)
    print("%d files checked, %d broken links" % (len(files), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
