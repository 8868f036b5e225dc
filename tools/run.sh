#!/usr/bin/env bash
# Builds DroviStation and starts it. Without a display it runs under a virtual X server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_BUILD_DIR:-$here/build}"
"$here/tools/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build/src/main/DroviStation" "$@"
fi
exec "$build/src/main/DroviStation" "$@"
