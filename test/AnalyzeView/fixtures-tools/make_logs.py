#!/usr/bin/env python3
"""Test-only writer of small flight logs (ArduPilot DataFlash .bin and PX4 ULog .ulg).

Written from the public descriptions of both containers with nothing but `struct`; it shares no
code with the reader under test.

    make_logs.py dataflash <case> <out.bin>
    make_logs.py ulog <case> <out.ulg>
    make_logs.py big-dataflash <out.bin> <megabytes>
    make_logs.py big-ulog <out.ulg> <megabytes>
"""
import struct
import sys

# ---------------------------------------------------------------- DataFlash

HEAD = b"\xa3\x95"
SIZES = {"b": 1, "B": 1, "M": 1, "h": 2, "H": 2, "c": 2, "C": 2, "i": 4, "I": 4, "e": 4, "E": 4,
         "L": 4, "f": 4, "n": 4, "N": 16, "Z": 64, "d": 8, "q": 8, "Q": 8}
PACK = {"b": "b", "B": "B", "M": "B", "h": "h", "H": "H", "c": "h", "C": "H", "i": "i", "I": "I",
        "e": "i", "E": "I", "L": "i", "f": "f", "d": "d", "q": "q", "Q": "Q"}


class DataFlash:
    def __init__(self):
        self.out = bytearray()
        self.formats = {}
        self.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns")

    def fmt(self, type_, name, fmt, columns):
        length = 3 + sum(SIZES[c] for c in fmt)
        self.formats[name] = (type_, fmt)
        self.out += HEAD + bytes([128]) + struct.pack("<BB4s16s64s", type_, length, name.encode(),
                                                      fmt.encode(), columns.encode())

    def record(self, name, *values):
        type_, fmt = self.formats[name]
        body = bytearray()
        for c, v in zip(fmt, values):
            if c in "nNZ":
                body += struct.pack("<%ds" % SIZES[c], v.encode())
            elif c == "L":
                body += struct.pack("<i", int(round(v * 1e7)))
            elif c in "ceCE":
                body += struct.pack("<" + PACK[c], int(round(v * 100)))
            else:
                body += struct.pack("<" + PACK[c], v)
        self.out += HEAD + bytes([type_]) + body

    def standard_formats(self):
        self.fmt(64, "PARM", "QNf", "TimeUS,Name,Value")
        self.fmt(65, "MSG", "QZ", "TimeUS,Message")
        self.fmt(66, "MODE", "QMB", "TimeUS,Mode,Rsn")
        self.fmt(67, "ERR", "QBB", "TimeUS,Subsys,ECode")
        self.fmt(68, "EV", "QH", "TimeUS,Id")
        self.fmt(69, "GPS", "QBBIHLLf", "TimeUS,I,Status,GMS,GWk,Lat,Lng,Alt")
        self.fmt(70, "ATT", "Qff", "TimeUS,Roll,Pitch")
        self.fmt(71, "FMTU", "QBNN", "TimeUS,FmtType,UnitIds,MultIds")
        self.fmt(72, "NOTM", "Bf", "Flag,Value")          # a record without any time column
        self.record("FMTU", 0, 69, "s#-s-DUm", "--------")


def dataflash_case(case):
    if case == "badfmtonly":
        # FMT records whose format letters decode nothing, and records of those types.
        log = DataFlash()
        log.out += HEAD + bytes([128]) + struct.pack("<BB4s16s64s", 64, 12, b"BAD", b"XYZW", b"A,B,C,D")
        log.out += HEAD + bytes([128]) + struct.pack("<BB4s16s64s", 65, 7, b"NUL", b"", b"")
        for _ in range(5):
            log.out += HEAD + bytes([64]) + bytes(9)
            log.out += HEAD + bytes([65]) + bytes(4)
        return bytes(log.out)
    log = DataFlash()
    log.standard_formats()
    us = 1000000
    if case == "copter":
        log.record("PARM", 0, "ANGLE_MAX", 4500.0)
        log.record("PARM", 0, "", 1.0)                    # nameless: ignored
        log.record("MODE", 1 * us, 0, 1)                  # before the vehicle is known: "Mode 0"
        log.record("MSG", 1 * us, "ArduCopter V4.5.7 (1a2b3c4d)")
        log.record("MSG", 1 * us + 1, "ArduPlane V3.9.0")  # later texts change nothing
        log.record("ATT", 1 * us, 1.5, -2.0)
        log.record("GPS", 1 * us, 0, 3, 1000, 1900, -35.0, 149.0, 500.0)   # week 1900: no start time
        log.record("GPS", 2 * us, 0, 3, 5000, 2200, -35.1, 149.1, 510.0)   # sets the start time
        log.record("GPS", 3 * us, 0, 3, 6000, 2201, -35.2, 149.2, 520.0)   # later ones do not
        log.record("MODE", 2 * us, 5, 1)                  # Loiter
        log.record("MODE", 3 * us, 6, 1)                  # RTL at 3 s ...
        log.record("MODE", 3 * us, 9, 1)                  # ... replaced by Land at the same time
        log.record("ERR", 3 * us, 40, 2)
        log.record("ERR", 3 * us, 3, 1)
        log.record("EV", 4 * us, 10)
        log.record("EV", 4 * us, 999)
        log.record("NOTM", 1, 2.5)
        log.record("ATT", 5 * us, 2.5, -1.0)
    elif case == "series":
        log.record("MSG", 0, "ArduCopter V4.5.7")
        for i in range(401):
            log.record("ATT", i * us, float(i % 10), float(-i))
        for i, lat in enumerate((-35.1, -35.2, -35.3)):
            log.record("GPS", (i + 1) * us, 0, 3, 1000 * i, 2200, lat, 149.0 + i, 500.0)
        for t, ev in ((5, 10), (6, 11), (6, 15), (7, 18)):
            log.record("EV", t * us, ev)
        for i, mode in enumerate((0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 13, 14, 15)):
            log.record("MODE", (10 + i) * us, mode, 1)
    elif case == "twogps":
        log.record("MODE", 1 * us, 3, 1)                  # no status text at all: "Mode 3"
        log.record("GPS", 1 * us, 0, 2, 1000, 2200, -35.0, 149.0, 500.0)
        log.record("GPS", 1 * us, 1, 3, 1000, 2200, -36.0, 148.0, 400.0)
        log.record("GPS", 2 * us, 0, 2, 2000, 2200, -35.5, 149.5, 505.0)
        log.record("GPS", 2 * us, 1, 3, 2000, 2200, 0.0, 0.0, 405.0)
        log.record("MODE", 2 * us, 4, 1)                  # the last record: a zero-length segment
    else:
        raise SystemExit("unknown dataflash case " + case)
    return bytes(log.out)


def big_dataflash(megabytes):
    log = DataFlash()
    log.standard_formats()
    log.record("MSG", 0, "ArduCopter V4.5.7")
    t = 0
    target = megabytes * 1024 * 1024
    while len(log.out) < target:
        for _ in range(1000):
            t += 2500
            log.record("ATT", t, 0.001 * (t % 7000), -0.002 * (t % 5000))
            log.record("GPS", t, t % 2, 3, t // 1000, 2200, -35.0 + t * 1e-9, 149.0, 500.0)
    return bytes(log.out)

# ---------------------------------------------------------------- ULog


class ULog:
    def __init__(self, start_us):
        self.out = bytearray(b"ULog\x01\x12\x35") + struct.pack("<BQ", 1, start_us)
        self.msg("B", bytes(40))

    def msg(self, kind, payload):
        self.out += struct.pack("<HB", len(payload), ord(kind)) + payload

    def info(self, key, value):
        k = key.encode()
        self.msg("I", bytes([len(k)]) + k + value)

    def format(self, text):
        self.msg("F", text.encode())

    def param(self, key, value):
        k = key.encode()
        v = self._value(key, value)
        self.msg("P", bytes([len(k)]) + k + v)

    def param_default(self, types, key, value):
        k = key.encode()
        v = self._value(key, value)
        self.msg("Q", bytes([types, len(k)]) + k + v)

    @staticmethod
    def _value(key, value):
        if key.startswith("float "):
            return struct.pack("<f", value)
        if key.startswith("double "):
            return struct.pack("<d", value)
        return struct.pack("<i", value)

    def subscribe(self, msg_id, multi, name):
        self.msg("A", struct.pack("<BH", multi, msg_id) + name.encode())

    def data(self, msg_id, payload):
        self.msg("D", struct.pack("<H", msg_id) + payload)

    def log(self, level, t_us, text):
        self.msg("L", struct.pack("<BQ", ord(level), t_us) + text.encode())

    def dropout(self, ms):
        self.msg("O", struct.pack("<H", ms))

    def sync(self):
        self.msg("S", bytes([0x2F, 0x73, 0x13, 0x20, 0x25, 0x0C, 0xBB, 0x12]))


VEC3 = "vec3:uint64_t timestamp;float x;float y;float z;uint8_t[4] _padding0;"
STATUS = "vehicle_status:uint64_t timestamp;uint8_t nav_state;uint8_t vehicle_type;uint8_t[6] _padding0;"
GPS = ("sensor_gps:uint64_t timestamp;uint64_t time_utc_usec;double latitude_deg;double longitude_deg;"
       "float altitude_msl_m;char[8] label;int16_t[3] noise;bool fix;uint8_t[1] _padding0;")
ATT = "attitude:uint64_t timestamp;vec3 rate;vec3[2] hist;float q0;"


def vec3(t, x):
    return struct.pack("<Qfff4x", t, x, x + 1, x + 2)


def gps(t, utc, lat, lon, alt, label, fix):
    return struct.pack("<QQddf8s3hB1x", t, utc, lat, lon, alt, label.encode(), 1, -2, 3, fix)


def ulog_case(case):
    s = 1000000
    u = ULog(1 * s)
    u.info("char[3] sys_name", b"PX4")
    for f in (VEC3, STATUS, GPS, ATT):
        u.format(f)
    u.param("float MPC_XY_VEL", 5.0)
    u.param("int32_t SYS_AUTOSTART", 4001)
    u.param("float NEARLY_ONE", 1.0)
    u.param("float TINY", 0.0)
    u.param_default(1, "float MPC_XY_VEL", 5.0)
    u.param_default(1, "int32_t SYS_AUTOSTART", 0)
    u.param_default(1, "float NEARLY_ONE", 1.0000001)
    u.param_default(1, "float TINY", 1e-13)
    u.param("double NEAR_DOUBLE", 1.0)
    u.param_default(1, "double NEAR_DOUBLE", 1.0000000000001)
    u.param_default(2, "float ONLY_AIRFRAME", 3.0)       # not a system-wide default: ignored
    u.subscribe(0, 0, "vehicle_status")
    u.subscribe(1, 0, "sensor_gps")
    u.subscribe(2, 1, "sensor_gps")
    u.subscribe(3, 0, "attitude")
    u.data(3, struct.pack("<Q", s // 2) + vec3(s // 2, 0.5) + vec3(1, 1.0) + vec3(2, 2.0) + struct.pack("<f", 0.25))
    for t, nav in ((2, 2), (3, 2), (4, 3), (5, 4)):
        u.data(0, struct.pack("<QBB6x", t * s, nav, 1))
        if t == 3:
            u.dropout(250)
            u.sync()
    u.data(1, gps(2 * s, 0, 47.1, 8.1, 400.0, "m8n", 1))                  # no fix yet
    u.data(1, gps(3 * s, 1700000000 * s + 3 * s, 47.2, 8.2, 401.0, "m8n", 1))
    u.data(1, gps(4 * s, 1800000000 * s, 47.3, 8.3, 402.0, "m8n", 1))   # later: no change
    u.data(2, gps(2 * s, 0, 10.0, 20.0, 30.0, "f9p", 0))
    u.data(2, gps(5 * s, 0, 11.0, 21.0, 31.0, "f9p", 1))
    for t in (2, 3, 4):
        u.data(3, struct.pack("<Q", t * s) + vec3(t * s, t) + vec3(t, t * 10) + vec3(t, t * 20) + struct.pack("<f", t / 10))
    u.log("6", int(2.5 * s), "Takeoff detected")
    u.log("4", int(3.5 * s), "Low battery")
    u.log("3", int(4.5 * s), "Sensor failure")
    u.param("float MPC_XY_VEL", 7.0)
    if case == "full":
        pass
    elif case == "cycle":
        # Two nested types naming each other: the topic that uses them is never read.
        u = ULog(1 * s)
        u.format("a_t:uint64_t timestamp;b_t inner;")
        u.format("b_t:uint64_t timestamp;a_t inner;")
        u.format(STATUS)
        u.format("loop:uint64_t timestamp;a_t x;")
        u.subscribe(0, 0, "loop")
        u.subscribe(1, 0, "vehicle_status")
        u.data(0, struct.pack("<QQ", 2 * s, 0))
        u.data(1, struct.pack("<QBB6x", 2 * s, 14, 2))
    elif case in ("onlycycle", "selfref", "onlyhuge"):
        # Nothing but unusable types: nothing at all can be read.
        u = ULog(1 * s)
        if case == "onlycycle":
            u.format("a_t:uint64_t timestamp;b_t inner;")
            u.format("b_t:uint64_t timestamp;a_t inner;")
            u.format("loop:uint64_t timestamp;a_t x;")
        elif case == "selfref":
            u.format("loop:uint64_t timestamp;loop inner;")
        else:
            u.format("loop:uint64_t timestamp;uint8_t[2147483648] blob;")
        u.subscribe(0, 0, "loop")
        u.data(0, struct.pack("<QQ", 2 * s, 0))
    elif case == "hugefield":
        u = ULog(1 * s)
        u.format("huge:uint64_t timestamp;uint8_t[70000] blob;")
        u.format("wide:uint64_t timestamp;uint8_t[999999999999] blob;")
        u.format(STATUS)
        u.subscribe(0, 0, "huge")
        u.subscribe(1, 0, "vehicle_status")
        u.data(0, struct.pack("<Q", 2 * s))
        u.data(1, struct.pack("<QBB6x", 2 * s, 99, 3))
    else:
        raise SystemExit("unknown ulog case " + case)
    return bytes(u.out)


def big_ulog(megabytes):
    s = 1000000
    u = ULog(0)
    for f in (VEC3, STATUS, GPS, ATT):
        u.format(f)
    u.subscribe(0, 0, "vehicle_status")
    u.subscribe(1, 0, "sensor_gps")
    u.subscribe(3, 0, "attitude")
    target = megabytes * 1024 * 1024
    t = 0
    while len(u.out) < target:
        for _ in range(1000):
            t += 4000
            u.data(3, struct.pack("<Q", t) + vec3(t, t * 1e-6) + vec3(t, 1.0) + vec3(t, 2.0) + struct.pack("<f", 0.5))
            u.data(1, gps(t, 1700000000 * s + t, 47.0 + t * 1e-12, 8.0, 400.0, "m8n", 1))
            u.data(0, struct.pack("<QBB6x", t, (t // s) % 5, 1))
    return bytes(u.out)


def main(argv):
    if len(argv) >= 4 and argv[1] == "dataflash":
        data = dataflash_case(argv[2])
        path = argv[3]
    elif len(argv) >= 4 and argv[1] == "ulog":
        data = ulog_case(argv[2])
        path = argv[3]
    elif len(argv) >= 4 and argv[1] == "big-dataflash":
        data = big_dataflash(int(argv[3]))
        path = argv[2]
    elif len(argv) >= 4 and argv[1] == "big-ulog":
        data = big_ulog(int(argv[3]))
        path = argv[2]
    else:
        raise SystemExit(__doc__)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv)
