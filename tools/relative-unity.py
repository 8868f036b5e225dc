#!/usr/bin/env python3
"""Names the sources of CMake's unity files relative to the unity file.

CMake writes `#include "/absolute/path/Foo.cpp"` into every unity file. That path ends up in the
preprocessed output, so the same object compiled in two checkouts never matches in ccache. A
relative include compiles to the same code and is the same in every checkout.

Usage: relative-unity.py <source dir> <build dir>
"""
import os
import re
import sys


def main() -> int:
    source, build = (os.path.realpath(p) for p in sys.argv[1:3])
    include = re.compile(r'^#include "(/[^"]+)"$', re.MULTILINE)
    for root, _dirs, files in os.walk(build):
        if os.path.basename(root) != "Unity":
            continue
        for name in files:
            if not name.startswith("unity_") or not name.endswith((".cxx", ".c")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()

            def relative(match: re.Match) -> str:
                target = match.group(1)
                if not target.startswith(source + os.sep):
                    return match.group(0)
                return '#include "%s"' % os.path.relpath(target, root)

            rewritten = include.sub(relative, text)
            if rewritten != text:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(rewritten)
    return 0


if __name__ == "__main__":
    sys.exit(main())
