#!/usr/bin/env bash
# Builds everything and runs every test (and the bounded fuzz runs). Exit code 0 means all passed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_BUILD_DIR:-$here/build}"
"$here/tools/build.sh"
cd "$build"
ctest --output-on-failure --parallel "${MOX_JOBS:-$(nproc)}" "$@"
if [ -x "$here/tools/fuzz.sh" ]; then
  "$here/tools/fuzz.sh"
fi
