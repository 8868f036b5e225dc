#!/usr/bin/env python3
"""Writes the DataFlash logs of the photo-log export test into OUTDIR, with manifest.json telling
for each log what the export must give: the CSV text (or null when nothing may be saved), the
counts, the message and, for the long log, the progress values the scan may report.

The logs are laid out from the DataFlash record layout with the struct module, and the expected
rows are formatted here with printf-style "%.17g" and "%.7f", independently of the station."""

import json
import math
import os
import struct
import sys

HEADER = b"\xA3\x95"
FMT_TYPE = 0x80
FMT_LENGTH = 89
CAM_TYPE = 150
POS_TYPE = 151

CSV_HEADER = ("capture_index,time_boot_us,image_sequence,latitude_deg,longitude_deg,altitude_m,"
              "camera_instance,gps_time_ms,gps_week,relative_altitude_m,gps_altitude_m,"
              "roll_deg,pitch_deg,yaw_deg\r\n")

# struct codes and the value the log reader makes of the stored number.
CODES = {
    "b": ("b", lambda v: v), "B": ("B", lambda v: v), "h": ("h", lambda v: v), "H": ("H", lambda v: v),
    "i": ("i", lambda v: v), "I": ("I", lambda v: v), "q": ("q", lambda v: v), "Q": ("Q", lambda v: v),
    "c": ("h", lambda v: v / 100.0), "C": ("H", lambda v: v / 100.0),
    "e": ("i", lambda v: v / 100.0), "E": ("I", lambda v: v / 100.0),
    "L": ("i", lambda v: v / 10000000.0),
    "f": ("f", lambda v: struct.unpack("<f", struct.pack("<f", v))[0]), "d": ("d", lambda v: v),
}


def fmt_record(msg_type, length, name, fmt, labels):
    return HEADER + struct.pack("<BBB4s16s64s", FMT_TYPE, msg_type, length, name.encode(), fmt.encode(), labels.encode())


FMT_OF_FMT = fmt_record(FMT_TYPE, FMT_LENGTH, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns")
POS_FORMAT = ("QLLf", "TimeUS,Lat,Lng,Alt")


def payload_struct(fmt):
    return "<" + "".join(CODES[c][0] for c in fmt)


def record_length(fmt):
    return 3 + struct.calcsize(payload_struct(fmt))


class Log:
    """A log under construction, remembering where each message ends."""

    def __init__(self, cam_format=None, with_pos=True):
        self.data = bytearray(FMT_OF_FMT)
        self.ends = [len(self.data)]
        self.cam = cam_format
        if cam_format:
            self._message(fmt_record(CAM_TYPE, record_length(cam_format[0]), "CAM", *cam_format))
        if with_pos:
            self._message(fmt_record(POS_TYPE, record_length(POS_FORMAT[0]), "POS", *POS_FORMAT))
        self.captures = []

    def _message(self, raw):
        self.data += raw
        self.ends.append(len(self.data))

    def cam_record(self, *values):
        fmt, labels = self.cam
        self._message(HEADER + bytes([CAM_TYPE]) + struct.pack(payload_struct(fmt), *values))
        self.captures.append({name: CODES[code][1](v) for name, code, v in zip(labels.split(","), fmt, values)})

    def pos_record(self, t_us):
        self._message(HEADER + bytes([POS_TYPE]) + struct.pack(payload_struct(POS_FORMAT[0]), t_us, -335000000, 1512500000, 10.0))


def finite(value):
    return value is not None and math.isfinite(value)


def g17(value):
    return "%.17g" % value if finite(value) else ""


def whole(value, maximum):
    if value is None:
        return ""
    if isinstance(value, float):
        if not math.isfinite(value) or value != math.trunc(value):
            return ""
        value = int(value)
    return str(value) if 0 <= value <= maximum else ""


def expected_csv(captures):
    """The rows of the captures with a valid coordinate, and the number skipped."""
    rows, skipped = [CSV_HEADER], 0
    for c in captures:
        lat, lng = c.get("Lat"), c.get("Lng")
        if not (finite(lat) and finite(lng) and -90 <= lat <= 90 and -180 <= lng <= 180):
            skipped += 1
            continue
        altitude = c.get("Alt") if "Alt" in c else c.get("GPSAlt")
        angle = lambda short, long: c.get(short) if short in c else c.get(long)
        fields = [str(len(rows)), whole(c.get("TimeUS"), 2**64 - 1), whole(c.get("Img"), 2**32 - 1),
                  "%.7f" % lat, "%.7f" % lng, g17(altitude), whole(c.get("I"), 255),
                  whole(c.get("GPSTime"), 2**32 - 1), whole(c.get("GPSWeek"), 65535),
                  g17(c.get("RelAlt")), g17(c.get("GPSAlt")),
                  g17(angle("R", "Roll")), g17(angle("P", "Pitch")), g17(angle("Y", "Yaw"))]
        rows.append(",".join(fields) + "\r\n")
    return "".join(rows), skipped


NAN, INF = float("nan"), float("inf")
FULL_CAM = ("QBIIHLLfeccc", "TimeUS,I,Img,GPSTime,GPSWeek,Lat,Lng,Alt,RelAlt,R,P,Y")


def with_alt():
    log = Log(FULL_CAM)
    log.pos_record(900000)
    log.cam_record(1000000, 0, 1, 123456000, 2300, -335000000, 1512500000, 12.345, 5000, 150, -250, 9000)
    log.pos_record(1900000)
    log.cam_record(2000000, 1, 2, 123457000, 2300, 1000000000, 1512500000, 12.5, 5000, 0, 0, 0)  # latitude 100
    log.cam_record(3000000, 2, 3, 123458000, 2300, 1234567, -1799999999, 0.1, 1, -1, 1, -18000)
    log.cam_record(4000000, 255, 4294967295, 604799999, 65535, 0, 0, -0.0, -1, 0, 0, 17999)  # latitude and longitude 0
    return log


def gpsalt_and_roll():
    # No "Alt": the altitude is GPSAlt's; no "R", "P", "Y": the long names are read; no "Img".
    log = Log(("QLLffff", "TimeUS,Lat,Lng,GPSAlt,Roll,Pitch,Yaw"))
    log.cam_record(5000000, 475000000, 85000000, 512.25, 12.5, 0.1, -0.0)
    log.cam_record(6000000, -900000000, -1800000000, 1e20, -3.75, 1e-7, 359.5)
    return log


def short_names_first():
    log = Log(("QLLffcfcfcf", "TimeUS,Lat,Lng,Alt,GPSAlt,R,Roll,P,Pitch,Y,Yaw"))
    log.cam_record(7000000, 100000000, 200000000, 30.5, 31.5, 150, 99.0, -250, 98.0, 4500, 97.0)
    return log


def nan_fields():
    log = Log(("qddffffQ", "TimeUS,Lat,Lng,Alt,RelAlt,R,GPSAlt,Img"))
    log.cam_record(8000000, 10.5, 20.25, 1.5, 2.5, 3.5, 4.5, 7)
    log.cam_record(-5, 10.5, 20.25, NAN, INF, NAN, -INF, 8)  # coordinate valid, the rest blank
    log.cam_record(9000000, NAN, 20.25, 1.0, 1.0, 1.0, 1.0, 9)
    log.cam_record(9500000, 10.5, INF, 1.0, 1.0, 1.0, 1.0, 10)
    return log


def all_invalid():
    log = Log(FULL_CAM)
    for i in range(3):
        log.cam_record(i, 0, i, 0, 0, 1000000000 + i, 0, 0.0, 0, 0, 0, 0)
    return log


def no_cam():
    log = Log(None)
    log.pos_record(1)
    return log


def long_log(records=2600):
    log = Log(("QIHLLf", "TimeUS,Img,GPSWeek,Lat,Lng,Alt"))
    for i in range(records):
        log.pos_record(i * 1000)
        log.cam_record(i * 1000 + 500, i, 2300, -335000000 + i, 1512500000 - i, 100.0 + i / 8)
    return log


def scan_progress(log):
    """Progress values the exporter may show: 0 when the scan starts, then one per 1000th message."""
    size = len(log.data)
    values = [0]
    as_float = lambda x: struct.unpack("<f", struct.pack("<f", x))[0]  # the scanner reports a float
    for k in range(1000, len(log.ends) + 1, 1000):
        values.append(min(99, math.floor(as_float(as_float(log.ends[k - 1]) / as_float(size)) * 99)))
    return values


def success(name, log, **extra):
    csv, skipped = expected_csv(log.captures)
    exported = csv.count("\r\n") - 1
    message = "Exported %d records; skipped %d records with invalid coordinates." % (exported, skipped)
    return dict(name=name, data=bytes(log.data), csv=csv, exported=exported, skipped=skipped, message=message, **extra)


def failure(name, data, message, skipped=0):
    return dict(name=name, data=bytes(data), csv=None, exported=0, skipped=skipped, message=message)


def cases():
    complete = with_alt()
    long = long_log()
    truncated = with_alt()
    truncated.data = truncated.data[:-7]  # the last CAM record is cut
    truncated.captures.pop()
    # A CAM format with a type letter the reader does not know: its records cannot be decoded.
    bad_record = Log(None, with_pos=False)
    bad_record._message(fmt_record(CAM_TYPE, 3 + 16, "CAM", "QLLx", "TimeUS,Lat,Lng,Odd"))
    bad_record._message(HEADER + bytes([CAM_TYPE]) + b"\0" * 16)
    return [
        success("with_alt", complete),
        success("gpsalt_and_roll", gpsalt_and_roll()),
        success("short_names_first", short_names_first()),
        success("nan_fields", nan_fields()),
        success("truncated_record", truncated),
        success("long", long, progress=scan_progress(long)),
        failure("all_invalid", all_invalid().data, "No camera records with valid coordinates were found.", skipped=3),
        failure("bad_header", b"\xA3\x96" + complete.data[2:], "Log parsing failed: Invalid DataFlash log format"),
        failure("not_dataflash", b"ULog\x01\x12\x35 and some more bytes", "Log parsing failed: Invalid DataFlash log format"),
        failure("cut_in_formats", complete.data[:50], "Log parsing failed: No message formats found in log"),
        failure("no_cam", no_cam().data, "Log parsing failed: No CAM (camera) messages found in log"),
        failure("undecodable_cam", bad_record.data, "Log parsing failed: Invalid CAM record"),
        failure("empty", b"", "The log file is empty."),
    ]


def main():
    out = sys.argv[1]
    manifest = []
    for case in cases():
        with open(os.path.join(out, case["name"] + ".bin"), "wb") as f:
            f.write(case.pop("data"))
        manifest.append(case)
    with open(os.path.join(out, "manifest.json"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1)


if __name__ == "__main__":
    main()
