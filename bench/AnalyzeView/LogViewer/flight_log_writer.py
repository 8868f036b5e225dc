#!/usr/bin/env python3
"""Writer of flight logs of real shape, for the log viewer's benchmarks.

Written from the public descriptions of the two containers (ArduPilot's DataFlash: a 0xA3 0x95
header, a message id and a payload laid out by an FMT record; PX4's ULog: a file header, then
definition and data messages framed by size and type) with nothing but `struct`. It shares no code
with the station's readers, nor with the test fixtures' writer.

A log of real shape has what a flight has: an IMU at 1 kHz, attitude, GPS, barometer and battery
at their own rates, flight-mode changes every few seconds, events, errors, status texts and (ULog)
logging dropouts.

    flight_log_writer.py dataflash OUT.bin --mb 200 [--mode-changes N | --mode-every SECONDS]
    flight_log_writer.py ulog OUT.ulg --mb 200 [--mode-changes N | --mode-every SECONDS]

Prints one JSON line: the flight's duration and first and last times, the record counts, the mode
changes and the events (records that the viewer lists as events).
"""
import argparse
import json
import math
import struct
import sys

TWO_PI = 2.0 * math.pi


# Smooth signals of the flight, the same for both containers.
def altitude(t):
    """Height above the take-off point in metres: a slow climb and descent with a sine on top."""
    return 40.0 + 25.0 * math.sin(TWO_PI * t / 600.0) + 3.0 * math.sin(TWO_PI * t / 37.0)


def voltage(t, duration):
    return 16.8 - 2.4 * t / max(duration, 1.0) + 0.04 * math.sin(TWO_PI * t / 11.0)


def gyro(t, axis):
    return 0.3 * math.sin(TWO_PI * (t * (1.7 + 0.6 * axis)) + axis)


def accel(t, axis):
    base = -9.81 if axis == 2 else 0.0
    return base + 0.8 * math.sin(TWO_PI * t * (3.1 + axis) + 0.5 * axis)


HOME_LAT = 47.397742
HOME_LON = 8.545594
HOME_ALT = 488.0


def position(t):
    """A racetrack of about 400 m by 200 m, flown once every five minutes."""
    phase = TWO_PI * t / 300.0
    return (HOME_LAT + 0.0018 * math.sin(phase), HOME_LON + 0.0027 * math.sin(2 * phase) / 2)


def mode_times(duration, mode_changes, mode_every):
    if mode_changes is not None:
        if mode_changes <= 0:
            return []
        step = duration / (mode_changes + 1)
        return [step * (i + 1) for i in range(mode_changes)]
    times = []
    t = 5.0
    k = 0
    while t < duration:
        times.append(t)
        # One every few seconds, not evenly.
        t += mode_every * (0.5 + ((k * 7919) % 100) / 100.0)
        k += 1
    return times


# ---------------------------------------------------------------- DataFlash

DF_SIZES = {"a": 64, "b": 1, "B": 1, "M": 1, "h": 2, "H": 2, "c": 2, "C": 2, "i": 4, "I": 4, "e": 4,
            "E": 4, "L": 4, "f": 4, "n": 4, "N": 16, "Z": 64, "d": 8, "q": 8, "Q": 8}
DF_PACK = {"b": "b", "B": "B", "M": "B", "h": "h", "H": "H", "c": "h", "C": "H", "i": "i",
           "I": "I", "e": "i", "E": "I", "L": "i", "f": "f", "d": "d", "q": "q", "Q": "Q",
           "n": "4s", "N": "16s", "Z": "64s"}

# Name, id, format letters, columns, and the column that names the instance ("" for none).
DF_TYPES = [
    ("PARM", 64, "QNff", "TimeUS,Name,Value,Default", ""),
    ("MSG", 65, "QZ", "TimeUS,Message", ""),
    ("MODE", 66, "QMBB", "TimeUS,Mode,ModeNum,Rsn", ""),
    ("EV", 67, "QB", "TimeUS,Id", ""),
    ("ERR", 68, "QBB", "TimeUS,Subsys,ECode", ""),
    ("IMU", 69, "QBffffffIIfBBHH", "TimeUS,I,GyrX,GyrY,GyrZ,AccX,AccY,AccZ,EG,EA,T,GH,AH,GHz,AHz", "I"),
    ("ATT", 70, "QccccCCCCB", "TimeUS,DesRoll,Roll,DesPitch,Pitch,DesYaw,Yaw,ErrRP,ErrYaw,AEKF", ""),
    ("GPS", 71, "QBBIHBcLLeffffB", "TimeUS,I,Status,GMS,GWk,NSats,HDop,Lat,Lng,Alt,Spd,GCrs,VZ,Yaw,U", "I"),
    ("BAT", 72, "QBfffffcfBBB", "TimeUS,Inst,Volt,VoltR,Curr,CurrTot,EnrgTot,Temp,Res,RemPct,H,SH", "Inst"),
    ("BARO", 73, "QBfffcfIffBB", "TimeUS,I,Alt,AltAMSL,Press,Temp,CRt,SMS,Offset,GndTemp,H,Hth", "I"),
    ("CTUN", 74, "Qffffffefhhf", "TimeUS,ThI,ABst,ThO,ThH,DAlt,Alt,BAlt,DSAlt,SAlt,TAlt,DCRt", ""),
    ("FMTU", 75, "QBNN", "TimeUS,FmtType,UnitIds,MultIds", ""),
]

COPTER_MODES = [0, 2, 5, 3, 6, 4, 16, 9, 1, 17]   # Stabilize, AltHold, Loiter, Auto, RTL, ...
EV_IDS = [10, 11, 15, 16, 17, 18, 28, 56]            # armed, disarmed, auto armed, land complete ...
ERR_CODES = [(16, 2), (16, 0), (11, 2), (11, 0), (6, 1), (6, 0), (5, 1), (5, 0)]


class DataFlashWriter:
    def __init__(self, out):
        self.out = out
        self.types = {}
        self.structs = {}
        self.fmt(128, "FMT", "BBnNZ", "Type,Length,Name,Format,Columns")
        for name, type_id, letters, columns, _ in DF_TYPES:
            self.fmt(type_id, name, letters, columns)
        self.written = 0

    def fmt(self, type_id, name, letters, columns):
        length = 3 + sum(DF_SIZES[c] for c in letters)
        self.types[name] = (type_id, letters)
        self.structs[name] = struct.Struct("<BBB" + "".join(DF_PACK[c] for c in letters))
        self.out.write(b"\xa3\x95\x80" + struct.pack("<BB4s16s64s", type_id, length, name.encode(),
                                                     letters.encode(), columns.encode()))

    def record(self, name, *values):
        type_id, _ = self.types[name]
        data = self.structs[name].pack(0xA3, 0x95, type_id, *values)
        self.out.write(data)
        self.written += len(data)


def df_text(value, size):
    return value.encode()[:size]


def write_dataflash(path, megabytes, mode_changes, mode_every):
    size = {name: 3 + sum(DF_SIZES[c] for c in letters) for name, _, letters, _, _ in DF_TYPES}
    # What one second of flight takes: the IMU at 1 kHz and the rest at their rates.
    per_second = 1000 * size["IMU"] + 50 * size["ATT"] + 25 * size["CTUN"] + 20 * size["BARO"] \
        + 10 * (size["GPS"] + size["BAT"])
    duration = megabytes * 1024 * 1024 / per_second
    modes = mode_times(duration, mode_changes, mode_every)
    boot = 30.0   # seconds since boot at the first record
    counts = {"IMU": 0, "ATT": 0, "GPS": 0, "BAT": 0, "BARO": 0, "CTUN": 0, "MODE": 0, "EV": 0, "ERR": 0, "MSG": 0}
    gps_week = 2310
    gps_ms0 = 345600000
    with open(path, "wb", buffering=16 * 1024 * 1024) as f:
        w = DataFlashWriter(f)
        rec = w.record
        # Units: the instance columns carry '#'.
        for name, type_id, letters, columns, instance in DF_TYPES:
            if instance:
                units = "".join("#" if c == instance else "-" for c in columns.split(","))
                rec("FMTU", int(boot * 1e6), type_id, df_text(units, 16), df_text("-" * len(letters), 16))
        rec("MSG", int(boot * 1e6), df_text("ArduCopter V4.5.7 (2a3b4c5d)", 64))
        rec("MSG", int(boot * 1e6), df_text("ChibiOS: 3d3e4f5a", 64))
        for i, (pname, value) in enumerate((("ANGLE_MAX", 4500.0), ("WPNAV_SPEED", 1000.0), ("BATT_CAPACITY", 5200.0),
                                            ("RTL_ALT", 1500.0), ("LOG_BITMASK", 176126.0), ("INS_GYRO_FILTER", 40.0))):
            rec("PARM", int(boot * 1e6), df_text(pname, 16), value, value if i % 2 else value * 0.5)
        sec = 0
        mode_index = 0
        mode_count = len(modes)
        next_mode = modes[0] if modes else float("inf")
        imu = w.structs["IMU"]
        imu_records = []
        while True:
            t0 = float(sec)
            if t0 >= duration:
                break
            # Sparse records of this second, in time order among the dense ones.
            for ms in range(0, 1000, 10):
                base = t0 + ms / 1000.0
                # Ten IMU records of a millisecond each.
                chunk = bytearray()
                for k in range(10):
                    t = base + k / 1000.0
                    us = int((boot + t) * 1e6)
                    chunk += imu.pack(0xA3, 0x95, 69, us, 0, gyro(t, 0), gyro(t, 1), gyro(t, 2),
                                      accel(t, 0), accel(t, 1), accel(t, 2), 0, 0, 45.0, 1, 1, 1000, 1000)
                f.write(chunk)
                counts["IMU"] += 10
                t = base
                us = int((boot + t) * 1e6)
                if ms % 20 == 0:
                    roll = 12.0 * math.sin(TWO_PI * t / 8.0)
                    pitch = 7.0 * math.sin(TWO_PI * t / 13.0)
                    yaw = (t * 3.0) % 360.0
                    rec("ATT", us, int(round(roll * 100)), int(round(roll * 100)), int(round(pitch * 100)),
                        int(round(pitch * 100)), int(round(yaw * 100)), int(round(yaw * 100)), 2, 3, 0)
                    counts["ATT"] += 1
                if ms % 40 == 0:
                    alt = altitude(t)
                    rec("CTUN", us, 0.4, 0.0, 0.42, 0.41, alt, alt, int(round((alt + 0.2) * 100)), 0.0, 0, 0, 0.0)
                    counts["CTUN"] += 1
                if ms % 50 == 0:
                    alt = altitude(t)
                    rec("BARO", us, 0, alt + 0.3, HOME_ALT + alt + 0.3, 101325.0 - 12.0 * alt, 2150, 0.1,
                        int(t * 1000), 0.0, 21.0, 1, 1)
                    counts["BARO"] += 1
                if ms % 100 == 0:
                    lat, lon = position(t)
                    gms = gps_ms0 + int(round(t * 1000))
                    rec("GPS", us, 0, 3 if t > 2 else 1, gms % 604800000, gps_week + gms // 604800000, 17, 70,
                        int(round(lat * 1e7)), int(round(lon * 1e7)), int(round((HOME_ALT + altitude(t)) * 100)),
                        5.2, 87.0, -0.1, 0.0, 1)
                    v = voltage(t, duration)
                    rec("BAT", us, 0, v, v + 0.3, 18.0, t * 5.0, t * 0.08, 2800, 0.012, 80, 0, 0)
                    counts["GPS"] += 1
                    counts["BAT"] += 1
                while next_mode <= base + 0.01:
                    number = COPTER_MODES[mode_index % len(COPTER_MODES)]
                    rec("MODE", int((boot + next_mode) * 1e6), number, number, 1 + mode_index % 3)
                    counts["MODE"] += 1
                    mode_index += 1
                    next_mode = modes[mode_index] if mode_index < mode_count else float("inf")
            if sec % 30 == 7:
                rec("EV", int((boot + t0 + 0.5) * 1e6), EV_IDS[(sec // 30) % len(EV_IDS)])
                counts["EV"] += 1
            if sec % 60 == 41:
                subsys, code = ERR_CODES[(sec // 60) % len(ERR_CODES)]
                rec("ERR", int((boot + t0 + 0.25) * 1e6), subsys, code)
                counts["ERR"] += 1
            if sec % 10 == 3:
                rec("MSG", int((boot + t0 + 0.75) * 1e6), df_text("EKF3 IMU0 is using GPS %d" % sec, 64))
                counts["MSG"] += 1
            sec += 1
    return {"format": "dataflash", "duration_s": duration, "records": counts, "mode_changes": counts["MODE"],
            "events": counts["MODE"] + counts["EV"] + counts["ERR"], "first_time_s": boot,
            "last_time_s": boot + duration}


# ---------------------------------------------------------------- ULog

class ULogWriter:
    def __init__(self, out, start_us):
        self.out = out
        out.write(b"ULog\x01\x12\x35" + struct.pack("<BQ", 1, start_us))
        self.msg(b"B", bytes(40))

    def msg(self, kind, payload):
        self.out.write(struct.pack("<H", len(payload)) + kind + payload)

    def info(self, key, value):
        k = key.encode()
        self.msg(b"I", bytes([len(k)]) + k + value)

    def param(self, key, value):
        k = key.encode()
        v = struct.pack("<f", value) if key.startswith("float ") else struct.pack("<i", value)
        self.msg(b"P", bytes([len(k)]) + k + v)

    def param_default(self, key, value):
        k = key.encode()
        v = struct.pack("<f", value) if key.startswith("float ") else struct.pack("<i", value)
        self.msg(b"Q", bytes([1, len(k)]) + k + v)

    def subscribe(self, msg_id, multi, name):
        self.msg(b"A", struct.pack("<BH", multi, msg_id) + name.encode())

    def logged(self, level, t_us, text):
        self.msg(b"L", struct.pack("<BQ", ord(level), t_us) + text.encode())


U_FORMATS = [
    "sensor_combined:uint64_t timestamp;float[3] gyro_rad;uint32_t gyro_integral_dt;"
    "int32_t accelerometer_timestamp_relative;float[3] accelerometer_m_s2;uint32_t accelerometer_integral_dt;"
    "uint8_t accelerometer_clipping;uint8_t gyro_clipping;uint8_t accel_calibration_count;uint8_t gyro_calibration_count;",
    "vehicle_attitude:uint64_t timestamp;uint64_t timestamp_sample;float[4] q;float[4] delta_q_reset;"
    "uint8_t quat_reset_counter;uint8_t[7] _padding0;",
    "vehicle_global_position:uint64_t timestamp;uint64_t timestamp_sample;double lat;double lon;float alt;"
    "float alt_ellipsoid;float delta_alt;float eph;float epv;float terrain_alt;uint8_t lat_lon_reset_counter;"
    "uint8_t alt_reset_counter;bool terrain_alt_valid;bool dead_reckoning;uint8_t[4] _padding0;",
    "sensor_gps:uint64_t timestamp;uint64_t timestamp_sample;uint64_t time_utc_usec;double latitude_deg;"
    "double longitude_deg;double altitude_msl_m;double altitude_ellipsoid_m;uint32_t device_id;float eph;float epv;"
    "float vel_m_s;float cog_rad;uint8_t fix_type;uint8_t satellites_used;uint8_t[6] _padding0;",
    "battery_status:uint64_t timestamp;float voltage_v;float current_a;float discharged_mah;float remaining;"
    "float temperature;uint8_t cell_count;bool connected;uint8_t id;uint8_t warning;",
    "vehicle_status:uint64_t timestamp;uint64_t armed_time;uint64_t takeoff_time;uint8_t arming_state;"
    "uint8_t nav_state;uint8_t nav_state_user_intention;uint8_t vehicle_type;bool failsafe;uint8_t[3] _padding0;",
]
NAV_STATES = [2, 1, 3, 4, 5, 17, 18, 0, 14, 15]   # Position, Altitude, Mission, Hold, Return, ...


def write_ulog(path, megabytes, mode_changes, mode_every):
    # Data message sizes: 3 bytes of header, the message id and the payload.
    per_second = 1000 * 53 + 100 * 61 + 20 * 69 + 10 * (89 + 37)
    duration = megabytes * 1024 * 1024 / per_second
    modes = mode_times(duration, mode_changes, mode_every)
    # Enough status messages to carry every change (PX4 publishes on change and at 2 Hz).
    status_rate = 2
    if modes and len(modes) / duration > 0.5:
        status_rate = int(math.ceil(2 * len(modes) / duration))
    boot = 20.0
    start_us = int(boot * 1e6)
    utc0 = 1718000000 * 1000000
    counts = {"sensor_combined": 0, "vehicle_attitude": 0, "vehicle_global_position": 0, "sensor_gps": 0,
              "battery_status": 0, "vehicle_status": 0, "logged": 0, "warnings": 0, "dropouts": 0}
    with open(path, "wb", buffering=16 * 1024 * 1024) as f:
        u = ULogWriter(f, start_us)
        u.info("char[3] sys_name", b"PX4")
        u.info("char[4] ver_hw", b"FMU6")
        for fmt in U_FORMATS:
            u.msg(b"F", fmt.encode())
        u.param("float MPC_XY_VEL_MAX", 12.0)
        u.param_default("float MPC_XY_VEL_MAX", 12.0)
        u.param("int32_t SYS_AUTOSTART", 4001)
        u.param_default("int32_t SYS_AUTOSTART", 0)
        u.param("float BAT1_V_CHARGED", 4.2)
        u.param_default("float BAT1_V_CHARGED", 4.05)
        for i, name in enumerate(("sensor_combined", "vehicle_attitude", "vehicle_global_position", "sensor_gps",
                                  "battery_status", "vehicle_status")):
            u.subscribe(i, 0, name)
        sc = struct.Struct("<HcH" + "Q3fIi3fI4B")
        att = struct.Struct("<HcH" + "QQ4f4fB7x")
        gpos = struct.Struct("<HcH" + "QQddffffffBB??4x")
        gps = struct.Struct("<HcH" + "QQQddddIffffBB6x")
        bat = struct.Struct("<HcH" + "Qfffff B?BB".replace(" ", ""))
        status = struct.Struct("<HcH" + "QQQBBBB?3x")
        sc_len, att_len, gpos_len = sc.size - 3, att.size - 3, gpos.size - 3
        gps_len, bat_len, status_len = gps.size - 3, bat.size - 3, status.size - 3
        mode_index = 0
        mode_count = len(modes)
        nav = NAV_STATES[0]
        status_every_ms = max(1, int(1000 / status_rate))
        sec = 0
        while sec < duration:
            t0 = float(sec)
            for ms in range(0, 1000, 10):
                base = t0 + ms / 1000.0
                chunk = bytearray()
                for k in range(10):
                    t = base + k / 1000.0
                    us = start_us + int(round(t * 1e6))
                    chunk += sc.pack(sc_len, b"D", 0, us, gyro(t, 0), gyro(t, 1), gyro(t, 2), 1000, 0,
                                     accel(t, 0), accel(t, 1), accel(t, 2), 1000, 0, 0, 1, 1)
                f.write(chunk)
                counts["sensor_combined"] += 10
                t = base
                us = start_us + int(round(t * 1e6))
                half = TWO_PI * t / 16.0
                f.write(att.pack(att_len, b"D", 1, us, us, math.cos(half), 0.0, 0.0, math.sin(half), 0, 0, 0, 0, 0))
                counts["vehicle_attitude"] += 1
                if ms % 50 == 0:
                    lat, lon = position(t)
                    alt = HOME_ALT + altitude(t)
                    f.write(gpos.pack(gpos_len, b"D", 2, us, us, lat, lon, alt, alt + 47.0, 0.0, 0.4, 0.6, 0.0,
                                      0, 0, False, False))
                    counts["vehicle_global_position"] += 1
                if ms % 100 == 0:
                    lat, lon = position(t)
                    alt = HOME_ALT + altitude(t) + 0.4
                    f.write(gps.pack(gps_len, b"D", 3, us, us, utc0 + us, lat, lon, alt, alt + 47.0, 1234, 0.5, 0.8,
                                     5.0, 1.2, 3, 17))
                    counts["sensor_gps"] += 1
                    v = voltage(t, duration) * 0.75
                    f.write(bat.pack(bat_len, b"D", 4, us, v, 18.0, t * 5.0, 1.0 - t / (duration * 1.2), 28.0, 4, True, 0, 0))
                    counts["battery_status"] += 1
                while mode_index < mode_count and modes[mode_index] <= base + 0.01:
                    mode_index += 1
                    nav = NAV_STATES[mode_index % len(NAV_STATES)]
                    f.write(status.pack(status_len, b"D", 5, us, 0, 0, 2, nav, nav, 2, False))
                    counts["vehicle_status"] += 1
                if (sec * 1000 + ms) % status_every_ms == 0:
                    f.write(status.pack(status_len, b"D", 5, us, 0, 0, 2, nav, nav, 2, False))
                    counts["vehicle_status"] += 1
            if sec % 20 == 9:
                u.logged("6", start_us + int((t0 + 0.5) * 1e6), "Takeoff detected %d" % sec)
                counts["logged"] += 1
            if sec % 45 == 30:
                u.logged("4", start_us + int((t0 + 0.25) * 1e6), "Low battery %d" % sec)
                counts["logged"] += 1
                counts["warnings"] += 1
            if sec % 300 == 150:
                u.msg(b"O", struct.pack("<H", 120))
                counts["dropouts"] += 1
            sec += 1
    return {"format": "ulog", "duration_s": duration, "records": counts, "mode_changes": mode_index,
            "events": counts["warnings"], "first_time_s": boot, "last_time_s": boot + duration}


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("format", choices=("dataflash", "ulog"))
    parser.add_argument("out")
    parser.add_argument("--mb", type=float, default=200.0, help="size of the log in MiB")
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--mode-changes", type=int, help="this many flight-mode changes, evenly spread")
    group.add_argument("--mode-every", type=float, default=3.0, help="a mode change about every this many seconds")
    args = parser.parse_args(argv[1:])
    write = write_dataflash if args.format == "dataflash" else write_ulog
    summary = write(args.out, args.mb, args.mode_changes, args.mode_every)
    print(json.dumps(summary))


if __name__ == "__main__":
    main(sys.argv)
