#!/usr/bin/python3
"""A scripted Quectel LG290P on the receiver end of a socat pty pair.

It answers the "$PQTM" commands from a running set of values (receiver role and PQTMCFGSVIN
settings), keeps a flash copy that PQTMSAVEPAR writes and a PQTMSRR restart reloads: after a
restart it is deaf for a moment and then announces itself with the PQTMVER module banner. Once
its survey status output is on and it runs as a base, it sends PQTMSVINSTATUS once a second
(observations counting up to the configured duration, then valid) and, after that, RTCM 1005
frames whose CRC-24Q comes from python3-crcmod.

Every command body it hears and every RTCM frame it sends is logged as one JSON line to --log.
"""

import argparse
import json
import os
import select
import time

import crcmod

CRC24Q = crcmod.mkCrcFun(0x1864CFB, initCrc=0, rev=False)
FIRMWARE = "LG290P03AANR01A03S"
MEAN = (-4646093.5671, 2553229.5852, -3534404.7797)


def checksum(body):
    value = 0
    for byte in body.encode("ascii"):
        value ^= byte
    return value


def sentence(body):
    return ("$%s*%02X\r\n" % (body, checksum(body))).encode("ascii")


def rtcm1005(sequence):
    payload = bytearray(19)
    payload[0] = 1005 >> 4
    payload[1] = ((1005 & 0xF) << 4)
    payload[2] = sequence & 0xFF
    frame = bytes([0xD3, 0x00, len(payload)]) + bytes(payload)
    crc = CRC24Q(frame)
    return frame + bytes([(crc >> 16) & 0xFF, (crc >> 8) & 0xFF, crc & 0xFF])


class Receiver:
    def __init__(self, fd, log, role, survey):
        self.fd = fd
        self.log = log
        self.running = {"role": role, "survey": survey}
        self.flash = dict(self.running)
        self.rates = {}
        self.deaf_until = 0.0
        self.banner_at = None
        self.observations = 0
        self.next_status = time.monotonic() + 1.0
        self.tow = 604795000  # the survey runs across the end of a GPS week
        self.rtcm_sequence = 0

    def record(self, entry):
        self.log.write(json.dumps(entry) + "\n")
        self.log.flush()

    def send(self, data):
        os.write(self.fd, data)

    def say(self, body):
        self.send(sentence(body))

    def command(self, body):
        self.record({"command": body})
        if time.monotonic() < self.deaf_until:
            return
        fields = body.split(",")
        name = fields[0]
        write = len(fields) > 1 and fields[1] == "W"
        if name == "PQTMVERNO":
            self.say("PQTMVERNO,%s,2024/05/06,12:00:00" % FIRMWARE)
        elif name == "PQTMCFGRCVRMODE":
            if write:
                self.running["role"] = int(fields[2])
                self.say("PQTMCFGRCVRMODE,OK")
            else:
                self.say("PQTMCFGRCVRMODE,OK,%d" % self.running["role"])
        elif name == "PQTMCFGFIXRATE":
            self.say("PQTMCFGFIXRATE,OK,1000")
        elif name == "PQTMCFGSVIN":
            if write:
                self.running["survey"] = ",".join(fields[2:])
                self.observations = 0
                self.say("PQTMCFGSVIN,OK")
            else:
                self.say("PQTMCFGSVIN,OK," + self.running["survey"])
        elif name == "PQTMSAVEPAR":
            self.flash = dict(self.running)
            self.say("PQTMSAVEPAR,OK")
        elif name == "PQTMSRR":
            self.running = dict(self.flash)
            self.rates = {}
            self.observations = 0
            self.deaf_until = time.monotonic() + 0.3
            self.banner_at = self.deaf_until
        elif name == "PQTMCFGMSGRATE":
            key = fields[2] + ("," + fields[4] if write and len(fields) > 4 else "," + fields[3] if not write and len(fields) > 3 else "")
            if write:
                self.rates[key] = fields[3]
                self.say("PQTMCFGMSGRATE,OK")
            else:
                reply = "PQTMCFGMSGRATE,OK,%s,%s" % (fields[2], self.rates.get(key, "0"))
                if len(fields) > 3:
                    reply += "," + fields[3]
                self.say(reply)

    def tick(self):
        now = time.monotonic()
        if self.banner_at is not None and now >= self.banner_at:
            self.banner_at = None
            self.say("PQTMVER,1,MODULE,%s,2024/05/06,12:00:00" % FIRMWARE)
        if now < self.next_status:
            return
        self.next_status = now + 1.0
        self.tow = (self.tow + 1000) % 604800000
        if self.running["role"] != 2 or self.rates.get("PQTMSVINSTATUS,1") != "1":
            return
        settings = self.running["survey"].split(",")
        duration = int(settings[1])
        self.observations = min(self.observations + 1, duration)
        status = 2 if self.observations >= duration else 1
        self.say("PQTMSVINSTATUS,1,%d,%d,,01,%d,%d,%.4f,%.4f,%.4f,0.8000"
                 % (self.tow, status, self.observations, duration, MEAN[0], MEAN[1], MEAN[2]))
        if status == 2 and self.rates.get("RTCM3-1005") == "1":
            frame = rtcm1005(self.rtcm_sequence)
            self.rtcm_sequence += 1
            self.send(frame)
            self.record({"rtcm": frame.hex()})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--receiver", required=True)
    parser.add_argument("--station")
    parser.add_argument("--log", required=True)
    parser.add_argument("--role", type=int, default=1)
    parser.add_argument("--survey", default="0,0,0.000000000,0.0000,0.0000,0.0000")
    args = parser.parse_args()

    fd = os.open(args.receiver, os.O_RDWR | os.O_NOCTTY)
    with open(args.log, "w") as log:
        receiver = Receiver(fd, log, args.role, args.survey)
        pending = b""
        while True:
            ready, _, _ = select.select([fd], [], [], 0.05)
            if ready:
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    return
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    line = line.strip()
                    if not line.startswith(b"$") or b"*" not in line:
                        continue
                    body, digits = line[1:].rsplit(b"*", 1)
                    try:
                        if int(digits, 16) != checksum(body.decode("ascii")):
                            continue
                    except ValueError:
                        continue
                    receiver.command(body.decode("ascii"))
            receiver.tick()


if __name__ == "__main__":
    main()
