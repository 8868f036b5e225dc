#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets (one folder per target beside this script): small
well-formed files of each format, so that a short run starts deep inside each parser.
Run it again after changing it; the seeds are committed."""
import gzip
import io
import json
import lzma
import os
import struct
import tarfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def ulog():
    def message(kind, payload):
        return struct.pack("<HB", len(payload), ord(kind)) + payload
    out = b"ULog\x01\x12\x35" + b"\x01" + struct.pack("<Q", 123456)
    out += message("B", bytes(40))
    out += message("I", bytes([len(b"char[3] sys_name")]) + b"char[3] sys_name" + b"PX4")
    out += message("F", b"nested:uint16_t a;float b")
    out += message("F", b"camera_capture:uint64_t timestamp;uint32_t seq;double lat;double lon;float alt;float[4] q;char[8] tag")
    out += message("P", bytes([len(b"int32_t SYS_ID")]) + b"int32_t SYS_ID" + struct.pack("<i", 1))
    out += message("A", b"\x00" + struct.pack("<H", 5) + b"camera_capture")
    capture = struct.pack("<QIddf4f", 1000, 1, 47.1, 8.1, 500.0, 1, 0, 0, 0) + b"cam\x00\x00\x00\x00\x00"
    out += message("D", struct.pack("<H", 5) + capture)
    out += message("L", b"\x36" + struct.pack("<Q", 2000) + b"hello")
    out += message("S", bytes([0x2F, 0x73, 0x13, 0x20, 0x25, 0x0C, 0xBB, 0x12]))
    out += message("D", struct.pack("<H", 5) + capture)
    put("ULogFuzzer", "camera.ulg", out)


def dataflash():
    def fmt(kind, length, name, form, columns):
        return bytes([0xA3, 0x95, 0x80, kind, length]) + name.ljust(4, b"\0") + form.ljust(16, b"\0") + columns.ljust(64, b"\0")
    out = fmt(0x80, 89, b"FMT", b"BBnNZ", b"Type,Length,Name,Format,Columns")
    out += fmt(0x81, 3 + 8 + 4 + 4 + 4 + 2, b"CAM", b"QiLff", b"TimeUS,Lat,Lng,Alt,Roll")
    out += fmt(0x82, 3 + 8 + 1 + 64, b"MSG", b"QBZ", b"TimeUS,I,Message")
    out += bytes([0xA3, 0x95, 0x81]) + struct.pack("<QiLff", 1000, 471000000, 81000000, 500.0, 1.5)
    out += bytes([0xA3, 0x95, 0x82]) + struct.pack("<QB", 2000, 1) + b"ArduCopter".ljust(64, b"\0")
    out += bytes([0xA3, 0x95, 0x81]) + struct.pack("<QiLff", 3000, 471000001, 81000001, 501.0, -1.5)
    put("DataFlashFuzzer", "log.bin", out)


def exif():
    # A JPEG with an Exif APP1 segment: IFD0 with DateTime and a pointer to the Exif IFD with
    # DateTimeOriginal and DateTimeDigitized.
    date = b"2024:06:13 12:34:56\0"
    tiff = b"II*\0" + struct.pack("<I", 8)
    ifd0_entries = 2
    ifd0_size = 2 + ifd0_entries * 12 + 4
    exif_ifd_offset = 8 + ifd0_size
    exif_entries = 2
    exif_size = 2 + exif_entries * 12 + 4
    data_offset = exif_ifd_offset + exif_size
    ifd0 = struct.pack("<H", ifd0_entries)
    ifd0 += struct.pack("<HHII", 0x0132, 2, len(date), data_offset)
    ifd0 += struct.pack("<HHII", 0x8769, 4, 1, exif_ifd_offset)
    ifd0 += struct.pack("<I", 0)
    exif_ifd = struct.pack("<H", exif_entries)
    exif_ifd += struct.pack("<HHII", 0x9003, 2, len(date), data_offset)
    exif_ifd += struct.pack("<HHII", 0x9004, 2, len(date), data_offset)
    exif_ifd += struct.pack("<I", 0)
    block = b"Exif\0\0" + tiff + ifd0 + exif_ifd + date
    app1 = b"\xFF\xE1" + struct.pack(">H", len(block) + 2) + block
    app0 = b"\xFF\xE0" + struct.pack(">H", 16) + b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0"
    jpeg = b"\xFF\xD8" + app0 + app1 + b"\xFF\xFE\x00\x07hello" + b"\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00" + b"\x12\x34" + b"\xFF\xD9"
    put("ExifFuzzer", "image.jpg", jpeg)
    put("ExifFuzzer", "block.exif", block)


def kml():
    put("KMLFuzzer", "shapes.kml", """<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2"><Document>
<Placemark><name>area</name><Polygon><altitudeMode>relativeToGround</altitudeMode><outerBoundaryIs><LinearRing>
<coordinates>8.0,47.0,10 8.001,47.0,10 8.001,47.001,10 8.0,47.001,10 8.0,47.0,10</coordinates>
</LinearRing></outerBoundaryIs></Polygon></Placemark>
<Placemark><name>path</name><LineString><coordinates>8.0,47.0 8.002,47.002 8.004,47.001</coordinates></LineString></Placemark>
<Placemark><name>route</name><LineString><altitudeMode>absolute</altitudeMode><coordinates>8.0,47.0,500 8.01,47.01,510</coordinates></LineString></Placemark>
</Document></kml>
""")


def shapefile():
    # One polygon in WGS84; the input is the .prj, the .shx and the .shp, each but the last
    # preceded by its 16-bit length.
    points = [(8.0, 47.0), (8.0, 47.001), (8.001, 47.001), (8.001, 47.0), (8.0, 47.0)]
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    box = struct.pack("<4d", min(xs), min(ys), max(xs), max(ys))
    content = struct.pack("<i", 5) + box + struct.pack("<ii", 1, len(points)) + struct.pack("<i", 0)
    content += b"".join(struct.pack("<2d", x, y) for x, y in points)
    record = struct.pack(">ii", 1, len(content) // 2) + content

    def header(length_bytes):
        return (struct.pack(">i", 9994) + bytes(20) + struct.pack(">i", length_bytes // 2) + struct.pack("<ii", 1000, 5)
                + box + bytes(32))
    shp = header(100 + len(record)) + record
    shx = header(100 + 8) + struct.pack(">ii", 50, len(content) // 2)
    prj = b'GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]\n'
    put("ShapefileFuzzer", "polygon.bin", struct.pack("<H", len(prj)) + prj + struct.pack("<H", len(shx)) + shx + shp)
    prj_utm = b'PROJCS["WGS_1984_UTM_Zone_32N",GEOGCS["GCS_WGS_1984"]]\n'
    put("ShapefileFuzzer", "utm.bin", struct.pack("<H", len(prj_utm)) + prj_utm + struct.pack("<H", len(shx)) + shx + shp)


def geojson():
    put("GeoJsonFuzzer", "point.json", "[8.5, 47.3, 400]")
    put("GeoJsonFuzzer", "line.json", '{"coordinates": [[8.0, 47.0], [8.1, 47.1, 5], [8.2, 47.2]]}')


def json_documents():
    plan = {"fileType": "Plan", "version": 1, "name": "A survey", "translateKeys": "name,description",
            "items": [{"type": "SimpleItem", "command": 16, "params": [0, 0, 0, None, 47.1, 8.1, 50]}]}
    text = json.dumps(plan).encode()
    put("JsonDocumentFuzzer", "plan.json", text)
    put("JsonDocumentFuzzer", "plan.json.gz", gzip.compress(text, mtime=0))


def fact_metadata():
    document = {
        "version": 1, "fileType": "FactMetaData",
        "MOX.MetaData.Defines": {"Modes": "Off,On"},
        "MOX.MetaData.Facts": [
            {"name": "Altitude", "shortDesc": "Altitude", "type": "double", "units": "m", "min": -100, "max": 10000,
             "default": 50, "decimalPlaces": 1, "increment": 0.5},
            {"name": "Mode", "type": "uint8", "enumStrings": "MOX.MetaData.Defines.Modes", "enumValues": "0,1", "default": 1},
            {"name": "Flags", "type": "uint32", "bitmask": [{"description": "A", "value": 1}, {"description": "B", "value": 2}]},
            {"name": "Speed", "type": "float", "units": "m/s", "values": [{"description": "Slow", "value": 1}]},
            {"name": "Name", "type": "string", "maxStringLength": 8, "default": "abc"},
        ],
    }
    put("FactMetaDataFuzzer", "facts.json", json.dumps(document))


def archives():
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w", format=tarfile.PAX_FORMAT) as tar:
        for name, data in (("a.txt", b"alpha\n"), ("dir/b.txt", b"beta\n")):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mtime = 1700000000
            tar.addfile(info, io.BytesIO(data))
        link = tarfile.TarInfo("dir/link")
        link.type = tarfile.SYMTYPE
        link.linkname = "b.txt"
        tar.addfile(link)
        hard = tarfile.TarInfo("hard")
        hard.type = tarfile.LNKTYPE
        hard.linkname = "a.txt"
        tar.addfile(hard)
    tar_bytes = buf.getvalue()
    put("ArchiveFuzzer", "tree.tar", tar_bytes)
    put("ArchiveFuzzer", "tree.tar.gz", gzip.compress(tar_bytes, mtime=0))
    put("ArchiveFuzzer", "tree.tar.xz", lzma.compress(tar_bytes))
    zbuf = io.BytesIO()
    with zipfile.ZipFile(zbuf, "w", compression=zipfile.ZIP_DEFLATED) as z:
        z.writestr("a.txt", b"alpha\n")
        z.writestr("dir/b.txt", b"beta\n" * 20)
    put("ArchiveFuzzer", "tree.zip", zbuf.getvalue())
    put("ArchiveFuzzer", "note.gz", gzip.compress(b"a note\n" * 10, mtime=0))


def telemetry_log():
    frames_dir = os.path.join(HERE, "MAVLinkFrameFuzzer")
    out = b""
    stamp = 1700000000000000
    for name in sorted(os.listdir(frames_dir))[:4]:
        with open(os.path.join(frames_dir, name), "rb") as f:
            data = f.read()
        for start in range(len(data)):
            if data[start] in (0xFD, 0xFE):
                length = data[start + 1] + (12 if data[start] == 0xFD else 8) if start + 1 < len(data) else 0
                if length and start + length <= len(data):
                    out += struct.pack(">Q", stamp) + data[start:start + length]
                    stamp += 20000
                break
    put("TelemetryLogFuzzer", "flight.tlog", out)


def tile_sets():
    # An exported tile set (one set, a PNG and a JPEG tile), made as small as SQLite allows, and
    # two files that only start like images or databases.
    import sqlite3
    import tempfile
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "exported.moxtiledb")
        db = sqlite3.connect(path)
        db.executescript("""
            PRAGMA page_size=512;
            CREATE TABLE Tiles (tileID INTEGER PRIMARY KEY NOT NULL, hash TEXT NOT NULL UNIQUE, format TEXT NOT NULL, tile BLOB NULL, size INTEGER, type INTEGER, date INTEGER DEFAULT 0);
            CREATE TABLE TileSets (setID INTEGER PRIMARY KEY NOT NULL, name TEXT NOT NULL UNIQUE, typeStr TEXT, topleftLat REAL DEFAULT 0.0, topleftLon REAL DEFAULT 0.0, bottomRightLat REAL DEFAULT 0.0, bottomRightLon REAL DEFAULT 0.0, minZoom INTEGER DEFAULT 3, maxZoom INTEGER DEFAULT 3, type INTEGER DEFAULT -1, numTiles INTEGER DEFAULT 0, defaultSet INTEGER DEFAULT 0, date INTEGER DEFAULT 0);
            CREATE TABLE SetTiles (setID INTEGER NOT NULL, tileID INTEGER NOT NULL);
            INSERT INTO TileSets(name, typeStr, type, numTiles) VALUES('Field', 'Street Map', 37, 2);
            INSERT INTO Tiles(hash, format, tile, size, type, date) VALUES('00000000370000000100000002003', 'png', x'89504E470D0A1A0A00', 9, 37, 1);
            INSERT INTO Tiles(hash, format, tile, size, type, date) VALUES('00000000370000000200000002003', 'jpg', x'FFD8FF00', 4, 37, 2);
            INSERT INTO SetTiles VALUES(1, 1);
            INSERT INTO SetTiles VALUES(1, 2);
            PRAGMA user_version = 1;
        """)
        db.commit()
        db.close()
        with open(path, "rb") as f:
            put("TileImportFuzzer", "exported.moxtiledb", f.read())
    put("TileImportFuzzer", "gif.bin", b"GIF89a")
    put("TileImportFuzzer", "header-only.bin", b"SQLite format 3\0")


def terrain_tiles():
    def tile(rows, cols, sw=(47.0, 8.0), ne=(47.01, 8.01)):
        header = struct.pack("<ddddhh4xdhh4x", sw[0], sw[1], ne[0], ne[1], 100, 200, 150.0, rows, cols)
        return header + struct.pack("<%dh" % (rows * cols), *[100 + i for i in range(rows * cols)])
    put("TerrainTileFuzzer", "tile-4x4.bin", tile(4, 4))
    put("TerrainTileFuzzer", "tile-1x1.bin", tile(1, 1))
    reply = {"status": "success", "data": {"bounds": {"sw": [47.0, 8.0], "ne": [47.01, 8.01]},
             "stats": {"min": 10.5, "max": 40.2, "avg": 20.0},
             "carpet": [[10.5, 12.9, -3.7], [20.0, 30.0, 40.2], [1, 2, 3]]}}
    text = json.dumps(reply, separators=(",", ":")).encode()
    put("TerrainTileFuzzer", "carpet.json", text)
    put("TerrainTileFuzzer", "carpet.json.gz", gzip.compress(text, mtime=0))
    put("TerrainTileFuzzer", "carpet.json.xz", lzma.compress(text))


def png(width, height, pixel):
    """A plain 8-bit RGB PNG (no filter) with pixel(x, y) -> (r, g, b)."""
    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def terrarium_tiles():
    def encode(height):
        value = height + 32768.0
        whole = int(value)
        return (whole // 256, whole % 256, int((value - whole) * 256))
    slope = png(256, 256, lambda x, y: encode(400.0 + x * 0.5 - y * 0.25))
    put("TerrariumTileFuzzer", "slope.png", slope)
    put("TerrariumTileFuzzer", "extremes.png", png(256, 256, lambda x, y: (255, 255, 255) if (x + y) % 2 else (0, 0, 0)))
    put("TerrariumTileFuzzer", "imagery-512.png", png(512, 512, lambda x, y: (90, 140, 200)))
    put("TerrariumTileFuzzer", "small.png", png(4, 3, lambda x, y: (128, x, y)))
    put("TerrariumTileFuzzer", "truncated.png", slope[:200])
    put("TerrariumTileFuzzer", "html.txt", b"<html><body>Tile service maintenance</body></html>")


def image_transmission():
    # Records of the image fuzzer: kind (even handshake, odd data), payload length, payload.
    def handshake(kind, size, width, height, packets, payload):
        body = struct.pack("<IHHHBBB", size, width, height, packets, kind, payload, 0)
        return bytes([0, len(body)]) + body
    def data(seq, chunk):
        body = struct.pack("<H", seq) + chunk + bytes(253 - len(chunk))
        return bytes([1, len(body)]) + body
    pixels = bytes((x * 32) % 256 for x in range(8))
    put("ImageProtocolFuzzer", "raw8-4x2.bin", handshake(2, 8, 4, 2, 2, 5) + data(0, pixels[:5]) + data(1, pixels[5:]))
    pgm = b"P5\n2 2\n255\n" + bytes([0, 64, 128, 255])
    put("ImageProtocolFuzzer", "pgm.bin", handshake(4, len(pgm), 2, 2, 1, 253) + data(0, pgm))


def mavlink_actions():
    actions = {"fileType": "MavlinkActions", "version": 1, "actions": [
        {"label": "Lights", "description": "Turn the lights on", "mavCmd": 183, "compId": 1,
         "param1": 9, "param2": 1900},
        {"label": "Drop", "description": "Release the payload", "mavCmd": 211},
    ]}
    text = json.dumps(actions, indent=2).encode()
    put("MavlinkActionFileFuzzer", "actions.json", text)
    put("MavlinkActionFileFuzzer", "actions.json.gz", gzip.compress(text, mtime=0))


def gnss():
    def crc24q(data):
        crc = 0
        for byte in data:
            crc ^= byte << 16
            for _ in range(8):
                crc <<= 1
                if crc & 0x1000000:
                    crc ^= 0x1864CFB
        return crc & 0xFFFFFF

    def rtcm(number, payload_length):
        payload = bytes([number >> 4, (number & 0xF) << 4]) + bytes(i & 0x7F for i in range(payload_length - 2))
        head = bytes([0xD3, payload_length >> 8, payload_length & 0xFF]) + payload
        return head + crc24q(head).to_bytes(3, "big")

    put("RTCMFrameFuzzer", "frames.bin", rtcm(1005, 19) + b"junk" + rtcm(1077, 300) + b"\xd3\x00\x00" + rtcm(1230, 4))
    put("NMEASentenceFuzzer", "sentences.txt",
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
        "$GPGLL,4916.45,N,12311.12,W,225444,A*31\n$GPZDA,201530.00,04,07,2024,00,00*6D\n")

    def ubx(cls, msg, payload):
        body = bytes([cls, msg]) + struct.pack("<H", len(payload)) + payload
        a = b = 0
        for byte in body:
            a = (a + byte) & 0xFF
            b = (b + a) & 0xFF
        return b"\xb5\x62" + body + bytes([a, b])

    def sbf(number, length):
        return b"$@\x00\x00" + struct.pack("<HH", number | (1 << 13), length) + bytes(length - 8)

    put("GPSStreamDemuxFuzzer", "mixed.bin",
        b"#ACK,ok\r\n" + ubx(0x01, 0x07, bytes(92)) + ubx(0x05, 0x01, b"") + rtcm(1005, 19)
        + b"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        + sbf(4007, 200) + sbf(5914, 26) + b"\xb5\xb5" + ubx(0x0A, 0x04, b"ROM") + b"ab\rc\n")


def ntrip_responses():
    # First byte: bit 0 picks the request (0 stream, 1 source table), the rest the split points.
    frame = bytes([0xD3, 0x00, 0x04, 0x3E, 0xD0, 0x00, 0x01, 0x12, 0x34, 0x56])
    put("NTRIPHttpDecoderFuzzer", "icy.bin", b"\x00ICY 200 OK\r\n" + frame * 3)
    put("NTRIPHttpDecoderFuzzer", "chunked.bin",
        b"\x02HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-A: b\r\n\r\n5;x=y\r\nabcde\r\n0\r\nX-T: 1\r\n\r\n")
    put("NTRIPHttpDecoderFuzzer", "busy.bin",
        b"\x04HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 503 Busy\r\nRetry-After: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
        b"Content-Length: 20\r\n\r\n<b>try</b> later   .")
    put("NTRIPHttpDecoderFuzzer", "table.bin",
        b"\x01SOURCETABLE 200 OK\r\nContent-Type: gnss/sourcetable\r\n\r\nSTR;A;B;RTCM 3;;2;GPS;N;DEU;48.1;11.5;1;0;x;none;B;N;0;\r\nENDSOURCETABLE\r\n")
    put("NTRIPHttpDecoderFuzzer", "length.bin", b"\x06HTTP/1.0 200 OK\r\nContent-Length: 3, 3\r\n\r\nabc")


def video_addresses():
    put("VideoSourceAddressFuzzer", "udp.txt", "udp://0.0.0.0:5600")
    put("VideoSourceAddressFuzzer", "udp265.txt", "udp265://[::1]:5601")
    put("VideoSourceAddressFuzzer", "mpegts.txt", "mpegts://192.168.1.2:8000")
    put("VideoSourceAddressFuzzer", "tcp.txt", "tcp://camera.local:5000")
    put("VideoSourceAddressFuzzer", "rtsp.txt", "rtsp://operator:secretpass1@10.0.0.5:8554/live?token=abc")
    put("VideoSourceAddressFuzzer", "hostport.txt", "127.0.0.1:5600")


def septentrio():
    # The link's first byte: bit 0 fixed position, bit 1 configure through the prompt, bit 3 the
    # target repairs SBF checksums. Then chunks, each after a byte that gives its size.
    def crc16(data):
        crc = 0
        for byte in data:
            crc ^= byte << 8
            for _ in range(8):
                crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
                crc &= 0xFFFF
        return crc

    def block(number, body):
        head = struct.pack("<HH", number, len(body) + 8) + body
        return b"$@" + struct.pack("<H", crc16(head)) + head

    def pvt(tow, mode, datum=0):
        body = struct.pack("<IHBBdddfffff", tow, 2300, mode, 0, 0.8, 0.15, 500.0, 48.0, 0.0, 0.0, 0.0, 90.0)
        body += bytes(73 - 8 - len(body)) + bytes([datum, 12]) + bytes(15) + struct.pack("<HH", 150, 250) + bytes(2)
        return block(4007, body)

    def chunked(stream):
        out = b""
        for i in range(0, len(stream), 64):
            piece = stream[i:i + 64]
            out += bytes([len(piece) - 1]) + piece
        return out

    replies = b"".join(b"$R: setDataInOut,%s,,-RTCMv3-RTCMv2-CMRv2\r\n" % port for port in (b"COM1", b"COM2", b"USB1", b"USB2"))
    replies += b"$R? setDataInOut,USB3: Invalid!\r\n$R? setDataInOut,USB4: Invalid!\r\nUSB1>"
    for command in (b"setSBFOutput, Stream1, USB1, none, off", b"setDataInOut, USB1, Auto, SBF", b"setGeodeticDatum, WGS84",
                    b"setDataInOut, USB1, Auto, RTCMv3+SBF", b"setPVTMode, Static, All, auto",
                    b"setSBFOutput, Stream1, USB1, +PVTGeodetic, msec500"):
        replies += b"$R: " + command + b"\r\n  " + command[3:] + b"\r\nUSB1>"
    rtcm = bytes([0xD3, 0x00, 0x04, 0x3E, 0xD0, 0x00, 0x01, 0x12, 0x34, 0x56])
    output = pvt(1000, 0x41) + pvt(1500, 0x03) + rtcm + pvt(1200, 0x03) + pvt(2000, 0x03, datum=1) + block(5914, bytes(16))
    put("SBFProtocolFuzzer", "survey.bin", b"\x0a" + chunked(replies + output))
    put("SBFProtocolFuzzer", "assumed.bin", b"\x09" + chunked(output))

    # A listened-to receiver: standard and proprietary NMEA, SBF blocks and corrections interleaved.
    def nmea(body):
        checksum = 0
        for byte in body:
            checksum ^= byte
        return b"$" + body + b"*%02X\r\n" % checksum

    passive = b""
    for second in range(4):
        time = b"%d.00" % (120000 + second)
        passive += nmea(b"GPGGA," + time + b",4730.0000,N,00815.0000,E,1,09,0.8,400.0,M,47.0,M,,")
        passive += nmea(b"GPRMC," + time + b",A,4730.0000,N,00815.0000,E,0.0,0.0,161226,,,A")
        passive += nmea(b"PASHR,POS,0,12," + time) + rtcm + pvt(1000 * second, 0x03)
    put("PassiveProtocolFuzzer", "mixed.bin", b"\x00" + chunked(passive))


def console_output():
    # What a shell and a refreshing tool send: prompt, redraws, colours, a character set choice,
    # a multi-byte character, warnings and errors.
    put("MAVLinkConsoleFuzzer", "shell.bin",
        b"nsh> top\r\n\x1b[H\x1b[2JProcesses: 3 total\r\n\x1b[K WARN  [a] b\r\nERROR c\r\n"
        b"\x1b[1;32mok\x1b[0m\x1b(B\x1b7caf\xc3\xa9\tx\r\n")


if __name__ == "__main__":
    ulog()
    dataflash()
    exif()
    kml()
    shapefile()
    geojson()
    json_documents()
    fact_metadata()
    archives()
    telemetry_log()
    tile_sets()
    terrain_tiles()
    terrarium_tiles()
    image_transmission()
    mavlink_actions()
    gnss()
    video_addresses()
    console_output()
    septentrio()
    ntrip_responses()
