#!/usr/bin/env bash
# Builds everything and runs every test (and the bounded fuzz runs). Exit code 0 means all passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_BUILD_DIR:-$here/build}"
"$here/tools/build.sh"
cd "$build"
status=0
ctest --output-on-failure --parallel "${MOX_JOBS:-$(nproc)}" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  # The failing checks again, last, so that a log cut to its head and tail still names them.
  echo "== failed checks =="
  grep -E '^(FAIL!|XPASS|QFATAL)|^   Loc: |Received signal|^[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*' \
    Testing/Temporary/LastTest.log 2>/dev/null | tail -n 80 || true
  exit "$status"
fi
if [ -x "$here/tools/fuzz.sh" ]; then
  "$here/tools/fuzz.sh"
fi
