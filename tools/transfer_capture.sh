#!/usr/bin/env bash
# The real program's transfers, captured on the loopback interface: runs one of
# bench_ProgramReceive's transfer benchmarks (the program offscreen with the fly view, its
# vehicle streaming telemetry) with the program on a fixed UDP port, captures that port with
# tcpdump, and prints the reaction times of both sides (mavlink_reaction_times.py).
#
#   tools/transfer_capture.sh <build dir> <what> [<port> [<cores>]]
#
# <what>: a number of mission items (BM_ProgramMissionDownload/<items>, with BM_BareMissionDownload
# of as many items after it: a plain socket loop reading the same vehicle's mission, on a port of
# its own that is not captured), or "upload/<items>": BM_ProgramMissionUpload, the whole program
# writing that mission back from its plan view (needs MOX_PROGRAM_DISPLAY, an Xvfb of 1600x900;
# the reactions of interest are MISSION_REQUEST_INT -> MISSION_ITEM_INT), with
# BM_BareMissionUpload after it, or "fence/<vertices>", "rally/<points>": BM_ProgramFenceDownload,
# BM_ProgramRallyDownload (a geofence polygon or rally points downloaded beside a mission of five
# items; the reactions are told per plan type), "upload-fence/<vertices>", "upload-rally/<points>":
# BM_ProgramFenceUpload, BM_ProgramRallyUpload (the whole plan written back from the plan view,
# MOX_PROGRAM_DISPLAY needed as for "upload"), or the arguments of
# BM_ProgramParameterDownload: "params/<parameters>/<lost>/<pack>" (parameters read again by
# index after the list, or the parameter pack's MAVLink FTP burst with its gaps filled; <pack> 2:
# the vehicle also loses the FTP session once halfway, its Nak InvalidSession answered by the
# sessions' reset and the pack opened again), or
# "logs/<lost percent>": bench_OnboardLogDownload's BM_LogDownloadLossy (the log controller and
# the scripted vehicle in one process, not the whole program; its station link on <port>, so
# every download of every run of the benchmark is in the capture, and nothing else),
# or "js/<parameters>/<lost>/<items>": BM_ProgramIndependentVehicle, the whole program (offscreen,
# fly view) against the project's independent JavaScript vehicle (bench/Main/vehicle_peer.js on
# node-mavlink, node and test/npm's node modules needed): its connect sequence reads that many
# parameters, every <lost>th of them again by index after the list, then downloads a mission of
# <items> items, the vehicle streaming telemetry all the while; the peer runs on the same cores,
# or "ftp-upload/<bytes>", "ftp-list/<entries>": bench_ParameterDownload's BM_FtpUpload (a file of that
# many bytes written to the scripted vehicle over MAVLink FTP: CreateFile, then WriteFile chunk
# after chunk; the reactions of interest are Ack(WriteFile) -> WriteFile) and BM_FtpListing (a
# folder of that many entries listed page after page: Ack(ListDirectoryWithTime) -> the next
# page's request), the FTP client and the scripted vehicle in one process, its station link on
# <port>, not the whole program, or "ftp-upload-busy/<bytes>/<ms>/<frame ms>": BM_FtpUploadBusyGui,
# the same upload with the vehicle on a thread of its own and the GUI thread busy <ms> of every
# <frame ms>, or "ftp-lost-busy/<bytes>/<ms>/<frame ms>": BM_FtpDownloadLostSessionBusyGui, a
# download of that many bytes whose session the vehicle loses once halfway (the reaction of
# interest: Nak(BurstReadFile) -> ResetSessions), the vehicle and the GUI thread as for the busy
# upload,
# or "program-logs/<lost percent>": BM_ProgramLogDownload, the whole program downloading an
# onboard log from its log page; it needs an X server (MOX_PROGRAM_DISPLAY, e.g. an Xvfb of
# 1600x900) and the clicks that start the download (MOX_PROGRAM_CLICK; by default: the menu,
# the diagnostics, the onboard log page, a pause, Select All, Download, Open).
#
# The bare client of a mission benchmark runs on <port>+1, captured too: its reactions are printed
# after the program's, from the same capture. MOX_CAPTURE_KEEP names a file to keep the capture in.
#
# MOX_PROGRAM names another build of the program to capture (an earlier one, to compare with).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
what="$2"
port="${3:-30810}"
cores="${4:-}"
capture="$(mktemp --suffix=.pcap)"
bench="$build/bench/Main/bench_ProgramReceive"
bare_port=$((port + 1))
pcap_filter="udp port $port"
tool_options=()
bare=""
case "$what" in
  params/*) filter="BM_ProgramParameterDownload/${what#params/}/" ;;
  js/*) filter="BM_ProgramIndependentVehicle/${what#js/}/" ;;
  program-logs/*)
    filter="BM_ProgramLogDownload/${what#program-logs/}/"
    export MOX_PROGRAM_CLICK="${MOX_PROGRAM_CLICK:-22,23;96,420;88,117;800,700;1396,135;1396,170;972,260}"
    tool_options=(--station-sysid 255)
    ;;
  ftp-upload/* | ftp-upload-busy/* | ftp-lost-busy/* | ftp-list/*)
    case "${what%%/*}" in
      ftp-upload) filter="BM_FtpUpload/${what#ftp-upload/}/" ;;
      ftp-upload-busy) filter="BM_FtpUploadBusyGui/${what#ftp-upload-busy/}/" ;;
      ftp-lost-busy) filter="BM_FtpDownloadLostSessionBusyGui/${what#ftp-lost-busy/}/" ;;
      *) filter="BM_FtpListing/${what#ftp-list/}/" ;;
    esac
    bench="$build/bench/Vehicle/bench_ParameterDownload"
    tool_options=(--station-sysid 255)
    ;;
  logs/*)
    filter="BM_LogDownloadLossy/${what#logs/}/"
    bench="$build/bench/AnalyzeView/OnboardLogs/bench_OnboardLogDownload"
    tool_options=(--station-sysid 255)
    ;;
  fence/*) filter="BM_ProgramFenceDownload/${what#fence/}/" ;;
  rally/*) filter="BM_ProgramRallyDownload/${what#rally/}/" ;;
  upload-fence/*) filter="BM_ProgramFenceUpload/${what#upload-fence/}/" ;;
  upload-rally/*) filter="BM_ProgramRallyUpload/${what#upload-rally/}/" ;;
  upload/*) filter="BM_ProgramMissionUpload/${what#upload/}/|BM_BareMissionUpload/${what#upload/}/"; bare=1 ;;
  *) filter="BM_ProgramMissionDownload/$what/|BM_BareMissionDownload/$what/"; bare=1 ;;
esac
if [ -n "$bare" ]; then
  pcap_filter="udp port $port or udp port $bare_port"
fi
# A log download brings 20,000 datagrams a second: a roomy capture buffer, and what the kernel
# dropped all the same is told (a reaction time read across a dropped frame is wrong).
# tcpdump shares the cores of what it captures: woken for each full block of its buffer, it ran
# for about a millisecond, each packet written out at once (-U), and a thread of the program woken
# onto its core meanwhile waited for that turn to end: stalls the program does not have without
# the capture (a 1 MiB FTP upload: 44-45 reactions over 0.5 ms a run of three, 9-11 with this).
# At the idle policy it gives way to any thread that wakes; its writes are buffered, and the
# file is whole once tcpdump is ended.
dumplog="$(mktemp)"
chrt --idle 0 tcpdump -i lo -s 256 -B 16384 --time-stamp-precision=nano -w "$capture" "$pcap_filter" 2>"$dumplog" &
dump=$!
sleep 1
run=("$bench" "--benchmark_filter=$filter")
if [ -n "$cores" ]; then
  run=(taskset -c "$cores" "${run[@]}")
fi
MOX_PROGRAM_UDP_PORT="$port" MOX_BENCH_UDP_PORT="$port" MOX_BARE_UDP_PORT="$bare_port" "${run[@]}" 2>&1 | grep -E "BM_|error" || true
sleep 1
kill "$dump"
wait "$dump" 2>/dev/null || true
grep -E "dropped" "$dumplog" || true
rm -f "$dumplog"
if [ -n "$bare" ]; then
  for side in program bare; do
    side_port="$port"
    [ "$side" = bare ] && side_port="$bare_port"
    part="$(mktemp --suffix=.pcap)"
    tcpdump -r "$capture" -w "$part" "udp port $side_port" 2>/dev/null
    echo "== $side (udp port $side_port)"
    python3 "$here/tools/mavlink_reaction_times.py" --gaps "${tool_options[@]}" "$part"
    rm -f "$part"
  done
else
  python3 "$here/tools/mavlink_reaction_times.py" "${tool_options[@]}" "$capture"
fi
if [ -n "${MOX_CAPTURE_KEEP:-}" ]; then
  mv "$capture" "$MOX_CAPTURE_KEEP"
fi
rm -f "$capture"
