#!/usr/bin/env python3
"""Writes the built-in firmware data files of DroviStation:

- src/FirmwarePlugin/APM/ParameterMetaData/APMParameterFactMetaData.<Vehicle>.<major>.<minor>.json
- src/FirmwarePlugin/PX4/PX4ParameterFactMetaData.json
- the offline-editing parameter files of each autopilot kind.

Run it after changing the tables beside it; the written files are committed. With --check
nothing is written: it lists the committed files that differ from what the tables give and
exits with status 1 if there are any.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from apm_common import common_parameters  # noqa: E402
import apm_vehicles  # noqa: E402
from px4_params import PARAMETERS as PX4_PARAMETERS  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
APM_DIR = os.path.join(ROOT, "src", "FirmwarePlugin", "APM")
PX4_DIR = os.path.join(ROOT, "src", "FirmwarePlugin", "PX4")

VERSIONS = {
    "Copter": [(4, 0), (4, 1), (4, 2), (4, 3), (4, 4), (4, 5), (4, 6), (4, 7), (4, 8)],
    "Plane": [(4, 0), (4, 1), (4, 2), (4, 3), (4, 4), (4, 5), (4, 6), (4, 7), (4, 8)],
    "Rover": [(4, 0), (4, 1), (4, 2), (4, 4), (4, 5), (4, 6), (4, 7), (4, 8)],
    "Sub": [(4, 0), (4, 1), (4, 5), (4, 7), (4, 8)],
}

BATT_FS_ACTIONS = {
    "Copter": [(0, "None"), (1, "Land"), (2, "RTL"), (3, "SmartRTL or RTL"), (4, "SmartRTL or Land"),
               (5, "Terminate"), (6, "Auto DO_LAND_START or RTL"), (7, "Brake or Land")],
    "Plane": [(0, "None"), (1, "RTL"), (2, "Land"), (3, "Terminate"), (4, "QLand"), (6, "Loiter to QLand")],
    "Rover": [(0, "Nothing"), (1, "RTL"), (2, "Hold"), (3, "SmartRTL"), (4, "SmartRTL or Hold"), (5, "Terminate")],
    "Sub": [(0, "Disabled"), (1, "Warn only"), (2, "Disarm"), (3, "Enter surface mode")],
}

VEHICLE_PARAMETERS = {
    "Copter": apm_vehicles.copter,
    "Plane": apm_vehicles.plane,
    "Rover": apm_vehicles.rover,
    "Sub": apm_vehicles.sub,
}

# The library prefixes grouped under their own key (as "BATT_"); everything else is filed under
# the vehicle's name.
def group_key(name, vehicle, library_names):
    if name not in library_names:
        return vehicle
    return name.split("_", 1)[0] + "_"


def apm_metadata(vehicle, version):
    library = common_parameters(vehicle, BATT_FS_ACTIONS[vehicle], version >= (4, 7))
    library_names = {name for name, _ in library}
    document = {"json": {"version": 0}}
    for name, entry in library + VEHICLE_PARAMETERS[vehicle](version):
        document.setdefault(group_key(name, vehicle, library_names), {})[name] = entry
    return document


CHECK_ONLY = False
STALE_FILES = []


def write_text(path, text):
    """Writes a generated file, or in check mode notes it when the committed copy differs."""
    if CHECK_ONLY:
        try:
            with open(path, encoding="utf-8") as existing:
                if existing.read() == text:
                    return
        except OSError:
            pass
        STALE_FILES.append(os.path.relpath(path, ROOT))
        return
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def write_json(path, document):
    write_text(path, json.dumps(document, indent=1, ensure_ascii=False, sort_keys=False) + "\n")


# ---- offline-editing parameter files ----

MAV_PARAM_TYPE_INT8 = 2
MAV_PARAM_TYPE_INT16 = 4
MAV_PARAM_TYPE_INT32 = 6
MAV_PARAM_TYPE_REAL32 = 9

APM_DEFAULTS = {
    "Copter": {"FRAME_CLASS": 1, "FRAME_TYPE": 1, "WP_SPD": 10, "WP_SPD_UP": 2.5, "WP_SPD_DN": 1.5, "WP_ACC": 2.5,
               "WP_RADIUS_M": 2, "RTL_ALT_M": 15, "RTL_SPEED_MS": 0, "RTL_ALT_FINAL_M": 0, "LAND_SPD_MS": 0.5,
               "PILOT_TKO_ALT_M": 0, "PILOT_SPD_UP": 2.5, "LOIT_SPEED_MS": 12.5, "ATC_ANGLE_MAX": 30,
               "CIRCLE_RADIUS_M": 10, "PSC_NE_VEL_P": 2, "PSC_NE_POS_P": 1, "DISARM_DELAY": 10,
               "ATC_RATE_Y_MAX": 0, "ATC_RAT_RLL_P": 0.135, "ATC_RAT_RLL_I": 0.135, "ATC_RAT_RLL_D": 0.0036,
               "ATC_RAT_PIT_P": 0.135, "ATC_RAT_YAW_P": 0.18, "MOT_SPIN_ARM": 0.1, "MOT_SPIN_MIN": 0.15,
               "MOT_THST_HOVER": 0.35, "FS_THR_VALUE": 975, "RTL_LOIT_TIME": 5000, "FLTMODE_CH": 5,
               "FLTMODE1": 0, "FLTMODE2": 2, "FLTMODE3": 5, "FLTMODE4": 6, "FLTMODE5": 9, "FLTMODE6": 3},
    "Plane": {"AIRSPEED_MIN": 9, "AIRSPEED_MAX": 22, "RTL_ALTITUDE": 100, "LAND_DISARMDELAY": 20, "THR_MAX": 100,
              "THR_MIN": 0, "TRIM_THROTTLE": 45, "LIM_ROLL_CD": 4500, "LIM_PITCH_MAX": 2000, "LIM_PITCH_MIN": -2500,
              "WP_RADIUS": 90, "WP_LOITER_RAD": 60, "THR_FAILSAFE": 1, "ARSPD_USE": 0, "Q_RTL_ALT": 15,
              "Q_PILOT_TKO_ALT_M": 1, "Q_WP_SPD": 5, "Q_A_ANGLE_MAX": 30, "Q_LOIT_SPEED_MS": 5, "FLTMODE_CH": 8,
              "FLTMODE1": 10, "FLTMODE2": 11, "FLTMODE3": 12, "FLTMODE4": 5, "FLTMODE5": 2, "FLTMODE6": 0},
    "Rover": {"FRAME_CLASS": 1, "CRUISE_SPEED": 2, "CRUISE_THROTTLE": 50, "WP_SPEED": 2, "WP_RADIUS": 2,
              "FS_ACTION": 2, "FS_THR_ENABLE": 1, "MODE_CH": 8,
              "MODE1": 0, "MODE2": 1, "MODE3": 3, "MODE4": 4, "MODE5": 10, "MODE6": 11},
    "Sub": {"FRAME_CONFIG": 1, "JS_GAIN_DEFAULT": 0.5, "JS_GAIN_MAX": 1.0, "JS_GAIN_MIN": 0.25, "JS_LIGHTS_STEPS": 8,
            "SURFACE_DEPTH": -10, "FS_LEAK_ENABLE": 1, "WP_SPD": 2, "ATC_ACC_R_MAX": 1100, "CIRCLE_RADIUS_M": 10,
            "FS_EKF_ACTION": 1, "FS_EKF_THRESH": 0.8, "FS_PILOT_INPUT": 1, "FS_PILOT_TIMEOUT": 3.0,
            "FS_PRESS_MAX": 105000, "FS_TEMP_MAX": 62},
}

LIBRARY_DEFAULTS = {"SYSID_THISMAV": 1, "SYSID_MYGCS": 255, "SERIAL0_BAUD": 115, "SERIAL1_BAUD": 57,
                    "SERIAL1_PROTOCOL": 2, "LOG_BITMASK": 176126, "LOG_BACKEND_TYPE": 1, "LOG_MAX_FILES": 500,
                    "LOG_FILE_MB_FREE": 500, "ARMING_REQUIRE": 1,
                    "ARMING_ACCTHRESH": 0.75, "BATT_MONITOR": 4, "BATT_CAPACITY": 3300, "BATT_LOW_VOLT": 10.5,
                    "BATT_CRT_VOLT": 0, "BATT_VOLT_PIN": 13, "BATT_VOLT_MULT": 10.1, "BATT_AMP_PERVLT": 17,
                    "COMPASS_USE": 1, "COMPASS_AUTODEC": 1, "GPS_TYPE": 1, "GPS_AUTO_SWITCH": 1, "EK3_ENABLE": 1,
                    "EK3_FLOW_MAX": 2.5, "AHRS_EKF_TYPE": 3, "FENCE_TYPE": 7, "FENCE_ALT_MAX": 100,
                    "FENCE_RADIUS": 300, "FENCE_MARGIN": 2, "SR0_EXTRA1": 4, "SR0_POSITION": 2,
                    "BRD_SAFETY_DEFLT": 1, "INS_GYRO_FILTER": 20, "ARMING_CHECK": 1, "ARMING_SKIPCHK": 0,
                    "MNT1_DEFLT_MODE": 3, "MNT2_DEFLT_MODE": 3}


# Whole-number settings without units or enumerations whose type the rules below cannot tell.
MAV_TYPE_OF = {"LOG_MAX_FILES": MAV_PARAM_TYPE_INT16, "LOG_FILE_MB_FREE": MAV_PARAM_TYPE_INT16}


def mav_type_for(entry, value):
    """The MAVLink parameter type ArduPilot uses for a value of this kind."""
    if "Bitmask" in entry:
        return MAV_PARAM_TYPE_INT32
    if "Values" in entry and not all(float(k).is_integer() for k in entry["Values"]):
        return MAV_PARAM_TYPE_REAL32
    if not float(entry.get("Increment", "1")).is_integer():
        return MAV_PARAM_TYPE_REAL32
    if "Values" in entry:
        keys = [int(float(k)) for k in entry["Values"]]
        return MAV_PARAM_TYPE_INT8 if all(-128 <= k <= 127 for k in keys) else MAV_PARAM_TYPE_INT16
    if entry.get("Units") == "PWM":
        return MAV_PARAM_TYPE_INT16
    if entry.get("Units") in ("s", "ms", "mA.h", "cm", "cdeg") and float(value).is_integer():
        return MAV_PARAM_TYPE_INT32 if entry.get("Units") in ("ms", "mA.h", "cm") else MAV_PARAM_TYPE_INT16
    return MAV_PARAM_TYPE_REAL32


def default_value(name, entry, vehicle):
    if name in APM_DEFAULTS[vehicle]:
        return APM_DEFAULTS[vehicle][name]
    if name in LIBRARY_DEFAULTS:
        return LIBRARY_DEFAULTS[name]
    if name.startswith("RC") and name.endswith(("_MIN",)):
        return 1100
    if name.startswith("RC") and name.endswith(("_MAX",)):
        return 1900
    if name.startswith("RC") and name.endswith(("_TRIM",)):
        return 1500
    if name.startswith("RC") and name.endswith("_DZ"):
        return 20
    if name.startswith("SERVO") and name.endswith("_MIN"):
        return 1100
    if name.startswith("SERVO") and name.endswith("_MAX"):
        return 1900
    if name.startswith("SERVO") and name.endswith("_FUNCTION"):
        return 33 + int(name[5:name.index("_")]) - 1 if vehicle == "Copter" else 0
    if "Values" in entry:
        return int(float(next(iter(entry["Values"]))))
    return 0


def format_value(value, mav_type):
    if mav_type == MAV_PARAM_TYPE_REAL32:
        return ("%.6f" % float(value)).rstrip("0").rstrip(".") if not float(value).is_integer() else "%d" % value
    return "%d" % int(value)


def write_apm_offline(vehicle, class_name):
    document = apm_metadata(vehicle, (4, 7))
    lines = ["# Onboard parameters for Vehicle 1",
             "#",
             "# Stack: ArduPilot",
             "# Vehicle: %s" % class_name,
             "# Version: 4.7.0",
             "# Git Revision: 0000000000000000000000000000000000000000",
             "#",
             "# Vehicle-Id Component-Id Name Value Type"]
    rows = []
    for group, members in document.items():
        if group == "json":
            continue
        for name, entry in members.items():
            value = default_value(name, entry, vehicle)
            mav_type = MAV_TYPE_OF.get(name) or mav_type_for(entry, value)
            rows.append((name, format_value(value, mav_type), mav_type))
    for name, value, mav_type in sorted(rows):
        lines.append("1\t1\t%s\t%s\t%d" % (name, value, mav_type))
    write_text(os.path.join(APM_DIR, "%s.OfflineEditing.params" % vehicle), "\n".join(lines) + "\n")


def write_px4_offline():
    lines = ["# Onboard parameters for Vehicle 1",
             "#",
             "# Stack: PX4 Pro",
             "# Vehicle: Multi-Rotor",
             "# Version: 1.15.0",
             "# Git Revision: 0000000000000000",
             "#",
             "# Vehicle-Id Component-Id Name Value Type"]
    for entry in sorted(PX4_PARAMETERS, key=lambda e: e["name"]):
        if entry["type"] == "Float":
            lines.append("1\t1\t%s\t%s\t%d" % (entry["name"], repr(float(entry["default"])), MAV_PARAM_TYPE_REAL32))
        else:
            lines.append("1\t1\t%s\t%d\t%d" % (entry["name"], int(entry["default"]), MAV_PARAM_TYPE_INT32))
    write_text(os.path.join(PX4_DIR, "PX4.OfflineEditing.params"), "\n".join(lines) + "\n")


def main():
    global CHECK_ONLY
    CHECK_ONLY = "--check" in sys.argv[1:]
    metadata_dir = os.path.join(APM_DIR, "ParameterMetaData")
    if not CHECK_ONLY:
        os.makedirs(metadata_dir, exist_ok=True)
    for vehicle, versions in VERSIONS.items():
        for version in versions:
            path = os.path.join(metadata_dir, "APMParameterFactMetaData.%s.%d.%d.json" % (vehicle, version[0], version[1]))
            write_json(path, apm_metadata(vehicle, version))

    write_json(os.path.join(PX4_DIR, "PX4ParameterFactMetaData.json"),
               {"version": 1, "parameters": PX4_PARAMETERS,
                "translation": {"items": {"parameters": {"list": {"translate": ["shortDesc", "longDesc"]}}}}})

    for vehicle, class_name in (("Copter", "Multi-Rotor"), ("Plane", "Fixed Wing"), ("Rover", "Rover-Boat"), ("Sub", "Sub")):
        write_apm_offline(vehicle, class_name)
    write_px4_offline()
    if CHECK_ONLY and STALE_FILES:
        print("Generated firmware data differs from the tables in tools/firmware-data:")
        for path in STALE_FILES:
            print("  " + path)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
