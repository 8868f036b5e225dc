#!/usr/bin/env python3
"""Writes an RTCM 3 byte stream with its expected frame list, for the decoder tests.

The CRC-24Q comes from crcmod, an implementation independent of the product's.
Usage: make_rtcm_stream.py <stream file> <manifest file> [<clean stream file>]
The stream mixes valid frames of many sizes (including 180, 181, 360, 720, 900+ and the
largest, 1029 bytes) with junk, frames with a bad CRC, frames with reserved bits set and
frames with a length field below 2. The manifest lists the valid frames, one per line:
"<offset> <length> <message number>". The optional clean stream holds the valid frames alone,
back to back, for tools that do not check the CRC themselves.
"""
import random
import sys

import crcmod

crc24q = crcmod.mkCrcFun(0x1864CFB, initCrc=0, rev=False, xorOut=0)


def frame(message_number, frame_length, rng):
    payload_length = frame_length - 6
    assert 2 <= payload_length <= 1023
    payload = bytearray(rng.randbytes(payload_length))
    payload[0] = (message_number >> 4) & 0xFF
    payload[1] = ((message_number & 0x0F) << 4) | (payload[1] & 0x0F)
    head = bytes([0xD3, payload_length >> 8, payload_length & 0xFF]) + bytes(payload)
    return head + crc24q(head).to_bytes(3, "big")


def junk(rng, n):
    return bytes(b for b in rng.randbytes(n * 2) if b != 0xD3)[:n]


def main():
    rng = random.Random(48)
    stream = bytearray()
    manifest = []

    def add_valid(number, length):
        f = frame(number, length, rng)
        manifest.append((len(stream), len(f), number))
        stream.extend(f)

    numbers = [1005, 1074, 1077, 1084, 1087, 1094, 1097, 1124, 1127, 1230, 4094]
    for length in [8, 9, 180, 181, 360, 361, 540, 720, 721, 900, 901, 1028, 1029]:
        add_valid(rng.choice(numbers), length)
        stream.extend(junk(rng, rng.randint(0, 5)))

    # A frame with a broken CRC, then a good one.
    bad = bytearray(frame(1077, 200, rng))
    bad[-1] ^= 0x55
    stream.extend(bad)
    add_valid(1005, 25)
    # Reserved bits set, then a length field of 0 and of 1.
    stream.extend(b"\xd3\x40\x10")
    add_valid(1230, 14)
    stream.extend(b"\xd3\x00\x00")
    stream.extend(b"\xd3\x00\x01\x11")
    add_valid(1097, 400)
    # A stray preamble claiming a long frame that swallows the next two frames.
    stream.extend(b"\xd3\x01\x00")
    add_valid(1087, 60)
    add_valid(1005, 25)
    # Random mix.
    for _ in range(200):
        if rng.random() < 0.15:
            stream.extend(junk(rng, rng.randint(1, 40)))
        if rng.random() < 0.05:
            broken = bytearray(frame(1074, rng.randint(8, 300), rng))
            broken[rng.randrange(3, len(broken))] ^= 0x01
            stream.extend(broken)
        add_valid(rng.choice(numbers), rng.randint(8, 1029))

    with open(sys.argv[1], "wb") as f:
        f.write(stream)
    with open(sys.argv[2], "w") as f:
        for offset, length, number in manifest:
            f.write(f"{offset} {length} {number}\n")
    if len(sys.argv) > 3:
        with open(sys.argv[3], "wb") as f:
            for offset, length, _ in manifest:
                f.write(stream[offset:offset + length])


if __name__ == "__main__":
    main()
