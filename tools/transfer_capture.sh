#!/usr/bin/env bash
# The real program's transfers, captured on the loopback interface: runs one of
# bench_ProgramReceive's transfer benchmarks (the program offscreen with the fly view, its
# vehicle streaming telemetry) with the program on a fixed UDP port, captures that port with
# tcpdump, and prints the reaction times of both sides (mavlink_reaction_times.py).
#
#   tools/transfer_capture.sh <build dir> <what> [<port> [<cores>]]
#
# <what>: a number of mission items (BM_ProgramMissionDownload/<items>), or the arguments of
# BM_ProgramParameterDownload: "params/<parameters>/<lost>/<pack>" (parameters read again by
# index after the list, or the parameter pack's MAVLink FTP burst with its gaps filled).
#
# MOX_PROGRAM names another build of the program to capture (an earlier one, to compare with).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
what="$2"
port="${3:-30810}"
cores="${4:-}"
capture="$(mktemp --suffix=.pcap)"
tcpdump -i lo -s 256 -U --time-stamp-precision=nano -w "$capture" "udp port $port" 2>/dev/null &
dump=$!
sleep 1
case "$what" in
  params/*) filter="BM_ProgramParameterDownload/${what#params/}/" ;;
  *) filter="BM_ProgramMissionDownload/$what/" ;;
esac
run=("$build/bench/Main/bench_ProgramReceive" "--benchmark_filter=$filter")
if [ -n "$cores" ]; then
  run=(taskset -c "$cores" "${run[@]}")
fi
MOX_PROGRAM_UDP_PORT="$port" "${run[@]}" 2>&1 | grep -E "BM_|error" || true
sleep 1
kill "$dump"
wait "$dump" 2>/dev/null || true
python3 "$here/tools/mavlink_reaction_times.py" "$capture"
rm -f "$capture"
