#!/usr/bin/env bash
# Configures and builds DroviStation, its tests and benchmarks into ./build (or $MOX_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_BUILD_DIR:-$here/build}"

# ccache's own settings for this project ride on the compiler launcher (cmake/MoxBuild.cmake), and
# the build keeps the unity files' includes relative; only the cache's size is set here.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The build date shown in the program is the last commit's, so that a rebuild of the same commit
# compiles to the same objects (CMake's timestamps follow SOURCE_DATE_EPOCH).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && epoch="$(git -C "$here" log -1 --format=%ct 2>/dev/null)"; then
  export SOURCE_DATE_EPOCH="$epoch"
fi

jobs="${MOX_JOBS:-$(nproc)}"
type="${MOX_BUILD_TYPE:-Release}"
# A configured build folder is only configured again when asked to (arguments, another build
# type) or for a new commit's build date: ninja re-runs CMake by itself when a CMake file changes,
# and each configure costs seconds of checks.
configured_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
configured_epoch="$(cat "$build/.mox-source-date-epoch" 2>/dev/null || true)"
if [ ! -f "$build/build.ninja" ] || [ "$#" -gt 0 ] || [ "$configured_type" != "$type" ] ||
   [ "$configured_epoch" != "${SOURCE_DATE_EPOCH:-}" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@"
  printf '%s\n' "${SOURCE_DATE_EPOCH:-}" > "$build/.mox-source-date-epoch"
  # CMake has just written its unity files with absolute includes: made relative again before
  # ninja looks at them, they keep their times and compile nothing new.
  if command -v python3 >/dev/null; then
    python3 "$here/tools/relative-unity.py" "$here" "$build"
  fi
fi
cmake --build "$build" --parallel "$jobs"
