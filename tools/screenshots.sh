#!/usr/bin/env bash
# Makes the pictures of the operator's guide (docs/images/*.png) from the real program.
#
# Starts its own virtual X server at 1600x900, the scripted vehicle and DroviStation with a
# settings file of its own (in a temporary HOME), walks through the views with pointer and key
# events (xdotool), takes a picture of each, optimises the PNGs and ends everything it started.
# Run it again after a view has changed and commit the pictures it rewrote.
#
#   tools/screenshots.sh [name ...]      only the named pictures (default: all)
#
# Environment:
#   MOX_BUILD_DIR        the build to take the program from (default: ./build)
#   MOX_SHOT_DISPLAY     X display number of the virtual server (default: 1109)
#   MOX_SHOT_PORT        first of the two UDP ports used between station and vehicle (default: 30950)
#   MOX_SHOT_OUT         where the pictures go (default: docs/images)
#   MOX_SHOT_KEEP=1      keep the temporary HOME (settings, logs) for a look afterwards
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MOX_BUILD_DIR:-$here/build}"
display_number="${MOX_SHOT_DISPLAY:-1109}"
port="${MOX_SHOT_PORT:-30950}"
out="${MOX_SHOT_OUT:-$here/docs/images}"
station="$build/src/main/DroviStation"
vehicle_bin="$build/test/common/scripted_vehicle"
width=1600
height=900

for tool in Xvfb xdotool import convert pngquant optipng; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (tools/install-deps.sh)" >&2; exit 1; }
done
for bin in "$station" "$vehicle_bin"; do
  [ -x "$bin" ] || { echo "screenshots: $bin is missing (tools/build.sh)" >&2; exit 1; }
done
if [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; then
  echo "screenshots: display :$display_number is taken; choose another with MOX_SHOT_DISPLAY" >&2
  exit 1
fi
mkdir -p "$out"

work="$(mktemp -d "${TMPDIR:-/tmp}/mox-screenshots.XXXXXX")"
pids=()
cleanup() {
  # Last started first: the station ends (SIGTERM: a clean exit) before the X server goes.
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid="${pids[$i]}"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ "${MOX_SHOT_KEEP:-0}" = 1 ]; then
    echo "screenshots: kept $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$work/run"
export DISPLAY=":$display_number"
export MOX_MAP_TILES_OFFLINE=1
# The software renderer of a virtual X server is safest with the basic render loop.
export QSG_RENDER_LOOP=basic
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$HOME/.config/Reruzaraz" "$HOME/Documents/DroviStation" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The settings of the run: the first-start questions answered, the station listening on our own
# port, nothing connecting by itself but UDP, the advanced pages shown.
cat >"$HOME/.config/Reruzaraz/DroviStation Daily.ini" <<EOF
[General]
SettingsVersion=9
firstRunPromptIdsShown=3
savePath=$HOME/Documents/DroviStation

[AutoConnect]
autoConnectUDP=true
udpListenPort=$port
udpTargetHostIP=127.0.0.1
udpTargetHostPort=$((port + 1))
autoConnectPixhawk=false
autoConnectSiKRadio=false
autoConnectLibrePilot=false
autoConnectZeroConf=false

[Drovi]
advancedSettings=true
EOF

log() { echo "screenshots: $*" >&2; }

# Polls a command until it succeeds (every 0.2 s, at most $1 seconds).
wait_for() {
  local seconds="$1"; shift
  local tries=$((seconds * 5))
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    if [ "$tries" -le 0 ]; then
      return 1
    fi
    sleep 0.2
  done
}

Xvfb ":$display_number" -screen 0 "${width}x${height}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 20 xdotool getdisplaygeometry || { log "the virtual X server did not start"; exit 1; }

"$vehicle_bin" --udp "$port" --flavour ardupilot --type quad >"$work/vehicle.log" 2>&1 &
vehicle_pid=$!
pids+=($vehicle_pid)

"$station" --logging "Vehicle.MultiVehicleManager,Vehicle.InitialConnectStateMachine" >"$work/station.log" 2>&1 &
pids+=($!)

window_id() { xdotool search --onlyvisible --name '^DroviStation' | head -n1; }
wait_for 60 window_id || { log "the station's window did not appear"; tail -n 30 "$work/station.log" >&2; exit 1; }
window="$(window_id)"
log "window $window"
wait_for 90 grep -q "Signalling initialConnectComplete" "$work/station.log" \
  || { log "the vehicle did not connect"; tail -n 30 "$work/station.log" >&2; exit 1; }
log "vehicle connected"

# --- helpers: pointer and keys ------------------------------------------------------------
click() { xdotool mousemove --sync "$1" "$2" click 1; sleep "${3:-0.6}"; }
rclick() { xdotool mousemove --sync "$1" "$2" click 3; sleep "${3:-0.6}"; }
drag() { xdotool mousemove --sync "$1" "$2" mousedown 1 mousemove --sync "$3" "$4" sleep 0.2 mouseup 1; sleep 0.5; }
hold() { xdotool mousemove --sync "$1" "$2" mousedown 1; sleep "$3"; xdotool mouseup 1; sleep 0.6; }
key() { xdotool key "$@"; sleep 0.5; }
type_text() { xdotool type --delay 30 "$1"; sleep 0.4; }

# The picture is taken once the screen has settled: two grabs in a row alike (a view with live
# telemetry never is: then the fifth grab is kept).
shot() {
  local name="$1" previous="$work/shot-prev.png" current="$work/$1.png" tries=5
  import -window root "$current"
  while [ "$tries" -gt 0 ]; do
    mv "$current" "$previous"
    sleep 0.3
    import -window root "$current"
    if cmp -s <(convert "$previous" rgb:-) <(convert "$current" rgb:-); then
      break
    fi
    tries=$((tries - 1))
  done
  log "took $name"
}

wanted() {
  [ "${#selected[@]}" -eq 0 ] && return 0
  local n
  for n in "${selected[@]}"; do [ "$n" = "$1" ] && return 0; done
  return 1
}
selected=("$@")

# --- where things are at 1600x900 ----------------------------------------------------------
# The application button (top left) opens the view selector; its buttons:
app_button=(22 24)
sel_fleet=(99 105)      # "Fleet missions"
sel_flight=(99 137)     # "Flight"
sel_missions=(278 137)  # "Missions"
sel_setup=(99 169)      # "Aircraft Setup"
sel_sitl=(278 169)      # "SITL simulation"
sel_settings=(99 201)   # "Settings"
sel_mqtt=(109 388)      # "4G / MQTT telemetry" (advanced tools)
sel_analyze=(109 420)   # "Diagnostics" (advanced tools)
# The settings pages' list, as it stands when the settings view opens (all pages folded).
settings_back=(80 24)
page_connections=(63 104)
page_general=(58 135)
page_comm_links=(70 271)
page_maps=(52 364)
page_gnss=(77 396)
page_rtk=(80 426)
page_video=(52 519)
page_3d=(58 551)

select_view() {
  click "${app_button[@]}" 0.8
  click "$@" 1.5
}
open_settings_page() {
  # The settings view opens on "General" with every page folded: the list is where we expect it.
  select_view "${sel_settings[@]}"
  if [ "$#" -gt 0 ]; then
    click "$@" 1.5
  fi
}
leave_settings() { click "${settings_back[@]}" 0.8; }

# Writes a taken picture, cut to "WxH+X+Y" when a second argument is given, to $out.
keep() {
  local name="$1" crop="${2:-}" file="$work/$1.png"
  if [ -n "$crop" ]; then
    convert "$file" -crop "$crop" +repage "$file"
  fi
  pngquant --force --speed 1 --strip --output "$out/$name.png" 16 "$file"
  optipng -quiet -o2 "$out/$name.png"
}

# The colour of one pixel of the screen, as "r,g,b".
pixel() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | sed -n '2s/.*srgb(\([0-9,]*\)).*/\1/p'; }
# True when the pixel is the blue of a default button (blue, and well above red).
is_button_blue() {
  local r g b
  IFS=, read -r r g b <<<"$(pixel "$1" "$2")"
  [ -n "$b" ] && [ "$b" -gt 180 ] && [ $((b - r)) -gt 60 ]
}

# --- the walk ---------------------------------------------------------------------------
# Once its parameters are in, the vehicle (radio and sensors not calibrated) brings the notice
# "Configuration tasks remain…" with its "Ok" button in the middle of the window.
notice_ok=(1054 420)
if wait_for 20 is_button_blue "${notice_ok[@]}"; then
  click "${notice_ok[@]}" 0.8
fi

if wanted view-selector; then
  click "${app_button[@]}" 1
  shot view-selector; keep view-selector 380x505+0+0
  click "${app_button[@]}" 0.8
fi

# Vehicle Configuration (before the take-off: calibrations are refused while armed): the
# overview, a calibration page, the parameters, firmware, joystick.
setup_sensors=(57 514); setup_parameters=(67 651); parameters_batt=(233 253)
setup_firmware=(62 712); setup_joystick=(56 298)
if wanted setup-overview || wanted setup-sensors || wanted parameters || wanted firmware || wanted joystick; then
  select_view "${sel_setup[@]}"
  shot setup-overview; wanted setup-overview && keep setup-overview
  click "${setup_sensors[@]}" 1.5
  shot setup-sensors; wanted setup-sensors && keep setup-sensors
  click "${setup_parameters[@]}" 2
  click "${parameters_batt[@]}" 1.5
  shot parameters; wanted parameters && keep parameters
  click "${setup_firmware[@]}" 1.5
  shot firmware; wanted firmware && keep firmware 1600x260+0+0
  click "${setup_joystick[@]}" 1.5
  shot joystick; wanted joystick && keep joystick 1600x260+0+0
fi

# The first session: take off from the fly view (the vehicle is on the ground, disarmed).
takeoff_tool=(25 106)      # "Takeoff", the first button of the tool strip
confirm_slider=(727 23)    # the slider of the confirmation bar at the top
if wanted fly-takeoff || wanted fly-view; then
  select_view "${sel_flight[@]}"
  click "${takeoff_tool[@]}" 1
  shot fly-takeoff; wanted fly-takeoff && keep fly-takeoff
  hold "${confirm_slider[@]}" 2.5
  xdotool mousemove 800 700
  # Flying: "Land" replaces "Takeoff" at the top of the strip; give the vehicle a few seconds
  # to climb to the take-off height.
  sleep 5
  shot fly-view; wanted fly-view && keep fly-view
fi

# The plan view with the vehicle's mission, a survey, a fence and rally points.
plan_pattern=(55 227); plan_survey=(186 252); polygon_basic=(632 94)
plan_tab_fence=(1399 211); plan_tab_rally=(1399 264); fence_add_polygon=(1456 73)
if wanted plan-view || wanted plan-survey || wanted plan-fence || wanted plan-rally; then
  select_view "${sel_missions[@]}"
  shot plan-view; wanted plan-view && keep plan-view
  click "${plan_pattern[@]}" 0.8
  click "${plan_survey[@]}" 1.5
  click "${polygon_basic[@]}" 1.5
  xdotool mousemove 1000 800
  shot plan-survey; wanted plan-survey && keep plan-survey
  click "${plan_tab_fence[@]}" 1
  click "${fence_add_polygon[@]}" 1.5
  shot plan-fence; wanted plan-fence && keep plan-fence
  click "${plan_tab_rally[@]}" 1
  click 200 300 0.8
  click 1320 300 1
  shot plan-rally; wanted plan-rally && keep plan-rally
fi

# Application Settings.
settings_crop=1100x900+0+0
if wanted settings-general; then
  open_settings_page
  shot settings-general; keep settings-general "$settings_crop"
  leave_settings
fi
if wanted settings-connections; then
  open_settings_page "${page_connections[@]}"
  shot settings-connections; keep settings-connections 1250x900+0+0
  leave_settings
fi
if wanted settings-comm-links || wanted link-editor; then
  open_settings_page "${page_comm_links[@]}"
  shot settings-comm-links; wanted settings-comm-links && keep settings-comm-links "$settings_crop"
  click 999 94 1.5            # "Add" beside "Add New Link"
  shot link-editor; wanted link-editor && keep link-editor "$settings_crop"
  click 845 329 1             # the editor's "Cancel"
  leave_settings
fi
if wanted settings-maps || wanted offline-map-editor; then
  open_settings_page "${page_maps[@]}"
  shot settings-maps; wanted settings-maps && keep settings-maps "$settings_crop"
  click 999 376 2             # "Add" beside "Add New Set"
  shot offline-map-editor; wanted offline-map-editor && keep offline-map-editor
  click 1555 597 1            # the editor's "Cancel"
  leave_settings
fi
if wanted settings-rtk; then
  open_settings_page "${page_rtk[@]}"
  shot settings-rtk; keep settings-rtk "$settings_crop"
  leave_settings
fi
if wanted settings-gnss; then
  open_settings_page "${page_gnss[@]}"
  shot settings-gnss; keep settings-gnss "$settings_crop"
  leave_settings
fi
if wanted settings-video; then
  open_settings_page "${page_video[@]}"
  shot settings-video; keep settings-video "$settings_crop"
  leave_settings
fi

# Analyze tools ("Diagnostics" among the advanced tools).
analyze_inspector=(103 293)
if wanted analyze || wanted analyze-inspector; then
  select_view "${sel_analyze[@]}"
  shot analyze; wanted analyze && keep analyze
  click "${analyze_inspector[@]}" 2
  shot analyze-inspector; wanted analyze-inspector && keep analyze-inspector
fi

# The Drovi pages.
if wanted drovi-fleet; then
  select_view "${sel_fleet[@]}"
  shot drovi-fleet; keep drovi-fleet
fi
if wanted drovi-mqtt; then
  select_view "${sel_mqtt[@]}"
  shot drovi-mqtt; keep drovi-mqtt 1600x560+0+0
fi
if wanted drovi-sitl; then
  select_view "${sel_sitl[@]}"
  shot drovi-sitl; keep drovi-sitl
fi

# The 3D view: switched on in Settings, 3D View (an advanced page), then "3D View" in the fly
# view's tool strip.
viewer3d_switch=(1007 90)
if wanted settings-3d || wanted fly-3d; then
  open_settings_page "${page_3d[@]}"
  click "${viewer3d_switch[@]}" 1
  shot settings-3d; wanted settings-3d && keep settings-3d "$settings_crop"
  leave_settings
  select_view "${sel_flight[@]}"
  click 25 106 3               # "3D View", now the first button of the tool strip
  xdotool mousemove 800 700
  shot fly-3d; wanted fly-3d && keep fly-3d
fi

ls -l "$out"/*.png >&2
du -ch "$out"/*.png | tail -n1 >&2
