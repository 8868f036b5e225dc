#!/usr/bin/env python3
"""Names the sources of CMake's unity files relative to the unity file.

CMake writes `#include "/absolute/path/Foo.cpp"` into every unity file. That path ends up in the
preprocessed output, so the same object compiled in two checkouts never matches in ccache. A
relative include compiles to the same code and is the same in every checkout.

CMake writes its absolute form again each time it generates the build. When the relative text
comes out as it was before, the file gets back the time it had then, so that a new configure with
nothing changed compiles nothing. The relative text last written sits beside each unity file
("<name>.relative").

Usage: relative-unity.py <source dir> <build dir>
"""
import os
import re
import sys

INCLUDE = re.compile(r'^#include "(/[^"]+)"$', re.MULTILINE)


def read(path: str):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


def write(path: str, text: str) -> None:
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def make_relative(path: str, source: str, root: str) -> None:
    text = read(path)
    if text is None:
        return

    def relative(match: re.Match) -> str:
        target = match.group(1)
        if not target.startswith(source + os.sep):
            return match.group(0)
        return '#include "%s"' % os.path.relpath(target, root)

    rewritten = INCLUDE.sub(relative, text)
    if rewritten == text:
        return
    kept = path + ".relative"
    write(path, rewritten)
    if read(kept) == rewritten:
        before = os.stat(kept).st_mtime_ns
        os.utime(path, ns=(before, before))
        return
    write(kept, rewritten)
    now = os.stat(path).st_mtime_ns
    os.utime(kept, ns=(now, now))


def main() -> int:
    source, build = (os.path.realpath(p) for p in sys.argv[1:3])
    for root, _dirs, files in os.walk(build):
        if os.path.basename(root) != "Unity":
            continue
        for name in files:
            if name.startswith("unity_") and name.endswith((".cxx", ".c")):
                make_relative(os.path.join(root, name), source, root)
    return 0


if __name__ == "__main__":
    sys.exit(main())
