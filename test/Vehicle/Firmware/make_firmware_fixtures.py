#!/usr/bin/env python3
"""Writes the firmware-image fixtures the image tests load, into the folder given as argument.

Written independently of the station's loader, with Python's own zlib and base64, so that the
loader is checked against the file formats rather than against itself.
"""
import base64
import gzip
import hashlib
import json
import os
import subprocess
import sys
import zlib


def image_bytes(n, seed=7):
    return bytes(((i * 31 + seed) & 0xFF) for i in range(n))


def compressed(data):
    return base64.b64encode(zlib.compress(data)).decode("ascii")


def write_json_image(path, board_id, image, extra=None, raw_override=None):
    doc = {"board_id": board_id, "image": compressed(image), "image_size": len(image), "magic": "fixture"}
    if extra:
        doc.update(extra)
    text = json.dumps(doc, indent=1)
    if raw_override:
        text = raw_override(text)
    with open(path, "w") as f:
        f.write(text)


def ihx_record(address, rtype, data):
    body = bytes([len(data), (address >> 8) & 0xFF, address & 0xFF, rtype]) + data
    checksum = (-sum(body)) & 0xFF
    return ":" + (body + bytes([checksum])).hex().upper() + "\r\n"


def write_ihx(path, records, eof=True):
    with open(path, "w", newline="") as f:
        for address, rtype, data in records:
            f.write(ihx_record(address, rtype, data))
        if eof:
            f.write(ihx_record(0, 1, b""))


def main(out, base="https://example.invalid/"):
    os.makedirs(out, exist_ok=True)
    p = lambda name: os.path.join(out, name)

    img = image_bytes(1001)
    params = b"<parameters>" + b"x" * 300 + b"</parameters>"
    airframes = b"<airframes>" + b"y" * 200 + b"</airframes>"
    write_json_image(p("padded.px4"), 9, img, {
        "parameter_xml": compressed(params), "parameter_xml_size": len(params),
        "airframe_xml": compressed(airframes), "airframe_xml_size": len(airframes),
        "mav_autopilot": 12})
    with open(p("padded.expected"), "wb") as f:
        f.write(img)
    write_json_image(p("plain.apj"), 50, image_bytes(4096, 3))
    write_json_image(p("board255.px4"), 255, image_bytes(64))
    # "image": without the space after the colon: valid JSON, but not the layout the tools write.
    write_json_image(p("nospace.px4"), 9, image_bytes(64),
                     raw_override=lambda t: t.replace('"image": "', '"image":"'))
    write_json_image(p("badbase64.px4"), 9, image_bytes(64),
                     raw_override=lambda t: t.replace('"image": "', '"image": "@@@@'))
    write_json_image(p("wrongsize.px4"), 9, image_bytes(64),
                     raw_override=lambda t: t.replace('"image_size": 64', '"image_size": 65'))
    write_json_image(p("badtype.px4"), 9, image_bytes(64), {"parameter_xml_size": "twelve"})
    with open(p("broken.px4"), "w") as f:
        f.write('{"board_id": 9, "image": "eJw')
    with open(p("missingkeys.px4"), "w") as f:
        json.dump({"board_id": 9}, f)

    with open(p("plain.bin"), "wb") as f:
        f.write(image_bytes(777))
    with open(p("upper.BIN"), "wb") as f:
        f.write(image_bytes(10))

    write_ihx(p("blocks.ihx"), [(0x0000, 0, image_bytes(16, 1)), (0x0010, 0, image_bytes(16, 2)),
                                (0x0100, 0, image_bytes(8, 3))])
    write_ihx(p("ext02.ihx"), [(0x0000, 2, b"\x10\x00"), (0x0000, 0, image_bytes(16))])
    write_ihx(p("ext04.ihx"), [(0x0000, 4, b"\x00\x01"), (0x0000, 0, image_bytes(16))])
    write_ihx(p("overlap.ihx"), [(0x0000, 0, image_bytes(16)), (0x0008, 0, image_bytes(16))])
    write_ihx(p("noeof.ihx"), [(0x0000, 0, image_bytes(16))], eof=False)
    with open(p("badchecksum.ihx"), "w") as f:
        good = ihx_record(0x0000, 0, image_bytes(16))
        f.write(good[:-4] + ("00" if good[-4:-2] != "00" else "01") + "\r\n")
        f.write(ihx_record(0, 1, b""))
    # A radio image as the binutils write it (records of 16 bytes, an end-of-file record).
    radio = image_bytes(1000, 5)
    with open(p("radio.bin.raw"), "wb") as f:
        f.write(radio)
    subprocess.run(["objcopy", "-I", "binary", "-O", "ihex", p("radio.bin.raw"), p("objcopy.ihx")], check=True)
    # srec_cat with 16-bit addresses (what a radio takes), and with its default extended-address
    # record, which the loader refuses.
    subprocess.run(["srec_cat", p("radio.bin.raw"), "-binary", "-o", p("srec.ihx"), "-intel", "-address-length=2",
                    "-obs=16"], check=True)
    subprocess.run(["srec_cat", p("radio.bin.raw"), "-binary", "-o", p("srec04.ihx"), "-intel"], check=True)
    with open(p("short.ihx"), "w") as f:
        f.write(":10000000AABB\r\n")
    # Images that would program nothing, and one block that fills the whole 64 KiB address
    # space (its length does not fit 16 bits).
    open(p("empty.bin"), "wb").close()
    write_ihx(p("eofonly.ihx"), [])
    full = image_bytes(0x10000, 9)
    write_ihx(p("full64k.ihx"), [(a, 0, full[a:a + 255])
                                 for a in range(0, 0x10000, 255)])
    # A name with characters that mean something in addresses and in rich text.
    with open(p("fw#1.bin"), "wb") as f:
        f.write(image_bytes(300, 4))
    with open(p("<font color=#ff0000 size=7>HUGE RED.bin"), "wb") as f:
        f.write(image_bytes(200, 6))
    # A JSON image that says it inflates to 60 MB.
    write_json_image(p("huge.px4"), 9, image_bytes(64),
                     raw_override=lambda t: t.replace('"image_size": 64', '"image_size": 60000000'))

    # Catalogues: an ArduPilot manifest and a PX4 release list.
    def entry(board, platform, mav_type="Copter", version_type="OFFICIAL", fmt="apj", brand="", bl=None, url=None,
              sha=None):
        e = {"board_id": board, "platform": platform, "mav-type": mav_type, "mav-firmware-version-type": version_type,
             "format": fmt, "mav-firmware-version": "4.5.1", "brand_name": brand,
             "url": url or "https://example.invalid/%s/%s/arducopter.%s" % (platform, version_type, fmt),
             "bootloader_str": bl or []}
        if sha:
            e["sha256"] = sha
        return e
    firmware = [
        entry(140, "CubeOrange", brand="Cube Orange", bl=["CubeOrange-BL"]),
        entry(140, "CubeOrangeAlt", bl=["CubeOrangeAlt-BL"]),
        entry(140, "CubeOrange-bdshot"),
        entry(140, "CubeOrange", mav_type="QUADROTOR"),
        entry(140, "CubeOrange", version_type="STABLE"),
        entry(140, "CubeOrange", fmt="abin"),
        entry(140, "CubeOrange-heli", mav_type="Copter"),
        entry(140, "CubeOrange-heli", mav_type="HELICOPTER"),
        entry(9, "fmuv2", fmt="px4"),
        entry(9, "fmuv3", fmt="px4"),
        entry(9, "Pixhawk1"),
        entry(50, "fmuv5", url=base + "fw/plain.apj", sha=hashlib.sha256(open(p("plain.apj"), "rb").read()).hexdigest()),
    ]
    with open(p("manifest.json.gz"), "wb") as f:
        f.write(gzip.compress(json.dumps({"format-version": "1.0.0", "firmware": firmware}).encode()))
    with open(p("truncated.json.gz"), "wb") as f:
        f.write(gzip.compress(json.dumps({"firmware": firmware}).encode())[:60])
    with open(p("releases.json"), "w") as f:
        json.dump([{"name": "v1.16.0-rc2", "prerelease": True}, {"name": "v1.15.4", "prerelease": False},
                   {"name": "v1.15.3", "prerelease": False}], f)


if __name__ == "__main__":
    main(*sys.argv[1:3])
