#!/usr/bin/env python3
"""Writes a plan file of real shape with a given number of mission items, as a planner makes one:
a takeoff, then legs of waypoints whose altitudes are relative, absolute or terrain-following,
with speed changes, camera trigger distances, gimbal angles, loiters, regions of interest and
jumps among them, then a land (the same shape as the mission memory test's).

    tools/large_plan.py <items> <out.plan> [--firmware px4|ardupilot]
"""
import argparse
import json


def items_of(count):
    nan = None

    def item(jump_id, command, frame, params, altitude_mode=0, altitude=0.0):
        obj = {"type": "SimpleItem", "frame": frame, "command": command, "autoContinue": True, "doJumpId": jump_id, "params": params}
        if altitude_mode:
            obj.update({"AltitudeMode": altitude_mode, "Altitude": altitude, "AMSLAltAboveTerrain": None})
        return obj

    items = [item(1, 22, 3, [0, 0, 0, nan, 47.3977, 8.5456, 40], 1, 40)]
    i = 0
    while len(items) < count - 1:
        i += 1
        # A lawnmower over a few kilometres, 11 m between waypoints.
        lat = 47.3977 + 1e-4 * (i % 200)
        lon = 8.5456 + 1e-4 * (i // 200)
        jump_id = len(items) + 1
        kind = i % 10
        if kind == 3:
            items.append(item(jump_id, 178, 2, [1, 8.5, -1, 0, 0, 0, 0]))
        elif kind == 5:
            items.append(item(jump_id, 206, 2, [25, 0, 1, 0, 0, 0, 0]))
        elif kind == 6:
            items.append(item(jump_id, 205, 2, [-45, 0, 0, 0, 0, 0, 2]))
        elif kind == 7:
            items.append(item(jump_id, 19, 0, [10, 0, 25, 1, lat, lon, 520], 2, 520))
        elif kind == 8:
            items.append(item(jump_id, 201, 3, [0, 0, 0, 0, lat, lon, 0], 1, 0))
        elif kind == 9:
            items.append(item(jump_id, 16, 10, [0, 0, 0, nan, lat, lon, 60], 4, 60))
        else:
            altitude = 50 + (i % 7)
            items.append(item(jump_id, 16, 3, [0, 0, 0, nan, lat, lon, altitude], 1, altitude))
        if i % 500 == 499 and len(items) < count - 1:
            items.append(item(len(items) + 1, 177, 2, [2, 1, 0, 0, 0, 0, 0]))
    items.append(item(count, 21, 3, [0, 0, 0, nan, 47.3977, 8.5456, 0], 1, 0))
    return items[:count] if count > 1 else items[:1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("items", type=int)
    parser.add_argument("out")
    parser.add_argument("--firmware", choices=["px4", "ardupilot"], default="px4")
    args = parser.parse_args()
    plan = {
        "fileType": "Plan",
        "version": 1,
        "groundStation": "DroviStation",
        "mission": {
            "version": 2,
            "firmwareType": 12 if args.firmware == "px4" else 3,
            "vehicleType": 2,
            "cruiseSpeed": 15,
            "hoverSpeed": 5,
            "plannedHomePosition": [47.3977, 8.5456, 488],
            "items": items_of(max(1, args.items)),
        },
        "geoFence": {"version": 2, "polygons": [], "circles": []},
        "rallyPoints": {"version": 3, "points": []},
    }
    with open(args.out, "w") as out:
        json.dump(plan, out, separators=(",", ":"))


if __name__ == "__main__":
    main()
