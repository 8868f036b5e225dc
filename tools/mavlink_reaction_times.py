#!/usr/bin/env python3
"""Reaction times of a MAVLink request/answer exchange, read from a packet capture.

    tcpdump -i lo -w capture.pcap --time-stamp-precision=nano udp
    tools/mavlink_reaction_times.py capture.pcap [--station-sysid 255]

Every UDP datagram of the capture is split into MAVLink 1/2 frames. For each frame the station
sends as the next step of a transfer (a mission item request, a mission item of an upload, the
closing acknowledgement, a parameter read by index, a file transfer request, a log data request),
the time since the peer's frame it answers (the last transfer frame the peer sent before it) is
that exchange's reaction time inside the station; the peer's reaction to the station's frames is
given beside it. File transfer frames are told apart by their operation, a geofence's and rally
points' transfer frames from the mission's by their plan type. Printed per exchange: count, median, 90th percentile and longest, in
microseconds, with all of them added up (in ms: what the exchange cost the whole transfer), and the
time from the first to the last frame of each mission transfer.

The station is the system that sends MISSION_REQUEST_LIST, PARAM_REQUEST_LIST or
MISSION_COUNT first, unless --station-sysid names it. --ports keeps one UDP conversation of a
capture of the whole loopback interface.
"""

import argparse
import statistics
import struct
import sys

NAMES = {
    20: "PARAM_REQUEST_READ", 21: "PARAM_REQUEST_LIST", 22: "PARAM_VALUE",
    39: "MISSION_ITEM", 40: "MISSION_REQUEST", 43: "MISSION_REQUEST_LIST", 44: "MISSION_COUNT",
    47: "MISSION_ACK", 51: "MISSION_REQUEST_INT", 73: "MISSION_ITEM_INT",
    110: "FILE_TRANSFER_PROTOCOL", 117: "LOG_REQUEST_LIST", 118: "LOG_ENTRY",
    119: "LOG_REQUEST_DATA", 120: "LOG_DATA", 121: "LOG_ERASE", 122: "LOG_REQUEST_END",
}
TRANSFER = set(NAMES)
FTP_OPCODES = {
    1: "TerminateSession", 2: "ResetSessions", 3: "ListDirectory", 4: "OpenFileRO", 5: "ReadFile",
    6: "CreateFile", 7: "WriteFile", 8: "RemoveFile", 11: "OpenFileWO", 14: "CalcFileCRC32",
    15: "BurstReadFile", 16: "ListDirectoryWithTime", 128: "Ack", 129: "Nak",
}
# A Nak's error (its first data byte), told where it changes what the station does next.
FTP_NAK_ERRORS = {4: "InvalidSession"}


# Where a mission transfer message carries its plan type (MAV_MISSION_TYPE; an extension field,
# so a frame cut short before it is a mission's).
MISSION_TYPE_OFFSET = {39: 37, 40: 4, 43: 2, 44: 4, 47: 3, 51: 4, 73: 37}
PLAN_TYPES = {1: "fence", 2: "rally"}


def frame_name(msgid, body):
    """The message's name; a file transfer frame by its operation ("FTP Ack(BurstReadFile)"),
    the end of a burst marked ("... end"), a Nak for a lost session too ("... InvalidSession");
    a geofence's or rally points' transfer frame with its plan type ("MISSION_ITEM_INT fence")."""
    if msgid in MISSION_TYPE_OFFSET:
        offset = MISSION_TYPE_OFFSET[msgid]
        plan = body[offset] if offset < len(body) else 0
        return NAMES[msgid] + (" " + PLAN_TYPES.get(plan, str(plan)) if plan else "")
    if msgid != 110:
        return NAMES[msgid]
    # target network, system, component, then the FTP header: sequence (2), session, opcode,
    # size, the request's opcode, burst complete, padding, offset (4). Trailing zeros are cut.
    field = lambda i: body[i] if i < len(body) else 0
    opcode = field(6)
    name = "FTP " + FTP_OPCODES.get(opcode, str(opcode))
    if opcode in (128, 129):
        name += "(%s)" % FTP_OPCODES.get(field(8), str(field(8)))
        if field(8) == 15 and field(9):
            name += " end"
    if opcode == 129 and field(15) in FTP_NAK_ERRORS:
        name += " " + FTP_NAK_ERRORS[field(15)]
    return name
OPENERS = {21, 43, 44}


def packets(path):
    """(time in seconds, UDP payload) of each datagram of a pcap file."""
    with open(path, "rb") as file:
        data = file.read()
    magic = struct.unpack_from("<I", data, 0)[0]
    if magic in (0xA1B2C3D4, 0xA1B23C4D):
        endian = "<"
    else:
        endian = ">"
        magic = struct.unpack_from(">I", data, 0)[0]
    scale = 1e-9 if magic == 0xA1B23C4D else 1e-6
    linktype = struct.unpack_from(endian + "I", data, 20)[0]
    offset = 24
    while offset + 16 <= len(data):
        seconds, fraction, captured, _ = struct.unpack_from(endian + "IIII", data, offset)
        offset += 16
        frame = data[offset:offset + captured]
        offset += captured
        if linktype == 1:          # Ethernet
            ethertype = struct.unpack_from(">H", frame, 12)[0]
            ip = frame[14:] if ethertype == 0x0800 else None
        elif linktype == 113:      # Linux cooked
            ip = frame[16:] if struct.unpack_from(">H", frame, 14)[0] == 0x0800 else None
        elif linktype == 276:      # Linux cooked v2
            ip = frame[20:] if struct.unpack_from(">H", frame, 0)[0] == 0x0800 else None
        elif linktype == 0:        # BSD loopback
            ip = frame[4:]
        else:                      # raw IP
            ip = frame
        if not ip or (ip[0] >> 4) != 4 or ip[9] != 17:
            continue
        header = (ip[0] & 0x0F) * 4
        ports = struct.unpack_from(">HH", ip, header)
        yield seconds + fraction * scale, ports, ip[header + 8:]


def frames(payload):
    """(system id, message id, payload bytes) of each MAVLink frame of a datagram."""
    i = 0
    while i < len(payload):
        magic = payload[i]
        if magic == 0xFD and i + 10 <= len(payload):
            length, incompat = payload[i + 1], payload[i + 2]
            sysid = payload[i + 5]
            msgid = payload[i + 7] | (payload[i + 8] << 8) | (payload[i + 9] << 16)
            body = payload[i + 10:i + 10 + length]
            i += 10 + length + 2 + (13 if incompat & 1 else 0)
            yield sysid, msgid, body
        elif magic == 0xFE and i + 6 <= len(payload):
            length = payload[i + 1]
            yield payload[i + 3], payload[i + 5], payload[i + 6:i + 6 + length]
            i += 6 + length + 2
        else:
            i += 1


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def summary(values):
    us = [v * 1e6 for v in values]
    return "n=%6d  median %8.1f  p90 %8.1f  longest %9.1f  all %8.1f ms" % (
        len(us), statistics.median(us), percentile(us, 0.9), max(us), sum(us) / 1000.0)


GAP_EDGES_US = (5, 10, 20, 50, 100, 200, 500, 1000, 5000, 50000)


def gap_histogram(values):
    """One line per size bucket that holds reactions: its upper edge, how many, their sum."""
    us = [v * 1e6 for v in values]
    lines = []
    low = 0
    for edge in GAP_EDGES_US:
        inside = [u for u in us if low <= u < edge]
        if inside:
            lines.append("      < %6d us  n=%6d  all %8.1f ms" % (edge, len(inside), sum(inside) / 1000.0))
        low = edge
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("capture")
    parser.add_argument("--station-sysid", type=int)
    parser.add_argument("--ports", default="",
                        help="only datagrams between these two UDP ports (\"a,b\"), or \"auto=MSGID\": every "
                             "conversation (pair of ports) that carries that message, each followed on its own")
    parser.add_argument("--gaps", action="store_true",
                        help="also each exchange's reactions by size (how many, and what they add up to): a few "
                             "long stalls and a slow step tell apart")
    parser.add_argument("--max-gap-ms", type=float, default=50.0,
                        help="longer gaps are a retry or a pause, not a reaction (default 50)")
    args = parser.parse_args()

    # Each event carries its conversation (its pair of ports): a capture of the whole interface
    # holds several, one after another or side by side, and a reaction is read within one only.
    events = []
    wanted = None
    picking = args.ports.startswith("auto=")
    if args.ports and not picking:
        wanted = frozenset(int(p) for p in args.ports.split(","))
    seen = []
    for time, ports, payload in packets(args.capture):
        conversation = frozenset(ports)
        found = [(sysid, msgid, body) for sysid, msgid, body in frames(payload) if msgid in TRANSFER]
        if wanted is not None and conversation != wanted:
            continue
        seen.append((time, conversation, found, payload))
    if picking:
        marker = int(args.ports[5:])
        kept = set(c for _, c, _, payload in seen if any(m == marker for _, m, _ in frames(payload)))
        seen = [s for s in seen if s[1] in kept]
    for time, conversation, found, _ in seen:
        for sysid, msgid, body in found:
            events.append((time, sysid, msgid, body, conversation))
    if not events:
        print("no transfer frames in the capture")
        return 1
    station = args.station_sysid
    if station is None:
        station = next((s for _, s, m, _, _ in events if m in OPENERS), None)
    reactions = {}
    peer_reactions = {}
    transfers = []
    last_peer = {}
    last_station = {}
    opened = {}
    for time, sysid, msgid, body, conversation in events:
        peer = last_peer.get(conversation)
        mine = last_station.get(conversation)
        if sysid == station:
            if msgid in (43, 44):
                opened[conversation] = time
            if peer and (time - peer[0]) * 1000 <= args.max_gap_ms:
                key = "%s -> %s" % (peer[1], frame_name(msgid, body))
                reactions.setdefault(key, []).append(time - peer[0])
                last_peer.pop(conversation)
            last_station[conversation] = (time, frame_name(msgid, body))
        else:
            if mine and (time - mine[0]) * 1000 <= args.max_gap_ms:
                key = "%s -> %s" % (mine[1], frame_name(msgid, body))
                peer_reactions.setdefault(key, []).append(time - mine[0])
                last_station.pop(conversation)
            last_peer[conversation] = (time, frame_name(msgid, body))
        if msgid == 47 and opened.get(conversation) is not None:
            plan = PLAN_TYPES.get(body[3] if len(body) > 3 else 0)
            transfers.append((plan + " " if plan else "", (time - opened.pop(conversation)) * 1000))
    print("station system %s" % station)
    print("the station's reaction to the peer's frame (us):")
    for key in sorted(reactions, key=lambda k: -len(reactions[k])):
        print("  %-48s %s" % (key, summary(reactions[key])))
        if args.gaps:
            print("\n".join(gap_histogram(reactions[key])))
    print("the peer's reaction to the station's frame (us):")
    for key in sorted(peer_reactions, key=lambda k: -len(peer_reactions[k])):
        print("  %-48s %s" % (key, summary(peer_reactions[key])))
        if args.gaps:
            print("\n".join(gap_histogram(peer_reactions[key])))
    if transfers:
        print("mission transfers, first frame to acknowledgement (ms): " + ", ".join("%s%.1f" % (kind, t) for kind, t in transfers))
    return 0


if __name__ == "__main__":
    sys.exit(main())
