#!/usr/bin/env python3
"""Which threads held the cores while the vehicle host answered a mission item request late.

    tools/sched_waits.py capture.pcap trace.sched --offset S --port P [--min-us 500] [--each]

trace.sched: `perf script --ns --show-task-events -F comm,tid,cpu,time,event,trace` of a record of
sched:sched_switch, sched:sched_wakeup and sched:sched_waking on the cores of a run of
BM_ProgramMissionDownload (tools/transfer_sched_trace.sh makes both files). --offset: the
capture's clock minus the record's (CLOCK_REALTIME - CLOCK_MONOTONIC).

The processes are told from the record's task events: the program (DroviStation), the benchmark
(bench_ProgramReceive) and the vehicle hosts it started (the same executable again); a thread by
its name, the program's main thread as "GUI".

For each MISSION_REQUEST_INT -> MISSION_ITEM_INT on --port longer than --min-us: the host's thread
that sent the item, its wakeup after the request and its first turn on a core after that. Told
apart:
  behind <thread>   the host was queued on a core that <thread> held longest meanwhile
  started late      it was queued on an idle core that took that long to run it (a halted
                    virtual CPU)
  its own work      it ran for most of the answer
  other             neither
Then each thread's share of the cores from the first request to the last, and its longest turn.
"""

import argparse
import collections
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mavlink_reaction_times as reactions  # noqa: E402

HEAD = re.compile(r"^\s*(?P<comm>.+?)\s+(?P<tid>\d+)\s+\[(?P<cpu>\d+)\]\s+(?P<time>[\d.]+):\s+(?P<event>sched:\w+):\s+(?P<rest>.*)$")
SWITCH = re.compile(r"prev_comm=.*? prev_pid=(?P<prev>\d+) .* next_comm=(?P<next_comm>.*?) next_pid=(?P<next>\d+)")
WAKE = re.compile(r"comm=(?P<comm>.*?) pid=(?P<pid>\d+) prio=\d+ target_cpu=(?P<target>\d+)")
FORK = re.compile(r"PERF_RECORD_FORK\((\d+):(\d+)\):\((\d+):(\d+)\)")
COMM = re.compile(r"PERF_RECORD_COMM( exec)?: (.*):(\d+)/(\d+)")


class Threads:
    """The record's task events: each thread's process and last name, each process's kind."""

    def __init__(self):
        self.process = {}
        self.parent = {}
        self.name = {}
        self.executable = {}

    def note(self, line):
        match = FORK.search(line)
        if match:
            pid, tid, ppid, _ = map(int, match.groups())
            self.process[tid] = pid
            if pid == tid:
                self.parent[pid] = ppid
            return True
        match = COMM.search(line)
        if match:
            name, pid, tid = match.group(2), int(match.group(3)), int(match.group(4))
            self.process.setdefault(tid, pid)
            self.name[tid] = name
            if match.group(1):
                self.executable[pid] = name
            return True
        return False

    def kind(self, pid):
        executable = self.executable.get(pid, "")
        if executable.startswith("DroviStation"):
            return "program"
        if executable.startswith("bench_ProgramRe"):
            parent = self.executable.get(self.parent.get(pid, -1), "")
            return "host" if parent.startswith("bench_ProgramRe") else "bench"
        return None

    def label(self, tid, comm):
        if tid == 0:
            return "idle"
        pid = self.process.get(tid)
        kind = self.kind(pid) if pid is not None else None
        if kind is None:
            return "other:" + comm
        if kind == "program" and tid == pid:
            return "program:GUI"
        return "%s:%s" % (kind, self.name.get(tid, comm))

    def hosts(self):
        return {tid for tid, pid in self.process.items() if self.kind(pid) == "host"}


def read_trace(path):
    threads = Threads()
    turns = collections.defaultdict(list)   # cpu -> [(start, end, tid, comm)]
    wakeups = collections.defaultdict(list)  # tid -> [(time, waker tid, waker comm, target cpu)]
    running = {}
    for line in open(path, errors="replace"):
        if "PERF_RECORD" in line:
            threads.note(line)
            continue
        match = HEAD.match(line)
        if not match:
            continue
        cpu, time, event, rest = int(match["cpu"]), float(match["time"]), match["event"], match["rest"]
        if event == "sched:sched_switch":
            switch = SWITCH.search(rest)
            if not switch:
                continue
            if cpu in running:
                start, tid, comm = running[cpu]
                turns[cpu].append((start, time, tid, comm))
            running[cpu] = (time, int(switch["next"]), switch["next_comm"])
        elif event in ("sched:sched_waking", "sched:sched_wakeup"):
            wake = WAKE.search(rest)
            if wake:
                wakeups[int(wake["pid"])].append((time, int(match["tid"]), match["comm"], int(wake["target"])))
    return threads, turns, wakeups


def item_answers(capture, port, offset):
    """(request time, item time) of each request the vehicle answered, on the record's clock."""
    answers = []
    request = None
    for time, ports, payload in reactions.packets(capture):
        if port not in ports:
            continue
        for _, msgid, _ in reactions.frames(payload):
            if msgid == 51:
                request = time - offset
            elif msgid == 73 and request is not None:
                answers.append((request, time - offset))
                request = None
    return answers


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("capture")
    parser.add_argument("trace")
    parser.add_argument("--offset", type=float, required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--min-us", type=float, default=500.0)
    parser.add_argument("--each", action="store_true", help="a line for each long answer")
    args = parser.parse_args()

    threads, turns, wakeups = read_trace(args.trace)
    cpus = sorted(turns)
    hosts = threads.hosts()
    answers = item_answers(args.capture, args.port, args.offset)
    if not answers:
        print("no MISSION_REQUEST_INT -> MISSION_ITEM_INT on port %d" % args.port)
        return 1

    def held(cpu, start, end):
        """Each thread's time on the core between start and end."""
        times = collections.Counter()
        for begin, finish, tid, comm in turns.get(cpu, ()):
            if finish > start and begin < end:
                times[threads.label(tid, comm)] += min(finish, end) - max(begin, start)
        return times

    long_answers = [(s, e) for s, e in answers if (e - s) * 1e6 > args.min_us]
    causes = collections.Counter()
    cause_sum = collections.Counter()
    other_core_idle = 0
    for start, end in long_answers:
        sender = next((tid for cpu in cpus for b, f, tid, _ in turns[cpu] if tid in hosts and b <= end <= f), None)
        woken, target = None, None
        for time, _, _, cpu in wakeups.get(sender, ()):
            if start - 20e-6 <= time <= end:
                woken, target = time, cpu
                break
        first_turn = min((b for cpu in cpus for b, f, tid, _ in turns[cpu] if tid == sender and f > (woken or start) and b <= end),
                         default=None)
        ran = sum(min(f, end) - max(b, start) for cpu in cpus for b, f, tid, _ in turns[cpu] if tid == sender and f > start and b < end)
        wait_from = woken if woken is not None else start
        wait_to = first_turn if first_turn is not None and first_turn > wait_from else end
        on_target = held(target, wait_from, wait_to) if target is not None else collections.Counter()
        if not on_target:
            for cpu in cpus:
                on_target += held(cpu, wait_from, wait_to)
        busiest = on_target.most_common(1)[0][0] if on_target else "?"
        if wait_to - wait_from > 0.5 * (end - start):
            cause = "started late" if busiest == "idle" else "behind " + busiest
            if busiest != "idle":
                idle_elsewhere = sum(held(cpu, wait_from, wait_to)["idle"] for cpu in cpus if cpu != target)
                other_core_idle += idle_elsewhere > 100e-6
        elif ran > 0.5 * (end - start):
            cause = "its own work"
        else:
            cause = "other"
        causes[cause] += 1
        cause_sum[cause] += end - start
        if args.each:
            print("%.6f  %7.1f us  waited %7.1f us on cpu %s: %s" % (start, (end - start) * 1e6, (wait_to - wait_from) * 1e6, target,
                  ", ".join("%s %.0f us" % (k, v * 1e6) for k, v in on_target.most_common(3))))
    print("item requests answered: %d, over %.0f us: %d, adding up to %.2f ms" % (
        len(answers), args.min_us, len(long_answers), sum(e - s for s, e in long_answers) * 1e3))
    for cause, count in causes.most_common():
        print("  %-40s n=%4d  %8.2f ms" % (cause, count, cause_sum[cause] * 1e3))
    if other_core_idle:
        print("  (queued behind a thread while another core was idle over 100 us: %d)" % other_core_idle)

    first, last = answers[0][0], answers[-1][1]
    share = collections.Counter()
    longest = collections.Counter()
    for cpu in cpus:
        for begin, finish, tid, comm in turns[cpu]:
            if finish > first and begin < last:
                label = threads.label(tid, comm)
                share[label] += min(finish, last) - max(begin, first)
                longest[label] = max(longest[label], finish - begin)
    window = last - first
    print("the cores from the first request to the last item (%.1f ms):" % (window * 1e3))
    for label, time in share.most_common(10):
        print("  %-40s %5.1f%% of a core, longest turn %8.1f us" % (label, 100 * time / window, longest[label] * 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
