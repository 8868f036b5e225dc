#!/usr/bin/env python3
"""A board or SiK radio sitting in its serial bootloader, on one end of a socat pseudo-terminal
pair; the station opens the other end.

Written from the protocol tables (command bytes, reply bytes, device-information parameters,
the SiK AT commands), not from the station's client. Prints "READY <station end>" once the
pair is up, "FLASHED" when the station reboots it, and writes the flash contents to --dump.

Faults for the station's error paths: --fault garbage (answers with nonsense), --fault
bad-status (programming answered INSYNC FAILED), --stop-after N (goes silent after N program
chunks), --latency-ms (delay before each reply), --fault no-erase-reply (erases but never
answers), --fault corrupt-write (programs every byte inverted), --reported-flash-size (the flash
size it reports, whatever it holds).
"""
import argparse
import os
import select
import signal
import subprocess
import sys
import tempfile
import time
import termios
import tty
import zlib

INSYNC, OK, FAILED, INVALID = 0x12, 0x10, 0x11, 0x13
EOC = 0x20
GET_SYNC, GET_DEVICE, CHIP_ERASE, LOAD_ADDRESS = 0x21, 0x22, 0x23, 0x24
PROG_MULTI, READ_MULTI, GET_CRC, REBOOT = 0x27, 0x28, 0x29, 0x30


class Port:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        attrs = termios.tcgetattr(self.fd)
        attrs[3] &= ~termios.ECHO
        termios.tcsetattr(self.fd, termios.TCSANOW, attrs)
        self.buf = bytearray()

    def _fill(self, timeout=None):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 4096)
        except OSError:
            data = b""
        if not data:
            time.sleep(0.05)  # the station's end is closed; keep waiting for it to reopen
            return False
        self.buf += data
        return True

    def get(self, n):
        while len(self.buf) < n:
            self._fill()
        out = bytes(self.buf[:n])
        del self.buf[:n]
        return out

    def put(self, data):
        os.write(self.fd, bytes(data))


class Device:
    def __init__(self, args, port):
        self.a = args
        self.port = port
        self.radio = args.mode == "sik"
        self.flash_size = 0x10000 if self.radio else args.flash_size
        self.flash = bytearray(b"\xff" * self.flash_size)
        self.address = 0
        self.chunks = 0
        self.in_bootloader = not self.radio or args.sik_in_bootloader
        self.silent = False

    def reply(self, status=OK, data=b""):
        if self.silent:
            return
        if self.a.latency_ms:
            time.sleep(self.a.latency_ms / 1000.0)
        if self.a.fault == "garbage":
            self.port.put(b"\x55\x10")
            return
        self.port.put(bytes(data) + bytes([INSYNC, status]))

    def expect_eoc(self):
        return self.port.get(1)[0] == EOC

    def dump(self):
        if self.a.dump:
            with open(self.a.dump, "wb") as f:
                f.write(self.flash)
        print("FLASHED", flush=True)

    def run_at(self):
        """The radio's normal firmware: AT command mode at 57600 baud."""
        text = bytearray()
        while not self.in_bootloader:
            self.port._fill()
            text += self.port.buf
            self.port.buf.clear()
            if b"+++" in text:
                text.clear()
                time.sleep(0.05)
                self.port.put(b"\r\nOK\r\n")
            while b"\r\n" in text:
                line, _, rest = bytes(text).partition(b"\r\n")
                text = bytearray(rest)
                line = line.strip(b"\x00 !")
                if line == b"ATI2":
                    self.port.put(b"ATI2\r\n" + str(self.a.board_id).encode() + b"\r\n")
                elif line == b"AT&UPDATE":
                    self.port.put(b"AT&UPDATE\r\n")
                    self.in_bootloader = True
                elif line == b"ATZ":
                    print("ATZ", flush=True)

    def run(self):
        if not self.in_bootloader:
            self.run_at()
        while True:
            op = self.port.get(1)[0]
            if op == GET_SYNC:
                if self.expect_eoc():
                    self.reply()
            elif op == GET_DEVICE:
                if self.radio:
                    if self.expect_eoc():
                        self.reply(data=bytes([self.a.board_id & 0xFF, 0x43]))
                    continue
                param = self.port.get(1)[0]
                if not self.expect_eoc():
                    continue
                reported = self.flash_size if self.a.reported_flash_size is None else self.a.reported_flash_size
                values = {1: self.a.bl_rev, 2: self.a.board_id, 4: reported & 0xFFFFFFFF}
                if param in values:
                    self.reply(data=values[param].to_bytes(4, "little"))
                else:
                    self.reply(INVALID)
            elif op == CHIP_ERASE:
                if self.expect_eoc():
                    self.flash[:] = b"\xff" * self.flash_size
                    self.address = 0
                    print("ERASED", flush=True)
                    if self.a.fault != "no-erase-reply":
                        self.reply()
            elif op == LOAD_ADDRESS:
                if self.radio:
                    lo, hi = self.port.get(2)
                    self.address = lo | (hi << 8)
                else:
                    self.address = 0
                if self.expect_eoc():
                    self.reply()
            elif op == PROG_MULTI:
                n = self.port.get(1)[0]
                data = self.port.get(n)
                if not self.expect_eoc():
                    continue
                self.chunks += 1
                if self.a.stop_after and self.chunks > self.a.stop_after:
                    self.silent = True
                    continue
                if self.a.fault == "bad-status":
                    self.reply(FAILED)
                    continue
                if n == 0 or n > 64 or self.address + n > self.flash_size:
                    self.reply(INVALID)
                    continue
                if self.a.fault == "corrupt-write":
                    data = bytes(b ^ 0xFF for b in data)
                self.flash[self.address:self.address + n] = data
                self.address += n
                self.reply()
            elif op == READ_MULTI:
                n = self.port.get(1)[0]
                if not self.expect_eoc():
                    continue
                data = self.flash[self.address:self.address + n]
                self.address += n
                self.reply(data=data)
            elif op == GET_CRC:
                if self.expect_eoc():
                    crc = zlib.crc32(bytes(self.flash), 0xFFFFFFFF) ^ 0xFFFFFFFF
                    self.reply(data=crc.to_bytes(4, "little"))
            elif op == REBOOT:
                if self.expect_eoc():
                    self.dump()
            # Anything else is line noise: skipped.


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", choices=["bootloader", "sik"], default="bootloader")
    p.add_argument("--bl-rev", type=int, default=5)
    p.add_argument("--board-id", type=int, default=9)
    p.add_argument("--flash-size", type=int, default=0x100000)
    p.add_argument("--sik-in-bootloader", action="store_true")
    p.add_argument("--fault", choices=["none", "garbage", "bad-status", "no-erase-reply", "corrupt-write"],
                   default="none")
    p.add_argument("--reported-flash-size", type=lambda v: int(v, 0), default=None)
    p.add_argument("--stop-after", type=int, default=0)
    p.add_argument("--latency-ms", type=float, default=0)
    p.add_argument("--dump", default="")
    p.add_argument("--dir", default="")
    a = p.parse_args()

    folder = a.dir or tempfile.mkdtemp(prefix="bl-emu-")
    station_end = os.path.join(folder, "station")
    device_end = os.path.join(folder, "device")
    socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + station_end, "pty,raw,echo=0,link=" + device_end])

    def stop(*_):
        socat.terminate()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    for _ in range(400):
        if os.path.exists(station_end) and os.path.exists(device_end):
            break
        time.sleep(0.025)
    port = Port(device_end)
    print("READY " + station_end, flush=True)
    try:
        Device(a, port).run()
    finally:
        socat.terminate()


if __name__ == "__main__":
    main()
