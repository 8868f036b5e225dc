#!/usr/bin/env bash
# The fly view's GeoMap with a large mission, as an operator meets it: the program on an Xvfb of
# its own (1600x900, software OpenGL) with the GeoMap engine for the fly view and UDP auto-connect,
# the scripted vehicle holding <items> mission items, which the connect sequence downloads. Prints
# the time from the vehicle's start to the end of the connect sequence; the time after that
# until the window draws the vehicle's "configuration tasks remain" message; 10 s after the end of
# the connect sequence (MOX_CLICK_DELAY), while the fly view takes the mission in, a click on the
# message's Ok button and the time until the window no longer shows it (none within <cap>
# seconds: the window is not redrawn); then the GUI thread's CPU, in percent of a core, for each
# of the next <seconds> seconds, and the program's resident memory (VmRSS, and its peak VmHWM).
# With MOX_SWITCH_3D=1 it then clicks the map's 3D button and prints the time until the window
# shows the first frame drawn from the 3D scene, until the last of the switch's frames and until
# the GUI thread goes idle (frames counted by the map's frame trace), the GUI thread's CPU for
# <seconds> seconds more and the resident memory in 3D; then the same for the 2D button (the
# frames counted whether they draw the 3D scene or not). With MOX_COMPLETE_ROUTE=1 it then
# clicks Overview and, in its dialog, Complete route (the whole mission in view, seen straight
# down) and prints the resident memory <seconds> seconds later.
#
#   tools/geomap_large_mission.sh <build dir> <display number> <port> [<items> [<cores> [<seconds> [<cap>]]]]
#
# Defaults: 5000 items, cores 2,3, 30 s, a cap of 150 s. The program and the vehicle are pinned
# to <cores>; both, and the X server, are stopped at the end. Extra settings for the program's
# ini file (e.g. "[PlanView]\nuseGeoMapEngine=true") may come in MOX_EXTRA_SETTINGS.
set -u
build=$1; dnum=$2; port=$3; items=${4:-5000}; cores=${5:-2,3}; seconds=${6:-30}; cap=${7:-150}
work=$(mktemp -d)
pids=()
finish() {
  # A program whose GUI thread is stuck never takes its SIGTERM (it quits through its event loop).
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 3
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

Xvfb ":$dnum" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
mkdir -p "$work/home/.config/Reruzaraz" "$work/run"
chmod 700 "$work/run"
printf '[General]\nfirstRunPromptIdsShown=3\n[AutoConnect]\nautoConnectUDP=true\nudpListenPort=%s\n[FlyView]\nuseGeoMapEngine=true\n%b\n' \
  "$port" "${MOX_EXTRA_SETTINGS:-}" > "$work/home/.config/Reruzaraz/DroviStation Daily.ini"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
  XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/run MOX_MAP_TILES_OFFLINE=1 \
  QT_QPA_PLATFORM=xcb DISPLAY=":$dnum"
taskset -c "$cores" "$build/src/main/DroviStation" --allow-multiple --logging:Vehicle.InitialConnectStateMachine,GeoMap.Frames \
  > "$work/station.log" 2>&1 &
station=$!
pids=("$station" "${pids[@]}")
sleep 8
started=$(date +%s.%N)
taskset -c "$cores" "$build/test/common/scripted_vehicle" --udp "$port" --mission "$items" > "$work/vehicle.log" 2>&1 &
pids=($! "${pids[@]}")
connected=""
for _ in $(seq 1 1200); do
  if grep -q "Signalling initialConnectComplete" "$work/station.log"; then connected=$(date +%s.%N); break; fi
  sleep 0.1
done
if [ -z "$connected" ]; then
  echo "the connect sequence did not finish"
  exit 1
fi
echo "connect sequence: $(echo "$connected - $started" | bc) s"

since() { echo "$(date +%s.%N) - $1" | bc; }
# The message's Ok button, a light blue pixel while it is drawn.
okPixel() { import -window root -crop 1x1+1054+420 -depth 8 txt:- 2>/dev/null | tail -1 | grep -o '#[0-9A-F]*'; }
drawn=""
while [ "$(echo "$(since "$connected") < $cap" | bc)" = 1 ]; do
  if [ "$(okPixel)" = "#98EBFC" ]; then drawn=$(since "$connected"); break; fi
  sleep 0.1
done
echo "message drawn after the connect: ${drawn:-not within $cap} s"
if [ -n "$drawn" ]; then
  wait=$(echo "${MOX_CLICK_DELAY:-10} - $(since "$connected")" | bc)
  if [ "$(echo "$wait > 0" | bc)" = 1 ]; then sleep "$wait"; fi
  clicked=$(date +%s.%N)
  xdotool mousemove 1054 420 click 1 >/dev/null 2>&1
  answered=""
  while [ "$(echo "$(since "$clicked") < $cap" | bc)" = 1 ]; do
    if [ "$(okPixel)" != "#98EBFC" ]; then answered=$(since "$clicked"); break; fi
    sleep 0.05
  done
  echo "click answered after: ${answered:-not within $cap} s"
fi

ticks=$(getconf CLK_TCK)
guiCpu() { awk '{print $14 + $15}' "/proc/$station/task/$station/stat"; }
sampleGuiCpu() {
  local previous now samples=""
  previous=$(guiCpu)
  for _ in $(seq 1 "$seconds"); do
    sleep 1
    now=$(guiCpu)
    samples="$samples $(( (now - previous) * 100 / ticks ))"
    previous=$now
  done
  echo "GUI thread, % of a core each second:$samples"
}
memory() { grep -E '^Vm(RSS|HWM)' "/proc/$station/status" | tr -s ' \t' ' ' | paste -sd ' '; }
sampleGuiCpu
echo "resident memory at the end: $(memory)"

# Clicks at x,y and prints the times (from the click) of the first frame of the window after it
# and of the last, and when the GUI thread went idle: the switch is over once no frame has come
# for 3 s and the GUI thread used under 20 % of a core in the last second. $2 names what the
# frames draw.
frameLines() { grep -c "frame [0-9]* $1" "$work/station.log"; }
clickAndTimeFrames() {
  local point=$1 what=$2 before first="" last="" idle="" lastCount count clicked cpuAt cpu
  before=$(frameLines "$what")
  clicked=$(date +%s.%N)
  xdotool mousemove "${point%,*}" "${point#*,}" click 1 >/dev/null 2>&1
  lastCount=$before
  cpuAt=$clicked; cpu=$(guiCpu)
  while [ "$(echo "$(since "$clicked") < $cap" | bc)" = 1 ]; do
    count=$(frameLines "$what")
    if [ "$count" != "$lastCount" ]; then
      last=$(since "$clicked"); lastCount=$count
      [ -z "$first" ] && first=$last
    fi
    if [ "$(echo "$(since "$cpuAt") >= 1" | bc)" = 1 ]; then
      local now; now=$(guiCpu)
      if [ $(( (now - cpu) * 100 / ticks )) -lt 20 ]; then
        [ -z "$idle" ] && idle=$(since "$clicked")
      else
        idle=""
      fi
      cpu=$now; cpuAt=$(date +%s.%N)
    fi
    if [ -n "$last" ] && [ -n "$idle" ] && [ "$(echo "$(since "$clicked") - $last > 3" | bc)" = 1 ]; then
      break
    fi
    sleep 0.05
  done
  echo "first frame after ${first:-none within $cap} s, last after ${last:-none} s ($((lastCount - before)) frames), GUI thread idle after ${idle:-not within $cap} s"
}
if [ "${MOX_SWITCH_3D:-0}" = 1 ]; then
  echo "3D button: $(clickAndTimeFrames 375,116 "scene drawn")"
  sampleGuiCpu
  echo "resident memory in 3D: $(memory)"
  echo "2D button: $(clickAndTimeFrames 375,116 "scene")"
  sampleGuiCpu
  echo "resident memory back in 2D: $(memory)"
fi
if [ "${MOX_COMPLETE_ROUTE:-0}" = 1 ]; then
  xdotool mousemove 25 346 click 1 >/dev/null 2>&1
  sleep 2
  xdotool mousemove 799 463 click 1 >/dev/null 2>&1
  sampleGuiCpu
  echo "resident memory with the complete route: $(memory)"
fi
