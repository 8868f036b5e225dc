#!/usr/bin/env bash
# Builds everything and runs every test (and the bounded fuzz runs). Exit code 0 means all passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_BUILD_DIR:-$here/build}"
"$here/tools/build.sh"
cd "$build"
status=0
# glibc fills new blocks with 0xaa and freed ones with 0x55: a read of freed or never-set memory
# fails where it happens instead of passing on what the block held before.
MALLOC_PERTURB_="${MALLOC_PERTURB_:-85}" ctest --output-on-failure --parallel "${MOX_JOBS:-$(nproc)}" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  # The failing checks again, last, so that a log cut to its head and tail still names them.
  echo "== failed checks =="
  # Each failed check with its location and the last warnings of the same test function before it.
  awk '
    /^QWARN / { warn[n++ % 4] = $0; next }
    /^(PASS|SKIP|XFAIL) / { n = 0; next }
    /^(FAIL!|XPASS|QFATAL)/ {
      for (i = (n > 4 ? n - 4 : 0); i < n; ++i) print warn[i % 4]
      n = 0; print; loc = 1; next
    }
    loc && /^   Loc: / { print; loc = 0; next }
    { loc = 0 }
    /Received signal/ { print }
    # Of a crash'"'"'s stack dump, the thread that crashed: the one that ran the signal handler.
    /^Thread [0-9]+ \(/ { block = $0; frames = 0; inthread = 1; next }
    inthread && /^#/ { if (frames++ < 30) block = block "\n" $0; if ($0 ~ /<signal handler called>/) crashed = 1; next }
    inthread { if (crashed) print block; inthread = 0; crashed = 0 }
  ' Testing/Temporary/LastTest.log 2>/dev/null | tail -n 120 || true
  exit "$status"
fi
if [ -x "$here/tools/fuzz.sh" ]; then
  "$here/tools/fuzz.sh"
fi
