#!/usr/bin/python3
"""A scripted Septentrio receiver on the receiver end of a socat pty pair.

It plays a receiver plugged in on its port COM1 at 115200 baud (checked through termios on the
station end): every set-command line is echoed with "$R: " and the command and followed by the
"COM1>" prompt, an empty line gets the prompt alone, and the commands for ports it lacks (USB3,
USB4) or named with --refuse are answered with "$R?". Once told to send PVTGeodetic it sends that
SBF block every 500 ms (CRC-16 from python3-crcmod's xmodem preset): while surveying with Mode bit
6 set, then with Mode 3 (fixed location) after --survey-epochs blocks. From the moment RTCM output
is switched on for the port it sends an RTCM 3 message 1005 after every block (CRC-24Q from
python3-crcmod), the survey finished or not. --datum-after N switches the datum to 1 after N blocks.

Every command line, every RTCM frame (with whether the survey was done when it went out) is logged
as one JSON line to --log; every SBF block is appended to --sbf.
"""

import argparse
import json
import math
import os
import select
import struct
import sys
import termios
import time

import crcmod
import crcmod.predefined

SBF_CRC = crcmod.predefined.mkCrcFun("xmodem")
CRC24Q = crcmod.mkCrcFun(0x1864CFB, initCrc=0, rev=False)
PORT = b"COM1"
RATE = 115200
SPEEDS = {getattr(termios, "B%d" % r): r for r in (9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600)}

LATITUDE, LONGITUDE, HEIGHT, UNDULATION = 47.3977419, 8.5455938, 488.25, 47.5


def sbf_block(number, body):
    head = struct.pack("<HH", number | (2 << 13), len(body) + 8) + body
    return b"$@" + struct.pack("<H", SBF_CRC(head)) + head


def pvt_geodetic(tow_ms, week, mode, datum):
    body = struct.pack("<IHBBdddfffff", tow_ms, week, mode, 0, math.radians(LATITUDE), math.radians(LONGITUDE), HEIGHT,
                       UNDULATION, 0.01, -0.02, 0.0, 45.0)
    body += b"\x00" * 13  # RxClkBias, RxClkDrift, TimeSystem
    body += bytes([datum, 17])  # Datum, NrSV
    body += b"\x00" * 15
    body += struct.pack("<HH", 120, 180) + b"\x00\x00"  # HAccuracy, VAccuracy, padding to a multiple of 4
    return sbf_block(4007, body)


def rtcm_1005():
    # Station 7, reference point near the PVT position (a coarse ECEF), as one 19-byte body.
    fields = [(12, 1005), (12, 7), (6, 0), (1, 1), (1, 0), (1, 0), (1, 0), (38, 42742312345), (1, 0), (1, 0),
              (38, 6395612345), (2, 0), (38, 46709412345)]
    value, bits = 0, 0
    for width, number in fields:
        value = (value << width) | (number & ((1 << width) - 1))
        bits += width
    value <<= (-bits) % 8
    body = value.to_bytes((bits + 7) // 8, "big")
    head = bytes([0xD3, len(body) >> 8, len(body) & 0xFF]) + body
    return head + CRC24Q(head).to_bytes(3, "big")


class Peer:
    def __init__(self, args):
        self.args = args
        self.fd = os.open(args.receiver, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.station_fd = os.open(args.station, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        self.log = open(args.log, "a", buffering=1)
        self.sbf = open(args.sbf, "ab", buffering=0)
        self.buffer = b""
        self.streaming = False
        self.rtcm_on = False
        self.blocks = 0
        self.tow = 302400000
        self.next_epoch = 0.0

    def station_rate(self):
        try:
            return SPEEDS.get(termios.tcgetattr(self.station_fd)[5], 0)
        except termios.error:
            return 0

    def send(self, data):
        if self.station_rate() != RATE:
            data = bytes(b ^ 0xA5 for b in data)  # what the wrong rate makes of it
        try:
            os.write(self.fd, data)
        except BlockingIOError:
            pass

    def note(self, **entry):
        self.log.write(json.dumps(entry) + "\n")

    def on_line(self, line):
        text = line.strip(b"\r\n ")
        if not text:
            self.send(b"\r\n" + PORT + b">")
            return
        if not text.startswith(b"set"):
            return  # the "SSSSSSSSSS" that switches to command input, or noise
        self.note(command=text.decode("latin-1"))
        refused = any(port in text for port in (b",USB3,", b",USB4,")) or any(r.encode() in text for r in self.args.refuse)
        if refused:
            self.send(b"$R? " + text.split(b",")[0] + b": Argument invalid!\r\n" + PORT + b">")
            return
        self.send(b"$R: " + text + b"\r\n  " + text[3:] + b"\r\n" + PORT + b">")
        if text == b"setDataInOut, COM1, Auto, RTCMv3+SBF":
            self.rtcm_on = True
        if text == b"setSBFOutput, Stream1, COM1, +PVTGeodetic, msec500":
            self.streaming = True
            self.next_epoch = time.monotonic() + 0.5

    def tick(self):
        if not self.streaming or time.monotonic() < self.next_epoch:
            return
        self.next_epoch += 0.5
        self.blocks += 1
        self.tow += 500
        done = self.blocks > self.args.survey_epochs
        mode = 3 if done else 0x41
        datum = 1 if 0 < self.args.datum_after < self.blocks else 0
        block = pvt_geodetic(self.tow, 2350, mode, datum)
        self.sbf.write(block)
        self.send(block)
        if self.rtcm_on:
            frame = rtcm_1005()
            self.note(rtcm=frame.hex(), surveyed=done)
            self.send(frame)

    def read(self):
        try:
            data = os.read(self.fd, 4096)
        except BlockingIOError:
            return
        if self.station_rate() != RATE:
            return
        self.buffer += data
        while b"\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\n", 1)
            self.on_line(line)

    def run(self):
        deadline = time.monotonic() + self.args.lifetime
        while time.monotonic() < deadline:
            readable, _, _ = select.select([self.fd], [], [], 0.01)
            if readable:
                self.read()
            self.tick()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--receiver", required=True)
    parser.add_argument("--station", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--sbf", required=True)
    parser.add_argument("--survey-epochs", type=int, default=4)
    parser.add_argument("--datum-after", type=int, default=0)
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--lifetime", type=float, default=120.0)
    Peer(parser.parse_args()).run()


if __name__ == "__main__":
    sys.exit(main())
