#!/usr/bin/env python3
"""An independent reader of ArduPilot DataFlash logs, to check the values the log viewer shows.

Written from the public description of the format (records of 0xA3 0x95, a message id and a
payload laid out by the FMT record of that id; FMTU naming the instance column with '#'), with
nothing but `struct`; it shares no code with the station's reader.

    dataflash_value_at.py LOG.bin FIELD SECONDS [SECONDS ...]

FIELD is NAME.Column, or NAME[i].Column for instance i of a message with an instance column.
Prints, per time, one JSON line: the time asked, the time and value of the sample nearest to it
(the earlier of two as near), and the samples either side.
"""
import bisect
import json
import struct
import sys

HEAD = b"\xa3\x95"
FMT_ID = 128
LAYOUT = {"a": ("64s", None), "b": ("b", None), "B": ("B", None), "M": ("B", None), "h": ("h", None),
          "H": ("H", None), "c": ("h", 100.0), "C": ("H", 100.0), "i": ("i", None), "I": ("I", None),
          "e": ("i", 100.0), "E": ("I", 100.0), "L": ("i", 1e7), "f": ("f", None), "d": ("d", None),
          "n": ("4s", None), "N": ("16s", None), "Z": ("64s", None), "q": ("q", None), "Q": ("Q", None)}


def read_formats(data):
    """Every FMT record: id -> (name, length, letters, columns); FMTU: id -> instance column."""
    formats = {FMT_ID: ("FMT", 89, "BBnNZ", ["Type", "Length", "Name", "Format", "Columns"])}
    units = {}
    position = 0
    end = len(data)
    while position + 3 <= end:
        if data[position:position + 2] != HEAD:
            position += 1
            continue
        type_id = data[position + 2]
        known = formats.get(type_id)
        if known is None:
            position += 1
            continue
        length = known[1]
        if position + length > end:
            break
        if type_id == FMT_ID:
            t, l, name, letters, columns = struct.unpack_from("<BB4s16s64s", data, position + 3)
            formats[t] = (name.rstrip(b"\0").decode(), l, letters.rstrip(b"\0").decode(),
                          columns.rstrip(b"\0").decode().split(","))
        position += length
    for type_id, (name, length, letters, columns) in list(formats.items()):
        if name == "FMTU":
            fmtu = (type_id, letters, columns)
            break
    else:
        fmtu = None
    return formats, fmtu


def main(argv):
    if len(argv) < 4:
        raise SystemExit(__doc__)
    path, field = argv[1], argv[2]
    times = [float(t) for t in argv[3:]]
    with open(path, "rb") as f:
        data = f.read()
    formats, fmtu = read_formats(data)
    name, column = field.split(".", 1)
    instance = None
    if name.endswith("]"):
        name, instance = name[:-1].split("[")
        instance = int(instance)
    wanted = [t for t, (n, _, _, _) in formats.items() if n == name]
    if not wanted:
        raise SystemExit("no message " + name)
    type_id = wanted[0]
    _, length, letters, columns = formats[type_id]
    layout = "<" + "".join(LAYOUT[c][0] for c in letters)
    if column not in columns:
        raise SystemExit("no column " + column)
    index = columns.index(column)
    scale = LAYOUT[letters[index]][1]
    time_index = columns.index("TimeUS") if "TimeUS" in columns else None
    time_scale = 1e6
    if time_index is None:
        time_index = columns.index("TimeMS")
        time_scale = 1e3
    instance_index = None
    if fmtu is not None:
        fmtu_id, fmtu_letters, fmtu_columns = fmtu
        # The instance column, from the FMTU records of this type.
        position = data.find(HEAD + bytes([fmtu_id]))
        unit_layout = "<" + "".join(LAYOUT[c][0] for c in fmtu_letters)
        while position >= 0:
            values = struct.unpack_from(unit_layout, data, position + 3)
            if values[fmtu_columns.index("FmtType")] == type_id:
                unit_ids = values[fmtu_columns.index("UnitIds")].rstrip(b"\0").decode()
                if "#" in unit_ids:
                    instance_index = unit_ids.index("#")
                break
            position = data.find(HEAD + bytes([fmtu_id]), position + 1)
    samples_t = []
    samples_v = []
    position = 0
    end = len(data)
    lengths = {t: f[1] for t, f in formats.items()}
    unpack = struct.Struct(layout).unpack_from
    while position + 3 <= end:
        if data[position] != 0xA3 or data[position + 1] != 0x95:
            position += 1
            continue
        t = data[position + 2]
        record_length = lengths.get(t)
        if record_length is None:
            position += 1
            continue
        if t == type_id and position + record_length <= end:
            values = unpack(data, position + 3)
            if instance is None or instance_index is None or values[instance_index] == instance:
                value = values[index]
                samples_t.append(values[time_index] / time_scale)
                samples_v.append(value / scale if scale else value)
        position += record_length
    for asked in times:
        i = bisect.bisect_left(samples_t, asked)
        candidates = [k for k in (i - 1, i) if 0 <= k < len(samples_t)]
        best = min(candidates, key=lambda k: (abs(samples_t[k] - asked), k))
        print(json.dumps({"field": field, "asked": asked, "time": samples_t[best], "value": samples_v[best],
                          "before": samples_v[max(0, i - 1)], "after": samples_v[min(len(samples_v) - 1, i)],
                          "samples": len(samples_t)}))


if __name__ == "__main__":
    main(sys.argv)
