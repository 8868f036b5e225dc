#!/usr/bin/python3
"""A scripted Unicore UM980 receiver on the receiver end of a socat pty pair.

It talks only at its own rate, which it compares with the rate the station set on the station end
of the pair (termios): at any other rate it ignores commands. Each command line is echoed as a
"$command,<command>,response: OK*hh" reply (XOR checksum); "VERSIONA", "MODE" and "BESTNAVXYZA"
are answered with logs signed with the family's CRC-32 from python3-crcmod (reflected 0xEDB88320,
initial value 0, no final XOR). After "MODE BASE TIME <s> 0" it averages for --average seconds
(position type "NONE"), then reports "FIXEDPOS" at --ecef; once "BESTNAVXYZA 1" is on it sends a
base status every 200 ms, and RTCM 1005 frames (CRC-24Q from crcmod) once 1005 output is on.

Options: --firmware (an old build is refused by the station), --jump-after N (after N statuses in
FIXEDPOS the reported position moves by 5 cm), --go-back-after N (the GPS time of status N+1 lies
1 s before status N), --quiet-after N (no base status after the N-th; RTCM goes on). Every command and every RTCM frame is logged as one JSON line to --log.
"""

import argparse
import json
import os
import select
import struct
import termios
import time

import crcmod

CRC32 = crcmod.mkCrcFun(0x104C11DB7, initCrc=0, rev=True, xorOut=0)
CRC24Q = crcmod.mkCrcFun(0x1864CFB, initCrc=0, rev=False)
SPEEDS = {getattr(termios, "B%d" % r): r for r in (9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600)}


def xor_signed(line):
    total = 0
    for byte in line.encode():
        total ^= byte
    return "%s*%02X" % (line, total)


def crc_signed(text):
    return "#%s*%08x" % (text, CRC32(text.encode()))


def header(name, week, milliseconds):
    return "%s,97,GPS,FINE,%d,%d,0,0,18,20;" % (name, week, milliseconds)


def rtcm1005(ecef):
    """RTCM 3 message 1005 (station 1, GPS, reference point in 0.1 mm units)."""
    bits, count = 0, 0

    def put(width, value):
        nonlocal bits, count
        bits = (bits << width) | (value & ((1 << width) - 1))
        count += width

    put(12, 1005)
    put(12, 1)
    put(6, 0)
    put(1, 1)
    put(1, 0)
    put(1, 0)
    put(1, 0)
    put(38, int(round(ecef[0] * 10000)))
    put(1, 0)
    put(1, 0)
    put(38, int(round(ecef[1] * 10000)))
    put(2, 0)
    put(38, int(round(ecef[2] * 10000)))
    body = bits.to_bytes(count // 8, "big")
    frame = bytes([0xD3, 0, len(body)]) + body
    return frame + CRC24Q(frame).to_bytes(3, "big")


class Receiver:
    def __init__(self, args):
        self.args = args
        self.fd = os.open(args.receiver, os.O_RDWR | os.O_NOCTTY)
        self.station = os.open(args.station, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.log = open(args.log, "a", buffering=1)
        self.mode = "MODE ROVER"
        self.averaging_since = None
        self.status_on = False
        self.rtcm_on = False
        self.week = 2345
        self.milliseconds = 100000
        self.statuses = 0
        self.ecef = [float(v) for v in args.ecef.split(",")]
        self.buffer = b""

    def station_rate(self):
        return SPEEDS.get(termios.tcgetattr(self.station)[4], 0)

    def send(self, data):
        os.write(self.fd, data if isinstance(data, bytes) else (data + "\r\n").encode())

    def record(self, **entry):
        self.log.write(json.dumps(entry) + "\n")

    def position_type(self):
        if self.mode.startswith("MODE BASE TIME"):
            done = self.averaging_since is not None and time.monotonic() - self.averaging_since >= self.args.average
            return "FIXEDPOS" if done else "NONE"
        return "FIXEDPOS" if self.mode.startswith("MODE BASE") else "NONE"

    def status(self):
        self.statuses += 1
        self.milliseconds += 200
        if self.args.go_back_after and self.statuses == self.args.go_back_after + 1:
            self.milliseconds -= 1200
        ecef = list(self.ecef)
        if self.args.jump_after and self.statuses > self.args.jump_after:
            ecef[2] += 0.05
        body = "SOL_COMPUTED,%s,%.4f,%.4f,%.4f,0.0,0.0,0.0,SOL_COMPUTED,NONE,0,0,0,0,0,0,\"0\",0,0,0,30,28,28,20,0,0,0,0" % (
            self.position_type(), ecef[0], ecef[1], ecef[2])
        return crc_signed(header("BESTNAVXYZA", self.week, self.milliseconds) + body)

    def command(self, text):
        self.record(command=text)
        self.send(xor_signed("$command,%s,response: OK" % text))
        if text == "VERSIONA":
            self.send(crc_signed(header("VERSIONA", self.week, 1000)
                                 + '"UM980","%s","PART-A","SERIAL-1","KEY-1","2026/01/01"' % self.args.firmware))
        elif text == "MODE":
            self.send(xor_signed("#" + header("MODE", self.week, 1000) + self.mode + ",0,0"))
        elif text == "MODE ROVER":
            self.mode = text
        elif text.startswith("MODE BASE TIME "):
            self.mode = text
            self.averaging_since = time.monotonic()
        elif text == "BESTNAVXYZA 1":
            self.status_on = True
        elif text == "RTCM1005 1":
            self.rtcm_on = True

    def run(self):
        next_status = time.monotonic()
        next_rtcm = time.monotonic()
        while True:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                chunk = os.read(self.fd, 4096)
                if not chunk:
                    return
                if self.station_rate() != self.args.baud:
                    continue  # heard at the wrong rate: nothing legible
                self.buffer += chunk
                while b"\r\n" in self.buffer:
                    line, self.buffer = self.buffer.split(b"\r\n", 1)
                    self.command(line.decode(errors="replace"))
            now = time.monotonic()
            if self.station_rate() != self.args.baud:
                continue
            if self.args.quiet_after and self.statuses >= self.args.quiet_after:
                self.status_on = False
            if self.status_on and now >= next_status:
                next_status = now + 0.2
                self.send(self.status())
            if self.rtcm_on and now >= next_rtcm:
                next_rtcm = now + 0.5
                frame = rtcm1005(self.ecef)
                self.send(frame)
                self.record(rtcm=frame.hex())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--receiver", required=True)
    parser.add_argument("--station", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--baud", type=int, default=115200)
    parser.add_argument("--firmware", default="R4.10Build7923")
    parser.add_argument("--ecef", default="4269718.6162,638113.7227,4679792.6569")
    parser.add_argument("--average", type=float, default=1.0)
    parser.add_argument("--jump-after", type=int, default=0)
    parser.add_argument("--go-back-after", type=int, default=0)
    parser.add_argument("--quiet-after", type=int, default=0)
    Receiver(parser.parse_args()).run()


if __name__ == "__main__":
    main()
