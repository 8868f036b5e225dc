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
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${MOX_BUILD_TYPE:-Release}" "$@"
cmake --build "$build" --parallel "$jobs"
