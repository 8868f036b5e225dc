#!/usr/bin/python3
"""A scripted u-blox receiver (ZED-F9P, or an M8 variant) on the receiver end of a socat pty pair.

UBX frames are built with the UBX module of python3-gps (gps.ubx.ubx.make_pkt) and checked with
its checksum; RTCM 3 frames carry a CRC-24Q from python3-crcmod. The receiver talks at its own
rate and reads the rate the station set through termios on the station end of the pair: at any
other rate its output arrives garbled and it cannot read commands. It answers MON-VER, ACKs
CFG-VALSET (and stores the keys), answers CFG-VALGET from them, switches rate when told, streams
NAV-PVT, NAV-HPPOSLLH, NAV-DOP and NAV-EOE at 5 Hz once they are enabled, reports NAV-SVIN until
the survey is valid, then sends RTCM 1005/1077/1087/1097/1127/1230 once a second.

Every CFG-VALSET (its keys) and every RTCM frame sent is logged as one JSON line to --log.
"""

import argparse
import json
import os
import select
import struct
import sys
import termios
import time

import crcmod
from gps.ubx import ubx

UBX = ubx()
CRC24Q = crcmod.mkCrcFun(0x1864CFB, initCrc=0, rev=False)

SPEEDS = {getattr(termios, "B%d" % r): r for r in (9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600)}

KEY_BAUD = 0x40520001
KEY_JAMDET = 0x10F60051
KEY_PVT_UART1 = 0x20910007
KEY_TMODE = 0x20030001
KEY_SVIN_MIN_DUR = 0x40030010
KEY_RTCM1005_UART1 = 0x209102BE


def key_size(key):
    return {1: 1, 2: 1, 3: 2, 4: 4}.get((key >> 28) & 7, 0)


def frame(cls, mid, payload):
    return bytes(UBX.make_pkt(cls, mid, payload))


class BitWriter:
    """Packs RTCM 3 data fields most significant bit first."""

    def __init__(self):
        self.value = 0
        self.bits = 0

    def put(self, width, number):
        self.value = (self.value << width) | (number & ((1 << width) - 1))
        self.bits += width
        return self

    def bytes(self):
        pad = -self.bits % 8
        return (self.value << pad).to_bytes((self.bits + pad) // 8, "big")


STATION_ID = 0x12
# The surveyed position NAV-SVIN reports (cm, then 0.1 mm parts) and RTCM 1005 carries.
SURVEY_ECEF_CM = (427756253, 64276684, 467217436)
SURVEY_ECEF_HP = (3, -4, 7)


def rtcm_frame(body):
    head = bytes([0xD3, (len(body) >> 8) & 0x3, len(body) & 0xFF]) + body
    return head + CRC24Q(head).to_bytes(3, "big")


def rtcm_1005(ecef_tenth_mm):
    """Stationary reference point, ECEF in 0.1 mm, GPS/GLONASS/Galileo flags set."""
    x, y, z = ecef_tenth_mm
    bits = BitWriter().put(12, 1005).put(12, STATION_ID).put(6, 0).put(1, 1).put(1, 1).put(1, 1).put(1, 0)
    bits.put(38, x).put(1, 0).put(1, 0).put(38, y).put(2, 0).put(38, z)
    return rtcm_frame(bits.bytes())


def rtcm_msm7(number, epoch_ms):
    """MSM7 header for an epoch without satellites in view (no cells, no satellite data)."""
    bits = BitWriter().put(12, number).put(12, STATION_ID).put(30, epoch_ms).put(1, 0).put(3, 0).put(7, 0)
    bits.put(2, 0).put(2, 0).put(1, 0).put(3, 0).put(64, 0).put(32, 0)
    return rtcm_frame(bits.bytes())


def rtcm_1230():
    """GLONASS code-phase biases: none given."""
    return rtcm_frame(BitWriter().put(12, 1230).put(12, STATION_ID).put(1, 0).put(3, 0).put(4, 0).bytes())


def msm_epoch(number, gps_itow_ms):
    if number == 1087:  # GLONASS: day of week, then ms of the Moscow day (UTC + 3 h, 18 s behind GPS)
        moscow = (gps_itow_ms - 18000 + 3 * 3600000) % (7 * 86400000)
        return ((moscow // 86400000) << 27) | (moscow % 86400000)
    if number == 1127:  # BeiDou time runs 14 s behind GPS
        return (gps_itow_ms - 14000) % (7 * 86400000)
    return gps_itow_ms


def rtcm_epoch(ecef_tenth_mm, gps_itow_ms):
    """One second's corrections in the order the receiver sends them."""
    return ([rtcm_1005(ecef_tenth_mm)] + [rtcm_msm7(n, msm_epoch(n, gps_itow_ms)) for n in (1077, 1087, 1097, 1127)]
            + [rtcm_1230()])


class Peer:
    def __init__(self, args):
        self.args = args
        self.fd = os.open(args.receiver, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.station_fd = os.open(args.station, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        self.log = open(args.log, "a", buffering=1)
        self.rate = args.rate
        self.store = {}
        self.buffer = b""
        self.itow = 300000000
        self.survey_start = None
        self.survey_valid = False
        self.next_nav = time.monotonic()
        self.next_second = time.monotonic()
        self.pending = []  # (time, bytes)
        self.silent = False
        self.rtcm_started = None
        if args.model == "m8n":
            self.hw, self.exts = b"00080000", [b"FWVER=SPG 3.01", b"PROTVER=18.00", b"MOD=NEO-M8N"]
        else:
            self.hw, self.exts = b"00190000", [b"FWVER=HPG 1.32", b"PROTVER=27.31", b"MOD=ZED-F9P"]

    def station_rate(self):
        try:
            attrs = termios.tcgetattr(self.station_fd)
        except termios.error:
            return 0
        return SPEEDS.get(attrs[5], 0)

    def emit(self, data, delay=0.0):
        self.pending.append((time.monotonic() + delay, self.rate, data))

    def note(self, **entry):
        self.log.write(json.dumps(entry) + "\n")

    def flush(self):
        now = time.monotonic()
        keep = []
        for due, rate, data in self.pending:
            if due > now:
                keep.append((due, rate, data))
                continue
            if self.silent:
                continue
            if rate != self.station_rate():
                data = bytes(b ^ 0xA5 for b in data)  # what the wrong rate makes of it
            try:
                os.write(self.fd, data)
            except BlockingIOError:
                pass
        self.pending = keep

    def ack(self, cls, mid, positive=True, delay=0.0):
        self.emit(frame(0x05, 0x01 if positive else 0x00, bytes([cls, mid])), delay)

    def on_command(self, cls, mid, payload):
        if (cls, mid) == (0x0A, 0x04):
            body = b"EXT CORE 1.00 (f10c36)".ljust(30, b"\0") + self.hw.ljust(10, b"\0")
            for ext in self.exts:
                body += ext.ljust(30, b"\0")
            self.emit(frame(0x0A, 0x04, body))
        elif (cls, mid) == (0x06, 0x8A):
            pairs, at = [], 4
            while at + 4 <= len(payload):
                key = struct.unpack_from("<I", payload, at)[0]
                size = key_size(key)
                value = int.from_bytes(payload[at + 4:at + 4 + size], "little")
                pairs.append((key, value))
                at += 4 + size
            if self.args.nak_jamming and any(k == KEY_JAMDET for k, _ in pairs):
                self.ack(cls, mid, False)
                return
            self.note(valset=[k for k, _ in pairs])
            baud = None
            for key, value in pairs:
                self.store[key] = value
                if key == KEY_BAUD:
                    baud = value
            if baud is not None and self.args.late_ack:
                self.rate = baud
                self.ack(cls, mid, True, 0.4)
                return
            self.ack(cls, mid)
            if baud is not None:
                self.flush()  # the acknowledgement leaves at the old rate, then the port switches
                self.rate = baud
        elif (cls, mid) == (0x06, 0x8B):
            reply = bytearray(b"\x01\x00\x00\x00")
            for at in range(4, len(payload), 4):
                key = struct.unpack_from("<I", payload, at)[0]
                if key not in self.store:
                    self.ack(cls, mid, False)
                    return
                reply += struct.pack("<I", key) + self.store[key].to_bytes(key_size(key), "little")
            self.emit(frame(0x06, 0x8B, bytes(reply)))
        elif (cls, mid) == (0x01, 0x3B) and not payload:
            self.emit(frame(0x01, 0x3B, self.svin_payload(stopped=True)))

    def svin_payload(self, stopped=False):
        duration = 0 if stopped or self.survey_start is None else int(time.monotonic() - self.survey_start)
        valid = 0 if stopped else int(self.survey_valid)
        active = 0 if stopped or self.survey_valid else 1
        acc = 15000 if self.survey_valid else 40000
        return struct.pack("<BBHIIiiibbbbIIBB2x", 0, 0, 0, self.itow, duration, *SURVEY_ECEF_CM, *SURVEY_ECEF_HP, 0,
                           acc, duration * 5, valid, active)

    def nav_epoch(self):
        self.itow += 200
        pvt = bytearray(92)
        struct.pack_into("<IHBBBBBB", pvt, 0, self.itow, 2025, 3, 14, 10, 20, 30, 0x07)
        struct.pack_into("<BBBB", pvt, 20, 3, 0x01, 0, 14)
        struct.pack_into("<iiiiII", pvt, 24, 85455940, 473977420, 500000, 452000, 900, 1400)
        hp = struct.pack("<BBBBIiiiibbbbII", 0, 0, 0, 0, self.itow, 85455940, 473977420, 500000, 452000, -12, 37, 3, 4, 142, 284)
        dop = struct.pack("<IHHHHHHH", self.itow, 150, 140, 130, 120, 87, 60, 50)
        return (frame(0x01, 0x14, hp) + frame(0x01, 0x07, bytes(pvt)) + frame(0x01, 0x04, dop)
                + frame(0x01, 0x61, struct.pack("<I", self.itow)))

    def tick(self):
        now = time.monotonic()
        if self.store.get(KEY_PVT_UART1) and now >= self.next_nav:
            self.next_nav = now + 0.2
            self.emit(self.nav_epoch())
        if now < self.next_second:
            return
        self.next_second = now + 1.0
        if self.store.get(KEY_TMODE) == 1:
            if self.survey_start is None:
                self.survey_start = now
            if now - self.survey_start >= max(self.store.get(KEY_SVIN_MIN_DUR, 0), 2):
                self.survey_valid = True
            if self.store.get(0x20910089):
                self.emit(frame(0x01, 0x3B, self.svin_payload()))
        if self.store.get(KEY_RTCM1005_UART1) and self.survey_valid:
            if self.rtcm_started is None:
                self.rtcm_started = now
            if self.args.silent_after > 0 and now - self.rtcm_started >= self.args.silent_after:
                self.silent = True
                return
            survey = tuple(cm * 100 + hp for cm, hp in zip(SURVEY_ECEF_CM, SURVEY_ECEF_HP))
            for data in rtcm_epoch(survey, self.itow):
                self.note(rtcm=data.hex())
                self.emit(data)

    def read(self):
        try:
            data = os.read(self.fd, 4096)
        except BlockingIOError:
            return
        if self.station_rate() != self.rate:
            return  # noise at the wrong rate
        self.buffer += data
        while True:
            start = self.buffer.find(b"\xb5\x62")
            if start < 0:
                self.buffer = self.buffer[-1:]
                return
            self.buffer = self.buffer[start:]
            if len(self.buffer) < 8:
                return
            length = struct.unpack_from("<H", self.buffer, 4)[0]
            if len(self.buffer) < length + 8:
                return
            whole, self.buffer = self.buffer[:length + 8], self.buffer[length + 8:]
            if list(whole[-2:]) != UBX.checksum(whole[2:], length + 4):
                continue
            self.on_command(whole[2], whole[3], whole[6:6 + length])

    def run(self):
        deadline = time.monotonic() + self.args.lifetime
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.fd], [], [], 0.01)
            if readable:
                self.read()
            self.tick()
            self.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--receiver", required=True)
    parser.add_argument("--station", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--rate", type=int, default=38400)
    parser.add_argument("--model", default="f9p")
    parser.add_argument("--nak-jamming", action="store_true")
    parser.add_argument("--late-ack", action="store_true")
    parser.add_argument("--silent-after", type=float, default=0.0)
    parser.add_argument("--lifetime", type=float, default=120.0)
    Peer(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
