#!/usr/bin/env python3
"""One ArduPilot copter's telemetry at a given rate, one MAVLink 2 frame a datagram, written from
the public frame format and the message definitions (not the station's codec): the benchmark's
independent sender.

    telemetry_sender.py <station UDP port> <messages per second> <seconds> [--heartbeat-1hz] [--only NAME]
                        [--mix benchmark]

The mix keeps ArduPilot's usual stream rates relative to each other (its default SRn_ rates for a
telemetry link), scaled to the total asked for; HEARTBEAT scales with them unless --heartbeat-1hz
holds it at once a second; --only NAME streams that message alone (with a heartbeat once a
second), to tell what each kind costs the receiver; --mix benchmark streams the station benchmark's own
mix instead (heartbeat once a second). Prints "sent <n>" at the end. Sends to 127.0.0.1 only.
"""

import math
import socket
import struct
import sys
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

DEFINITIONS = Path(__file__).resolve().parents[2] / "third_party" / "mavlink" / "message_definitions"

TYPES = {
    "uint8_t": ("B", 1), "int8_t": ("b", 1), "char": ("c", 1), "uint8_t_mavlink_version": ("B", 1),
    "uint16_t": ("H", 2), "int16_t": ("h", 2), "uint32_t": ("I", 4), "int32_t": ("i", 4),
    "float": ("f", 4), "uint64_t": ("Q", 8), "int64_t": ("q", 8), "double": ("d", 8),
}


def x25(data, crc=0xFFFF):
    for byte in data:
        tmp = byte ^ (crc & 0xFF)
        tmp = (tmp ^ (tmp << 4)) & 0xFF
        crc = ((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4)) & 0xFFFF
    return crc


class Message:
    """A message's wire layout and CRC_EXTRA, from its XML definition."""

    def __init__(self, element):
        self.id = int(element.get("id"))
        self.name = element.get("name")
        base, extensions, in_extensions = [], [], False
        for child in element:
            if child.tag == "extensions":
                in_extensions = True
            elif child.tag == "field":
                kind = child.get("type")
                count = 1
                if "[" in kind:
                    kind, count = kind.split("[")
                    count = int(count.rstrip("]"))
                (extensions if in_extensions else base).append((child.get("name"), kind, count))
        # The wire order: base fields by element size, largest first (stable), then extensions.
        ordered = sorted(base, key=lambda f: -TYPES[f[1]][1])
        extra = (self.name + " ").encode()
        for name, kind, count in ordered:
            extra += (("uint8_t" if kind == "uint8_t_mavlink_version" else kind) + " " + name + " ").encode()
            if count > 1:
                extra += bytes([count])
        crc = x25(extra)
        self.crc_extra = (crc & 0xFF) ^ (crc >> 8)
        self.fields = ordered + extensions

    def payload(self, values):
        out = b""
        for name, kind, count in self.fields:
            code, size = TYPES[kind]
            value = values.get(name, 0)
            if count > 1:
                if kind == "char":
                    out += str(value or "").encode()[:count].ljust(count, b"\0")
                else:
                    items = list(value) if value else []
                    items += [0] * (count - len(items))
                    out += struct.pack("<%d%s" % (count, code), *items[:count])
            elif kind == "char":
                out += bytes([value or 0])
            else:
                out += struct.pack("<" + code, value)
        return out.rstrip(b"\0") or b"\0"  # MAVLink 2 drops the payload's trailing zeros


def load(names):
    found = {}
    for file in ("minimal.xml", "standard.xml", "common.xml", "ardupilotmega.xml"):
        for element in ElementTree.parse(DEFINITIONS / file).getroot().iter("message"):
            if element.get("name") in names:
                found[element.get("name")] = Message(element)
    return found


# ArduPilot's default telemetry streams (messages a second on a telemetry link) for a copter.
RATES = {
    "HEARTBEAT": 1, "SYS_STATUS": 2, "POWER_STATUS": 2, "MEMINFO": 2, "MISSION_CURRENT": 2, "GPS_RAW_INT": 2,
    "NAV_CONTROLLER_OUTPUT": 2, "RAW_IMU": 2, "SCALED_PRESSURE": 2, "RC_CHANNELS": 2, "SERVO_OUTPUT_RAW": 2,
    "GLOBAL_POSITION_INT": 3, "LOCAL_POSITION_NED": 3, "ATTITUDE": 10, "VFR_HUD": 4, "AHRS2": 1, "BATTERY_STATUS": 1,
    "VIBRATION": 1, "EKF_STATUS_REPORT": 1, "SYSTEM_TIME": 1, "EXTENDED_SYS_STATE": 1,
}


# The station benchmark's own mix (bench_ProgramReceive's shares per 100 messages), to tell the
# mix from the sender: --mix benchmark.
BENCHMARK_SHARES = {
    "ATTITUDE": 28, "GLOBAL_POSITION_INT": 10, "LOCAL_POSITION_NED": 10, "VFR_HUD": 10, "RAW_IMU": 10, "SERVO_OUTPUT_RAW": 5,
    "RC_CHANNELS": 5, "GPS_RAW_INT": 5, "NAV_CONTROLLER_OUTPUT": 5, "SYS_STATUS": 2, "BATTERY_STATUS": 2, "VIBRATION": 2,
    "EXTENDED_SYS_STATE": 2, "SCALED_PRESSURE": 2, "SYSTEM_TIME": 1, "MISSION_CURRENT": 1,
}


def values_at(name, t):
    """The copter circling 60 m around its home at 30 m, its attitude swaying, its battery draining."""
    boot = int(t * 1000) + 1000
    phase = t * 5.0 / 60.0
    heading = (phase + math.pi / 2) % (2 * math.pi)
    lat = int((47.397742 + 60.0 * math.cos(phase) / 111320.0) * 1e7)
    lon = int((8.545594 + 60.0 * math.sin(phase) / (111320.0 * math.cos(math.radians(47.4)))) * 1e7)
    roll, pitch = 0.12 + 0.03 * math.sin(t * 3.1), -0.04 + 0.02 * math.cos(t * 2.3)
    yaw = heading - 2 * math.pi if heading > math.pi else heading
    vx, vy = int(-500 * math.sin(phase)), int(500 * math.cos(phase))
    volts = 16.4 - t * 0.002
    sensors = 0x1020FC2F
    table = {
        "HEARTBEAT": lambda: dict(type=2, autopilot=3, base_mode=0x81 | 0x80 | 0x10 | 0x08 | 0x01, custom_mode=5, system_status=4, mavlink_version=3),
        "SYS_STATUS": lambda: dict(onboard_control_sensors_present=sensors, onboard_control_sensors_enabled=sensors,
                           onboard_control_sensors_health=sensors, load=250, voltage_battery=int(volts * 1000), current_battery=1200,
                           battery_remaining=80),
        "POWER_STATUS": lambda: dict(Vcc=5000, Vservo=5100, flags=3),
        "MEMINFO": lambda: dict(brkval=0, freemem=65535, freemem32=200000),
        "MISSION_CURRENT": lambda: dict(seq=0, total=0, mission_state=1),
        "GPS_RAW_INT": lambda: dict(time_usec=boot * 1000, fix_type=3, lat=lat, lon=lon, alt=518000, eph=80, epv=120, vel=500,
                            cog=int(math.degrees(heading) * 100), satellites_visible=12),
        "NAV_CONTROLLER_OUTPUT": lambda: dict(nav_roll=math.degrees(roll), nav_pitch=math.degrees(pitch), nav_bearing=int(math.degrees(heading)),
                                      target_bearing=int(math.degrees(heading)), wp_dist=0),
        "RAW_IMU": lambda: dict(time_usec=boot * 1000, xacc=12 + boot % 7, yacc=-8, zacc=-1003, xgyro=3, ygyro=-2, zgyro=1, xmag=200, ymag=-100, zmag=400),
        "SCALED_PRESSURE": lambda: dict(time_boot_ms=boot, press_abs=955.0 + 0.01 * math.sin(t), temperature=3500),
        "RC_CHANNELS": lambda: dict(time_boot_ms=boot, chancount=8, **{"chan%d_raw" % i: 1500 for i in range(1, 9)}, rssi=200),
        "SERVO_OUTPUT_RAW": lambda: dict(time_usec=boot * 1000 & 0xFFFFFFFF, **{"servo%d_raw" % i: 1500 + (boot + i) % 40 for i in range(1, 5)}),
        "GLOBAL_POSITION_INT": lambda: dict(time_boot_ms=boot, lat=lat, lon=lon, alt=518000, relative_alt=30000, vx=vx, vy=vy, vz=0,
                                    hdg=int(math.degrees(heading) * 100)),
        "LOCAL_POSITION_NED": lambda: dict(time_boot_ms=boot, x=60.0 * math.cos(phase), y=60.0 * math.sin(phase), z=-30.0, vx=vx / 100.0, vy=vy / 100.0),
        "ATTITUDE": lambda: dict(time_boot_ms=boot, roll=roll, pitch=pitch, yaw=yaw, rollspeed=0.01, pitchspeed=-0.02, yawspeed=0.083),
        "VFR_HUD": lambda: dict(airspeed=5.2, groundspeed=5.0, heading=int(math.degrees(heading)), throttle=45, alt=518.0, climb=0.1 * math.sin(t)),
        "AHRS2": lambda: dict(roll=roll, pitch=pitch, yaw=yaw, altitude=518.0, lat=lat, lng=lon),
        "BATTERY_STATUS": lambda: dict(current_consumed=int(t * 0.3), energy_consumed=-1, temperature=32767,
                               voltages=[4100] * 4 + [65535] * 6, current_battery=1200, id=0, battery_function=1, type=1, battery_remaining=80),
        "VIBRATION": lambda: dict(time_usec=boot * 1000, vibration_x=3 + math.sin(t), vibration_y=3.5, vibration_z=4.2),
        "EKF_STATUS_REPORT": lambda: dict(velocity_variance=0.1, pos_horiz_variance=0.1, pos_vert_variance=0.1, compass_variance=0.05,
                                  terrain_alt_variance=0.0, flags=0x3FF),
        "SYSTEM_TIME": lambda: dict(time_unix_usec=int(time.time() * 1e6), time_boot_ms=boot),
        "EXTENDED_SYS_STATE": lambda: dict(vtol_state=0, landed_state=2),
    }
    return table[name]()


def main():
    port, rate, seconds = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
    only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else None
    heartbeat_1hz = ("--heartbeat-1hz" in sys.argv) or (only not in (None, "HEARTBEAT"))
    messages = load(set(RATES))
    if "--mix" in sys.argv and sys.argv[sys.argv.index("--mix") + 1] == "benchmark":
        heartbeat_1hz = True
        streamed = dict(BENCHMARK_SHARES)
    else:
        streamed = {name: r for name, r in RATES.items() if not (heartbeat_1hz and name == "HEARTBEAT") and (only is None or name == only)}
    scale = rate / sum(streamed.values())
    # Each stream keeps its own due time; the next frame is the earliest due (smooth interleave).
    due = {name: 0.0 for name in streamed}
    period = {name: 1.0 / (r * scale) for name, r in streamed.items()}
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    target = ("127.0.0.1", port)
    seq, sent, begin, next_heartbeat = 0, 0, time.monotonic(), 0.0

    def send(name, t):
        nonlocal seq, sent
        message = messages[name]
        payload = message.payload(values_at(name, t))
        header = struct.pack("<BBBBBBBHB", 0xFD, len(payload), 0, 0, seq, 1, 1, message.id & 0xFFFF, message.id >> 16)
        crc = x25(bytes([message.crc_extra]), x25(header[1:] + payload))
        sock.sendto(header + payload + struct.pack("<H", crc), target)
        seq = (seq + 1) & 0xFF
        sent += 1

    while True:
        name = min(due, key=due.get)
        t = due[name]
        if t >= seconds:
            break
        due[name] += period[name]
        if heartbeat_1hz and t >= next_heartbeat:
            next_heartbeat += 1.0
            send("HEARTBEAT", t)
        wait = begin + t - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        send(name, t)
    print("sent %d" % sent, flush=True)


if __name__ == "__main__":
    main()
