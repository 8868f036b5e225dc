#!/usr/bin/env bash
# The program's start as an operator meets it, measured from outside: the program on an X server
# of its own with the scripted vehicle over UDP (no mission), its window pinged through the
# window manager's protocol from the moment it shows (tools/gui_pause_probe.cpp) for <seconds>.
# Prints the pauses over 20 ms; the longest is the start's.
#
#   tools/start_pause_probe.sh <build dir> <display number> <port> <home> [<WxH> [<cores> [<seconds>]]]
#
# <home>: "fresh" for an empty home (no caches), or a folder copied as the home (a home a run
# left behind, with Mesa's and Qt's caches filled; MOX_PROBE_KEEP=<folder> keeps the run's home
# there). The program, the vehicle and the X server are stopped at the end.
set -u
build=$1; dnum=$2; port=$3; home=$4; geom=${5:-1280x720}; cores=${6:-0-3}; seconds=${7:-6}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -O2 -o "$work/gui_pause_probe" "$here/tools/gui_pause_probe.cpp" -lxcb || exit 1
ini="$work/home/.config/Reruzaraz/DroviStation Daily.ini"
if [ "$home" = fresh ]; then
  mkdir -p "$work/home/.config/Reruzaraz" "$work/home/Documents/DroviStation"
  printf '[General]\nSettingsVersion=9\nfirstRunPromptIdsShown=3\nsavePath=%s\n[AutoConnect]\nautoConnectUDP=true\nudpListenPort=%s\nautoConnectPixhawk=false\nautoConnectSiKRadio=false\nautoConnectLibrePilot=false\nautoConnectZeroConf=false\n' \
    "$work/home/Documents/DroviStation" "$port" > "$ini"
else
  cp -a "$home" "$work/home"
  sed -i "s/^udpListenPort=.*/udpListenPort=$port/" "$ini"
fi
mkdir -p "$work/run"; chmod 700 "$work/run"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache XDG_DATA_HOME=$work/home/.local/share \
  XDG_RUNTIME_DIR=$work/run MOX_MAP_TILES_OFFLINE=1 QT_QPA_PLATFORM=xcb DISPLAY=":$dnum"
Xvfb ":$dnum" -screen 0 "${geom}x24" -nolisten tcp >/dev/null 2>&1 & xvfb=$!
sleep 1
taskset -c "$cores" "$build/test/common/scripted_vehicle" --udp "$port" --mission 0 > "$work/vehicle.log" 2>&1 & vehicle=$!
taskset -c "$cores" "$build/src/main/DroviStation" --allow-multiple > "$work/station.log" 2>&1 & station=$!
window=""
for _ in $(seq 1 300); do
  window=$(xdotool search --onlyvisible --name '^DroviStation' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  sleep 0.05
done
"$work/gui_pause_probe" "$window" 5 20 > "$work/pauses" & probe=$!
sleep "$seconds"
kill "$probe" 2>/dev/null; sleep 0.3
kill "$station" 2>/dev/null
for _ in $(seq 1 100); do kill -0 "$station" 2>/dev/null || break; sleep 0.1; done
kill -9 "$station" 2>/dev/null
kill "$vehicle" "$xvfb" 2>/dev/null; wait 2>/dev/null
cat "$work/pauses"
if [ -n "${MOX_PROBE_KEEP:-}" ]; then rm -rf "$MOX_PROBE_KEEP"; cp -a "$work/home" "$MOX_PROBE_KEEP"; fi
