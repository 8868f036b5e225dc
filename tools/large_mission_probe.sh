#!/usr/bin/env bash
# A plan of <items> mission items of real shape (tools/large_plan.py) through the whole program as
# an operator has it, measured from outside: the program on an X server of its own with the
# scripted vehicle over UDP, driven by pointer and key events (xdotool); its resident memory read
# from /proc and its GUI thread's pauses from the answers to the window manager's pings
# (tools/gui_pause_probe.cpp). Steps, each until the GUI thread is idle again:
#   start      the program connects to the vehicle (empty mission) and shows the fly view
#   planview   the plan view is opened (empty plan): the baseline of the plan's memory
#   open       the plan file is opened through the plan view's Open dialog
#   upload     the plan is uploaded (Upload)
#   restart    the program is started again; its connect sequence downloads the mission, which
#              the fly view's map shows
#   planview2  the plan view is opened, taking in the downloaded mission
# For each: the longest pause (ms) and the resident memory (VmRSS, MB); per item, the memory above
# the empty plan: open and upload against planview, restart against start, planview2 against
# planview.
#
#   tools/large_mission_probe.sh <build dir> <display number> <port> <items> [<WxH> [<cores>]]
#
# Defaults: 1280x720, cores 0-3. The program, the vehicle and the X server are stopped at the end.
# MOX_PROBE_SHOTS=<folder>: a picture of the screen after each step.
# MOX_PROBE_UNTIL=open: ends after the open step (a plan of more items than a transfer carries).
# MOX_PROBE_HEAP=1: also the C library's heap in use after each step (its malloc_stats, asked for
# through gdb, which stops the program for a moment): steadier than the resident memory, which a
# step's allocations may partly find room for in heap freed before it.
set -u
build=$1; dnum=$2; port=$3; items=$4; geom=${5:-1280x720}; cores=${6:-0-3}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work=$(mktemp -d)
probe_bin="$work/gui_pause_probe"
g++ -O2 -o "$probe_bin" "$here/tools/gui_pause_probe.cpp" -lxcb || exit 1
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 2
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

mkdir -p "$work/home/.config/Reruzaraz" "$work/run" "$work/home/Documents/DroviStation/Missions"
chmod 700 "$work/run"
printf '[General]\nSettingsVersion=9\nfirstRunPromptIdsShown=3\nsavePath=%s\n[AutoConnect]\nautoConnectUDP=true\nudpListenPort=%s\nautoConnectPixhawk=false\nautoConnectSiKRadio=false\nautoConnectLibrePilot=false\nautoConnectZeroConf=false\n' \
  "$work/home/Documents/DroviStation" "$port" > "$work/home/.config/Reruzaraz/DroviStation Daily.ini"
python3 "$here/tools/large_plan.py" "$items" "$work/home/Documents/DroviStation/Missions/large.plan" --firmware ardupilot
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache XDG_DATA_HOME=$work/home/.local/share \
  XDG_RUNTIME_DIR=$work/run MOX_MAP_TILES_OFFLINE=1 QT_QPA_PLATFORM=xcb DISPLAY=":$dnum"

Xvfb ":$dnum" -screen 0 "${geom}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
taskset -c "$cores" "$build/test/common/scripted_vehicle" --udp "$port" --mission 0 > "$work/vehicle.log" 2>&1 &
pids+=($!)

now() { date +%s%3N; }
station=""
probe=""
ticks=$(getconf CLK_TCK)
guiCpu() { awk '{print $14 + $15}' "/proc/$station/task/$station/stat" 2>/dev/null || echo 0; }
rssMb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$station/status"; }
# Until the GUI thread has used under 3 % of a core in each of two whole seconds in a row
# (at most $1 seconds).
waitIdle() {
  local cap=$1 quiet=0 before after
  for _ in $(seq 1 "$cap"); do
    before=$(guiCpu); sleep 1; after=$(guiCpu)
    if [ $(( (after - before) * 100 / ticks )) -lt 3 ]; then quiet=$((quiet + 1)); else quiet=0; fi
    [ "$quiet" -ge 2 ] && return 0
  done
  return 1
}
startStation() {
  : > "$work/station.log"
  taskset -c "$cores" ${MOX_PROBE_WRAPPER:-} "$build/src/main/DroviStation" --allow-multiple --logging:Vehicle.InitialConnectStateMachine > "$work/station.log" 2>&1 &
  station=$!
  pids=("$station" "${pids[@]}")
  if [ -n "${MOX_PROBE_WRAPPER:-}" ]; then
    # The program itself, started by the wrapper.
    sleep 2
    station=$(pgrep -n -f "^$build/src/main/DroviStation" || echo "$station")
  fi
  local window=""
  for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name '^DroviStation' 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  "$probe_bin" "$window" 5 20 > "$work/pauses.$station" &
  probe=$!
  pids=("$probe" "${pids[@]}")
  for _ in $(seq 1 1800); do
    grep -q "Signalling initialConnectComplete" "$work/station.log" && break
    sleep 0.1
  done
}
stopStation() {
  kill "$probe" 2>/dev/null
  kill "$station" 2>/dev/null
  for _ in $(seq 1 100); do kill -0 "$station" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$station" 2>/dev/null
}
# The longest pause that began between two stamps.
longest() { awk -v from="$1" -v to="$2" '$1 == "pause" && $2 >= from && $2 <= to && $3 > m { m = $3 } END { printf "%.0f", m + 0 }' "$work/pauses.$station"; }
# The heap in use (bytes, all arenas and mapped blocks): malloc_stats writes to the program's
# standard error, that is its log.
heapInUse() {
  local before
  before=$(wc -l < "$work/station.log")
  gdb -p "$station" -batch -ex 'call (void) malloc_stats()' > /dev/null 2>&1
  sleep 0.5
  tail -n +"$((before + 1))" "$work/station.log" | awk '/^in use bytes/ { last = $NF } END { print last + 0 }'
}
declare -A rss pause heap
step() { # name, from stamp
  pause[$1]=$(longest "$2" "$(now)")
  rss[$1]=$(rssMb)
  if [ -n "${MOX_PROBE_HEAP:-}" ]; then
    heap[$1]=$(heapInUse)
    echo "$1: longest pause ${pause[$1]} ms, resident ${rss[$1]} MB, heap in use $((heap[$1] / 1024)) KB"
  else
    echo "$1: longest pause ${pause[$1]} ms, resident ${rss[$1]} MB"
  fi
  if [ -n "${MOX_PROBE_SHOTS:-}" ]; then import -window root "$MOX_PROBE_SHOTS/$1.png"; fi
}
# The message the connect sequence leaves (configuration tasks): its Ok button, right of the
# window's centre (farther at 1600x900, where the message is wider).
width=${geom%x*}; height=${geom#*x}
okRight=$(( width >= 1600 ? 254 : 200 ))
dismiss() { xdotool mousemove $((width / 2 + okRight)) $((height / 2 - 30)) click 1 >/dev/null 2>&1; sleep 0.5; }
planView() { xdotool mousemove 22 24 click 1; sleep 1; xdotool mousemove 234 137 click 1; }

t=$(now); startStation; waitIdle 120; dismiss; waitIdle 30; step start "$t"
t=$(now); planView; waitIdle 60; step planview "$t"
xdotool mousemove 79 24 click 1; sleep 2
xdotool type --delay 5 "large.plan"
t=$(now); xdotool key Return; sleep 1; waitIdle 300; step open "$t"
if [ -n "${MOX_PROBE_HEAP:-}" ]; then
  echo "heap in use an item above the empty plan: open $(awk -v a="${heap[open]}" -v b="${heap[planview]}" -v n="$items" 'BEGIN { printf "%.1f", (a - b) / 1024 / n }') KB"
fi
[ "${MOX_PROBE_UNTIL:-}" = open ] && exit 0
t=$(now); xdotool mousemove 201 24 click 1; sleep 1; waitIdle 600; step upload "$t"
stopStation
t=$(now); startStation; waitIdle 600; dismiss; waitIdle 60; step restart "$t"
t=$(now); planView; waitIdle 300; step planview2 "$t"

perItem() { awk -v a="$1" -v b="$2" -v n="$items" 'BEGIN { printf "%.1f", (a - b) * 1024 / n }'; }
echo "per item (KB above the empty plan): open $(perItem "${rss[open]}" "${rss[planview]}"), upload $(perItem "${rss[upload]}" "${rss[planview]}"), download at start (fly view) $(perItem "${rss[restart]}" "${rss[start]}"), plan view after the download $(perItem "${rss[planview2]}" "${rss[planview]}")"
