#!/usr/bin/env python3
"""DroviStation MAVLink code generator.

Reads a MAVLink dialect XML file (with its <include>s) and writes the C++ sources the
station's MAVLink library is built from:

  MAVLinkGeneratedEnums.h     every enumeration as a C++ enum named as in the XML
  MAVLinkGeneratedMessages.h  per message: id/length/CRC constants, the packed payload
                              struct and the inline pack, encode, decode and get functions
  MAVLinkGeneratedTables.cpp  the message table (sorted by id), message and field
                              metadata, and the enumeration name tables
  MAVLinkEnums.h              the enumerations as a meta-object holder for code and QML

Only the Python standard library is used. Usage:
  mavlink_generate.py --xml all.xml --out <directory>
"""

import argparse
import os
import sys
import xml.etree.ElementTree as ET

TYPE_SIZES = {
    "char": 1, "int8_t": 1, "uint8_t": 1,
    "int16_t": 2, "uint16_t": 2,
    "int32_t": 4, "uint32_t": 4, "float": 4,
    "int64_t": 8, "uint64_t": 8, "double": 8,
}

# mavlink_message_type_t values, as the public MAVLink C convention numbers them.
TYPE_IDS = {
    "char": "MAVLINK_TYPE_CHAR", "uint8_t": "MAVLINK_TYPE_UINT8_T", "int8_t": "MAVLINK_TYPE_INT8_T",
    "uint16_t": "MAVLINK_TYPE_UINT16_T", "int16_t": "MAVLINK_TYPE_INT16_T",
    "uint32_t": "MAVLINK_TYPE_UINT32_T", "int32_t": "MAVLINK_TYPE_INT32_T",
    "uint64_t": "MAVLINK_TYPE_UINT64_T", "int64_t": "MAVLINK_TYPE_INT64_T",
    "float": "MAVLINK_TYPE_FLOAT", "double": "MAVLINK_TYPE_DOUBLE",
}

PRINT_FORMATS = {
    "char": "%c", "uint8_t": "%hhu", "int8_t": "%hhd", "uint16_t": "%hu", "int16_t": "%hd",
    "uint32_t": "%u", "int32_t": "%d", "uint64_t": "%llu", "int64_t": "%lld",
    "float": "%f", "double": "%f",
}


class GeneratorError(Exception):
    pass


def x25_accumulate(crc, data):
    for byte in data:
        tmp = byte ^ (crc & 0xFF)
        tmp = (tmp ^ (tmp << 4)) & 0xFF
        crc = ((crc >> 8) ^ (tmp << 8) ^ (tmp << 3) ^ (tmp >> 4)) & 0xFFFF
    return crc


class Field:
    def __init__(self, element, extension, source):
        self.name = element.get("name")
        raw_type = element.get("type")
        if not self.name or not raw_type:
            raise GeneratorError("%s: field without name or type" % source)
        self.is_version = raw_type == "uint8_t_mavlink_version"
        if self.is_version:
            raw_type = "uint8_t"
        self.array_length = 0
        if "[" in raw_type:
            base, rest = raw_type.split("[", 1)
            self.array_length = int(rest.rstrip("]"))
            if self.array_length < 1 or self.array_length > 255:
                raise GeneratorError("%s: bad array length in %s" % (source, raw_type))
            raw_type = base
        if raw_type not in TYPE_SIZES:
            raise GeneratorError("%s: unknown field type %s" % (source, raw_type))
        self.type = raw_type
        self.type_size = TYPE_SIZES[raw_type]
        self.size = self.type_size * max(1, self.array_length)
        self.extension = extension
        self.enum = element.get("enum") or ""
        self.units = element.get("units") or ""
        self.display = element.get("display") or ""
        self.print_format = element.get("print_format") or ""
        self.instance = (element.get("instance") or "").lower() == "true"
        self.wire_offset = 0


class Message:
    def __init__(self, element, source):
        self.name = element.get("name")
        self.id = int(element.get("id"), 0)
        self.source = source
        if self.id < 0 or self.id > 0xFFFFFF:
            raise GeneratorError("%s: message id out of range for %s" % (source, self.name))
        self.fields = []
        extension = False
        for child in element:
            if child.tag == "extensions":
                extension = True
            elif child.tag == "field":
                self.fields.append(Field(child, extension, "%s:%s" % (source, self.name)))
        names = [f.name for f in self.fields]
        if len(names) != len(set(names)):
            raise GeneratorError("%s: duplicate field name in %s" % (source, self.name))
        base = [f for f in self.fields if not f.extension]
        # Wire order: base fields by element size, largest first, stable; extensions after.
        self.wire_fields = sorted(base, key=lambda f: f.type_size, reverse=True) + \
            [f for f in self.fields if f.extension]
        offset = 0
        for f in self.wire_fields:
            f.wire_offset = offset
            offset += f.size
        self.max_length = offset
        self.min_length = sum(f.size for f in base)
        if self.max_length > 255:
            raise GeneratorError("%s: payload of %s longer than 255 bytes" % (source, self.name))
        crc = x25_accumulate(0xFFFF, (self.name + " ").encode())
        for f in self.wire_fields:
            if f.extension:
                continue
            crc = x25_accumulate(crc, (f.type + " ").encode())
            crc = x25_accumulate(crc, (f.name + " ").encode())
            if f.array_length:
                crc = x25_accumulate(crc, bytes([f.array_length]))
        self.crc_extra = (crc & 0xFF) ^ (crc >> 8)
        self.flags = 0
        self.target_system_ofs = 0
        self.target_component_ofs = 0
        for f in self.wire_fields:
            if f.name == "target_system" and f.array_length == 0 and f.type_size == 1:
                self.flags |= 1
                self.target_system_ofs = f.wire_offset
            elif f.name == "target_component" and f.array_length == 0 and f.type_size == 1:
                self.flags |= 2
                self.target_component_ofs = f.wire_offset

    @property
    def lower(self):
        return self.name.lower()

    def field(self, name):
        for f in self.fields:
            if f.name == name:
                return f
        return None


class Enum:
    def __init__(self, name):
        self.name = name
        self.bitmask = False
        self.entries = []  # (name, value)


class Dialect:
    def __init__(self):
        self.messages = {}
        self.enums = {}
        self.enum_order = []
        self.version = 0
        self.files = []

    def load(self, path, seen=None):
        if seen is None:
            seen = set()
        path = os.path.abspath(path)
        if path in seen:
            return
        seen.add(path)
        try:
            root = ET.parse(path).getroot()
        except (OSError, ET.ParseError) as error:
            raise GeneratorError("cannot read %s: %s" % (path, error))
        self.files.append(path)
        base = os.path.dirname(path)
        for inc in root.findall("include"):
            self.load(os.path.join(base, inc.text.strip()), seen)
        source = os.path.basename(path)
        version = root.find("version")
        if version is not None and version.text:
            self.version = max(self.version, int(version.text.strip()))
        enums = root.find("enums")
        if enums is not None:
            for e in enums.findall("enum"):
                self._add_enum(e, source)
        messages = root.find("messages")
        if messages is not None:
            for m in messages.findall("message"):
                msg = Message(m, source)
                if msg.id in self.messages:
                    other = self.messages[msg.id]
                    raise GeneratorError("duplicate message id %d: %s (%s) and %s (%s)"
                                         % (msg.id, msg.name, source, other.name, other.source))
                if any(o.name == msg.name for o in self.messages.values()):
                    raise GeneratorError("duplicate message name %s (%s)" % (msg.name, source))
                self.messages[msg.id] = msg

    def _add_enum(self, element, source):
        name = element.get("name")
        if name not in self.enums:
            self.enums[name] = Enum(name)
            self.enum_order.append(name)
        enum = self.enums[name]
        if (element.get("bitmask") or "").lower() == "true":
            enum.bitmask = True
        next_value = (enum.entries[-1][1] + 1) if enum.entries else 0
        for entry in element.findall("entry"):
            entry_name = entry.get("name")
            value_text = entry.get("value")
            value = int(value_text, 0) if value_text is not None else next_value
            next_value = value + 1
            existing = [v for (n, v) in enum.entries if n == entry_name]
            if existing:
                if existing[0] != value:
                    raise GeneratorError("%s: %s redefined with another value" % (source, entry_name))
                continue
            enum.entries.append((entry_name, value))

    def sorted_messages(self):
        return [self.messages[k] for k in sorted(self.messages)]


def c_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def write_if_changed(path, text):
    try:
        with open(path, "r", encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


HEADER_NOTE = "// Generated by tools/mavlink/mavlink_generate.py from the MAVLink message definitions.\n// Do not edit.\n"


def generate_enums(dialect):
    out = [HEADER_NOTE, "#pragma once\n\n#include <cstdint>\n\n"]
    out.append("#define MAVLINK_ENUM_COUNT %d\n\n" % len(dialect.enum_order))
    for name in dialect.enum_order:
        enum = dialect.enums[name]
        values = [v for (_, v) in enum.entries]
        end = (max(values) + 1) if values else 0
        underlying = "" if (not values or (min(values) >= -2**31 and end < 2**32)) else " : int64_t"
        out.append("#ifndef HAVE_ENUM_%s\n#define HAVE_ENUM_%s\nenum %s%s\n{\n" % (name, name, name, underlying))
        for entry_name, value in enum.entries:
            out.append("    %s = %d,\n" % (entry_name, value))
        out.append("    %s_ENUM_END = %d,\n};\n#endif\n\n" % (name, end))
    return "".join(out)


def param_type(msg, f):
    if f.name == "target_system" and (msg.flags & 1):
        return "uint32_t"
    return f.type


def generate_messages(dialect):
    msgs = dialect.sorted_messages()
    out = [HEADER_NOTE, "#pragma once\n\n#include \"MAVLinkMessageHelpers.h\"\n\n"]
    out.append("#define MAVLINK_VERSION %d\n" % dialect.version)
    out.append("#define MAVLINK_MESSAGE_COUNT %d\n\n" % len(msgs))
    out.append("#pragma pack(push, 1)\n\n")
    for m in msgs:
        n, low = m.name, m.lower
        out.append("// %s (%d)\n" % (n, m.id))
        out.append("#define MAVLINK_MSG_ID_%s %d\n" % (n, m.id))
        out.append("#define MAVLINK_MSG_ID_%s_LEN %d\n#define MAVLINK_MSG_ID_%s_MIN_LEN %d\n#define MAVLINK_MSG_ID_%s_CRC %d\n"
                   % (n, m.max_length, n, m.min_length, n, m.crc_extra))
        out.append("#define MAVLINK_MSG_ID_%d_LEN %d\n#define MAVLINK_MSG_ID_%d_MIN_LEN %d\n#define MAVLINK_MSG_ID_%d_CRC %d\n"
                   % (m.id, m.max_length, m.id, m.min_length, m.id, m.crc_extra))
        for f in m.wire_fields:
            if f.array_length:
                out.append("#define MAVLINK_MSG_%s_FIELD_%s_LEN %d\n" % (n, f.name.upper(), f.array_length))
        out.append("struct mavlink_%s_t\n{\n" % low)
        for f in m.wire_fields:
            suffix = "[%d]" % f.array_length if f.array_length else ""
            out.append("    %s %s%s;\n" % (f.type, f.name, suffix))
        out.append("};\nstatic_assert(sizeof(mavlink_%s_t) == %d);\n\n" % (low, m.max_length))
    out.append("#pragma pack(pop)\n\n")

    for m in msgs:
        n, low = m.name, m.lower
        has_target = bool(m.flags & 1)
        args = []
        for f in m.fields:
            if f.is_version:
                continue
            if f.array_length:
                args.append("const %s* %s" % (f.type, f.name))
            else:
                args.append("%s %s" % (param_type(m, f), f.name))
        arglist = "".join(", " + a for a in args)
        callargs = "".join(", " + f.name for f in m.fields if not f.is_version)
        target_arg = ", target_system" if has_target else ""
        # pack_chan
        body = ["    mavlink_%s_t packet;\n" % low]
        for f in m.wire_fields:
            if f.is_version:
                body.append("    packet.%s = %d;\n" % (f.name, dialect.version))
            elif f.array_length and f.type == "char":
                body.append("    mavlink_copy_char_array(packet.%s, %s, %d);\n" % (f.name, f.name, f.array_length))
            elif f.array_length:
                body.append("    mavlink_copy_array(packet.%s, %s, %d);\n" % (f.name, f.name, f.array_length))
            elif f.name == "target_system" and has_target:
                body.append("    packet.target_system = mavlink_payload_target_system(target_system);\n")
            else:
                body.append("    packet.%s = %s;\n" % (f.name, f.name))
        out.append("static inline uint16_t mavlink_msg_%s_pack_chan(uint32_t system_id, uint8_t component_id, uint8_t chan, "
                   "mavlink_message_t* msg%s)\n{\n" % (low, arglist))
        out.extend(body)
        out.append("    return mavlink_finalize_payload_chan(msg, system_id, component_id, chan, MAVLINK_MSG_ID_%s, &packet, "
                   "MAVLINK_MSG_ID_%s_MIN_LEN, MAVLINK_MSG_ID_%s_LEN, MAVLINK_MSG_ID_%s_CRC%s);\n}\n"
                   % (n, n, n, n, target_arg))
        out.append("static inline uint16_t mavlink_msg_%s_pack(uint32_t system_id, uint8_t component_id, mavlink_message_t* msg%s)\n"
                   "{\n    return mavlink_msg_%s_pack_chan(system_id, component_id, MAVLINK_COMM_0, msg%s);\n}\n"
                   % (low, arglist, low, callargs))
        enc_target = ", %s->target_system" % low if has_target else ""
        out.append("static inline uint16_t mavlink_msg_%s_encode_chan(uint32_t system_id, uint8_t component_id, uint8_t chan, "
                   "mavlink_message_t* msg, const mavlink_%s_t* %s)\n{\n"
                   "    return mavlink_finalize_payload_chan(msg, system_id, component_id, chan, MAVLINK_MSG_ID_%s, %s, "
                   "MAVLINK_MSG_ID_%s_MIN_LEN, MAVLINK_MSG_ID_%s_LEN, MAVLINK_MSG_ID_%s_CRC%s);\n}\n"
                   % (low, low, low, n, low, n, n, n, enc_target))
        out.append("static inline uint16_t mavlink_msg_%s_encode(uint32_t system_id, uint8_t component_id, "
                   "mavlink_message_t* msg, const mavlink_%s_t* %s)\n"
                   "{\n    return mavlink_msg_%s_encode_chan(system_id, component_id, MAVLINK_COMM_0, msg, %s);\n}\n"
                   % (low, low, low, low, low))
        out.append("static inline void mavlink_msg_%s_decode(const mavlink_message_t* msg, mavlink_%s_t* %s)\n{\n"
                   "    mavlink_decode_payload(msg, %s, MAVLINK_MSG_ID_%s_LEN);\n" % (low, low, low, low, n))
        if has_target:
            out.append("    %s->target_system = mavlink_decoded_target_system(msg, %s->target_system);\n" % (low, low))
        out.append("}\n")
        for f in m.fields:
            if f.array_length:
                out.append("static inline uint16_t mavlink_msg_%s_get_%s(const mavlink_message_t* msg, %s* %s)\n"
                           "{\n    return mavlink_get_payload_array(msg, %s, %d, %d);\n}\n"
                           % (low, f.name, f.type, f.name, f.name, f.array_length, f.wire_offset))
            elif f.name == "target_system" and has_target:
                out.append("static inline uint8_t mavlink_msg_%s_get_target_system(const mavlink_message_t* msg)\n"
                           "{\n    return mavlink_decoded_target_system(msg, mavlink_get_payload_field<uint8_t>(msg, %d));\n}\n"
                           % (low, f.wire_offset))
            else:
                out.append("static inline %s mavlink_msg_%s_get_%s(const mavlink_message_t* msg)\n"
                           "{\n    return mavlink_get_payload_field<%s>(msg, %d);\n}\n"
                           % (f.type, low, f.name, f.type, f.wire_offset))
        out.append("\n")
    return "".join(out)


def generate_tables(dialect):
    msgs = dialect.sorted_messages()
    out = [HEADER_NOTE, "#include \"MAVLinkLib.h\"\n\n#include <cstddef>\n\n"]
    out.append("namespace MAVLinkGeneratedTables {\n\n")
    out.append("const mavlink_msg_entry_t messageEntries[] = {\n")
    for m in msgs:
        out.append("    {%d, %d, %d, %d, %d, %d, %d},\n"
                   % (m.id, m.crc_extra, m.min_length, m.max_length, m.flags, m.target_system_ofs, m.target_component_ofs))
    out.append("};\n\n")
    for m in msgs:
        out.append("const mavlink_field_info_t fields_%s[] = {\n" % m.lower)
        for f in m.wire_fields:
            flags = []
            if f.extension:
                flags.append("MAVLINK_FIELD_FLAG_EXTENSION")
            if f.display == "bitmask":
                flags.append("MAVLINK_FIELD_FLAG_BITMASK")
            if f.instance:
                flags.append("MAVLINK_FIELD_FLAG_INSTANCE")
            if f.is_version:
                flags.append("MAVLINK_FIELD_FLAG_VERSION")
            fmt = f.print_format or (PRINT_FORMATS[f.type] if not (f.array_length and f.type == "char") else "%s")
            out.append("    {%s, %s, %s, %d, %d, %d, %s, %s, %s},\n"
                       % (c_string(f.name), c_string(fmt), TYPE_IDS[f.type], f.array_length, f.wire_offset,
                          f.wire_offset, c_string(f.units), c_string(f.enum), " | ".join(flags) or "0"))
        if not m.wire_fields:
            out.append("    {\"\", \"\", MAVLINK_TYPE_UINT8_T, 0, 0, 0, \"\", \"\", 0},\n")
        out.append("};\n")
    out.append("\nconst mavlink_message_info_t messageInfos[] = {\n")
    for m in msgs:
        out.append("    {%d, %s, %d, fields_%s},\n" % (m.id, c_string(m.name), len(m.wire_fields), m.lower))
    out.append("};\n\n")
    # Messages by name, for lookups by name.
    by_name = sorted(range(len(msgs)), key=lambda i: msgs[i].name)
    out.append("const uint16_t messageInfosByName[] = {\n")
    for i in by_name:
        out.append("    %d,\n" % i)
    out.append("};\n\n")
    enum_names = sorted(dialect.enum_order)
    for name in enum_names:
        enum = dialect.enums[name]
        out.append("const mavlink_enum_entry_t entries_%s[] = {\n" % name)
        for entry_name, value in enum.entries:
            out.append("    {%s, %dLL},\n" % (c_string(entry_name), value))
        if not enum.entries:
            out.append("    {\"\", 0},\n")
        out.append("};\n")
    out.append("\nconst mavlink_enum_info_t enumInfos[] = {\n")
    for name in enum_names:
        enum = dialect.enums[name]
        out.append("    {%s, %s, %d, entries_%s},\n" % (c_string(name), "true" if enum.bitmask else "false",
                                                    len(enum.entries), name))
    out.append("};\n\n")
    out.append("} // namespace MAVLinkGeneratedTables\n\n")
    out.append("const mavlink_msg_entry_t* mavlink_msg_entry_table(size_t* count)\n{\n"
               "    *count = sizeof(MAVLinkGeneratedTables::messageEntries) / sizeof(MAVLinkGeneratedTables::messageEntries[0]);\n"
               "    return MAVLinkGeneratedTables::messageEntries;\n}\n\n")
    out.append("const mavlink_message_info_t* mavlink_message_info_table(size_t* count, const uint16_t** byName)\n{\n"
               "    *count = sizeof(MAVLinkGeneratedTables::messageInfos) / sizeof(MAVLinkGeneratedTables::messageInfos[0]);\n"
               "    if (byName) {\n        *byName = MAVLinkGeneratedTables::messageInfosByName;\n    }\n"
               "    return MAVLinkGeneratedTables::messageInfos;\n}\n\n")
    out.append("const mavlink_enum_info_t* mavlink_enum_info_table(size_t* count)\n{\n"
               "    *count = sizeof(MAVLinkGeneratedTables::enumInfos) / sizeof(MAVLinkGeneratedTables::enumInfos[0]);\n"
               "    return MAVLinkGeneratedTables::enumInfos;\n}\n")
    return "".join(out)


def generate_qml_enums(dialect):
    out = [HEADER_NOTE]
    out.append("#pragma once\n\n// The MAVLink enumerations as a meta-object: readable by name and value from code\n"
               "// (QMetaEnum::fromType<MAVLinkEnums::MAV_CMD>()) and as the QML type MAVLinkEnums.\n\n"
               "#include <QtCore/QObject>\n#include <QtQml/qqmlregistration.h>\n\n"
               "class MAVLinkEnums : public QObject\n{\n    Q_OBJECT\n    QML_NAMED_ELEMENT(MAVLinkEnums)\n"
               "    QML_UNCREATABLE(\"Enumeration holder\")\n\npublic:\n")
    for name in dialect.enum_order:
        enum = dialect.enums[name]
        values = [v for (_, v) in enum.entries]
        if not values or min(values) < 0 or max(values) >= 2**32:
            continue
        underlying = " : quint32" if max(values) >= 2**31 else ""
        out.append("    enum %s%s {\n" % (name, underlying))
        for entry_name, value in enum.entries:
            out.append("        %s = %d,\n" % (entry_name, value))
        out.append("    };\n    Q_ENUM(%s)\n" % name)
    out.append("};\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--xml", required=True, help="dialect XML file (its includes are read too)")
    parser.add_argument("--out", required=True, help="output directory")
    parser.add_argument("--list-crcs", action="store_true", help="print 'id name crc_extra min max' lines and exit")
    args = parser.parse_args()
    try:
        dialect = Dialect()
        dialect.load(args.xml)
        if args.list_crcs:
            for m in dialect.sorted_messages():
                print(m.id, m.name, m.crc_extra, m.min_length, m.max_length)
            return 0
        os.makedirs(args.out, exist_ok=True)
        write_if_changed(os.path.join(args.out, "MAVLinkGeneratedEnums.h"), generate_enums(dialect))
        write_if_changed(os.path.join(args.out, "MAVLinkGeneratedMessages.h"), generate_messages(dialect))
        write_if_changed(os.path.join(args.out, "MAVLinkGeneratedTables.cpp"), generate_tables(dialect))
        write_if_changed(os.path.join(args.out, "MAVLinkEnums.h"), generate_qml_enums(dialect))
    except GeneratorError as error:
        print("mavlink_generate.py: error: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
