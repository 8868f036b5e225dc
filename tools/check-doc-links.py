#!/usr/bin/env python3
"""Checks the relative links and pictures of the documentation.

usage: check-doc-links.py [file.md ...]     (default: README.md and every .md under docs/)

Every relative link ("[text](path)", "![alt](path)", with an optional "#anchor") must name a
file that exists; an anchor must match a heading of the file it points into (GitHub's rule:
lower case, punctuation dropped, spaces to hyphens). Web addresses and mail links are not
followed. Prints each broken link with its file and line; exit code 1 when there is one.
"""

import os
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def anchor_of(heading):
    text = re.sub(r"`([^`]*)`", r"\1", heading)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        found = set()
        counts = {}
        in_fence = False
        with open(path, encoding="utf-8") as f:
            for line in f:
                if FENCE.match(line):
                    in_fence = not in_fence
                    continue
                m = None if in_fence else HEADING.match(line)
                if m:
                    base = anchor_of(m.group(2))
                    n = counts.get(base, 0)
                    counts[base] = n + 1
                    found.add(base if n == 0 else "%s-%d" % (base, n))
        cache[path] = found
    return cache[path]


def check(path):
    problems = []
    in_fence = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                in_fence = not in_fence
                continue
            if in_fence:
                continue
            for m in LINK.finditer(line):
                target = m.group(1)
                if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                    continue
                file_part, _, anchor = target.partition("#")
                resolved = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
                if not os.path.exists(resolved):
                    problems.append("%s:%d: %s: no such file" % (path, number, target))
                elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
                    problems.append("%s:%d: %s: no such heading" % (path, number, target))
    return problems


def main(argv):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = argv[1:]
    if not files:
        files = [os.path.join(here, "README.md")]
        for root, _, names in os.walk(os.path.join(here, "docs")):
            files += [os.path.join(root, n) for n in sorted(names) if n.endswith(".md")]
    problems = []
    for path in files:
        problems += check(os.path.relpath(path))
    for p in problems:
        print(p)
    print("%d files, %d broken links" % (len(files), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
