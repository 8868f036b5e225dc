#!/usr/bin/env bash
# A transfer capture with the scheduler's record of the same cores beside it: runs
# tools/transfer_capture.sh (the capture, the benchmark and tcpdump all on <cores>) while perf
# records every switch and wakeup on those cores, then tells which threads held the cores while
# the vehicle host waited to answer a request (tools/sched_waits.py).
#
#   tools/transfer_sched_trace.sh <build dir> <items> <port> <cores> [<out prefix>]
#
# <items>: a mission download of that many items (BM_ProgramMissionDownload, the bare client after
# it). Kept as <out prefix>.pcap (the capture), .sched (perf's record as text, with the threads'
# names and processes), .offset (the capture's clock minus perf's) and .txt (the capture's report),
# in a temporary folder unless <out prefix> names one. MOX_PROGRAM names another build's program,
# as for transfer_capture.sh. Needs perf and the sched tracepoints (tracefs mounted).
#
# perf records on the same cores as what it watches (its wakeups are in the record, as "perf").
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
items="$2"
port="$3"
cores="$4"
out="${5:-$(mktemp -d)/trace}"
record="$out.perf"
taskset -c "$cores" perf record -q -k mono -e sched:sched_switch,sched:sched_wakeup,sched:sched_waking -C "$cores" -m 64M \
  -o "$record" >/dev/null 2>&1 &
recorder=$!
sleep 1
# perf cannot stamp with the capture's clock (CLOCK_REALTIME); its monotonic stamps are moved
# onto it by the difference of the two clocks, read once.
python3 -c 'import time; print("%.9f" % (time.clock_gettime(time.CLOCK_REALTIME) - time.clock_gettime(time.CLOCK_MONOTONIC)))' >"$out.offset"
MOX_CAPTURE_KEEP="$out.pcap" taskset -c "$cores" "$here/tools/transfer_capture.sh" "$build" "$items" "$port" "$cores" >"$out.txt" 2>&1 || true
kill -INT "$recorder"
wait "$recorder" 2>/dev/null || true
perf script --ns --show-task-events -i "$record" -F comm,tid,cpu,time,event,trace >"$out.sched" 2>/dev/null
lost="$(perf report --stats -i "$record" 2>/dev/null | grep -E "LOST" || true)"
rm -f "$record"
grep -E "^BM_|error" "$out.txt" || true
[ -n "$lost" ] && echo "perf lost events: $lost"
echo "kept in $out.*"
python3 "$here/tools/sched_waits.py" "$out.pcap" "$out.sched" --offset "$(cat "$out.offset")" --port "$port"
