#!/usr/bin/env bash
# Configures and builds DroviStation, its tests and benchmarks into ./build (or $MOX_BUILD_DIR).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_BUILD_DIR:-$here/build}"

# ccache: paths under the checkout are hashed relative to it, so a fresh clone elsewhere
# reuses the cache of an earlier one.
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"

jobs="${MOX_JOBS:-$(nproc)}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${MOX_BUILD_TYPE:-Release}" "$@"
cmake --build "$build" --parallel "$jobs"
