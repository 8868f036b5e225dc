#!/usr/bin/env python3
"""Loopback tile server for the GeoMap tile source tests.

Serves, on 127.0.0.1 and a free port (printed as "PORT <n>" once listening):
  /elev/terrarium/{z}/{x}/{y}.png  Terrarium elevation tiles of an analytic surface: a tilted
                                   plane plus a cone (see height_at)
  /img/{z}/{x}/{y}.png             imagery: one flat colour per tile (see tile_colour)
  /bing/...                        the same imagery for Bing-style addresses (quad keys)

Faults: the JSON object in <root>/faults.json (read on every request) maps a request path
(without query) to a mode: "404", "500", "empty", "html" (an HTML page with status 200),
"big" (a 512 x 512 PNG), "slow" (no answer for 13 s), "placeholder" (the bytes of
<root>/placeholder.png), "delay:<seconds>" (the normal answer, later) or "delay404:<seconds>"
(a 404, later).
Every request path is appended to <root>/requests.log before it is answered.
"""

import io
import json
import math
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from PIL import Image

HALF_WORLD = 20037508.342789244
EARTH_RADIUS = 6378137.0

# The surface: plane and cone centred at longitude 8.54, latitude 47.37.
CENTRE_LON = 8.54
CENTRE_LAT = 47.37
CENTRE_X = EARTH_RADIUS * math.radians(CENTRE_LON)
CENTRE_Y = EARTH_RADIUS * math.log(math.tan(math.pi / 4 + math.radians(CENTRE_LAT) / 2))
PLANE_BASE = 400.0
PLANE_SLOPE_X = 0.01
PLANE_SLOPE_Y = 0.02
CONE_HEIGHT = 300.0
CONE_RADIUS = 3000.0


def height_at(mx, my):
    dx = mx - CENTRE_X
    dy = my - CENTRE_Y
    cone = max(0.0, CONE_HEIGHT * (1.0 - math.hypot(dx, dy) / CONE_RADIUS))
    return PLANE_BASE + PLANE_SLOPE_X * dx + PLANE_SLOPE_Y * dy + cone


def tile_colour(z, x, y):
    return ((x * 67 + z * 13) % 256, (y * 101 + z * 29) % 256, ((x + y) * 37 + z * 71) % 256)


def png_bytes(image):
    out = io.BytesIO()
    image.save(out, format="PNG")
    return out.getvalue()


def terrarium_tile(z, x, y):
    span = 2.0 * HALF_WORLD / (1 << z)
    data = bytearray(256 * 256 * 3)
    i = 0
    for row in range(256):
        my = HALF_WORLD - (y + (row + 0.5) / 256.0) * span
        for col in range(256):
            mx = -HALF_WORLD + (x + (col + 0.5) / 256.0) * span
            value = height_at(mx, my) + 32768.0
            whole = math.floor(value)
            data[i] = max(0, min(255, int(whole) // 256))
            data[i + 1] = int(whole) % 256
            data[i + 2] = max(0, min(255, int((value - whole) * 256.0)))
            i += 3
    return png_bytes(Image.frombytes("RGB", (256, 256), bytes(data)))


def imagery_tile(z, x, y, size=256):
    return png_bytes(Image.new("RGB", (size, size), tile_colour(z, x, y)))


def quad_key_to_tile(quad):
    x = y = 0
    for digit in quad:
        x = (x << 1) | (int(digit) & 1)
        y = (y << 1) | ((int(digit) >> 1) & 1)
    return len(quad), x, y


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."
    log_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def _faults(self):
        try:
            with open(os.path.join(self.root, "faults.json"), encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    def _send(self, status, body, content_type="image/png"):
        try:
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except OSError:
            pass

    def _tile(self, path):
        parts = path.strip("/").split("/")
        if parts[0] == "elev" and len(parts) == 5 and parts[1] == "terrarium" and parts[4].endswith(".png"):
            return terrarium_tile(int(parts[2]), int(parts[3]), int(parts[4][:-4]))
        if parts[0] == "img" and len(parts) == 4 and parts[3].endswith(".png"):
            return imagery_tile(int(parts[1]), int(parts[2]), int(parts[3][:-4]))
        if parts[0] == "bing" and len(parts) == 3 and parts[1] == "tiles":
            name = parts[2].split(".")[0]
            z, x, y = quad_key_to_tile(name[1:])
            return imagery_tile(z, x, y)
        return None

    def do_GET(self):
        path = self.path.split("?")[0]
        with Handler.log_lock:
            with open(os.path.join(self.root, "requests.log"), "a", encoding="utf-8") as log:
                log.write(path + "\n")
        mode = self._faults().get(path, "")
        if mode == "404":
            return self._send(404, b"not found", "text/plain")
        if mode == "500":
            return self._send(500, b"server error", "text/plain")
        if mode == "empty":
            return self._send(200, b"")
        if mode == "html":
            return self._send(200, b"<html><body>Tile service maintenance</body></html>", "text/html")
        if mode == "big":
            return self._send(200, imagery_tile(0, 0, 0, 512))
        if mode == "slow":
            time.sleep(13)
            return self._send(200, b"")
        if mode == "placeholder":
            with open(os.path.join(self.root, "placeholder.png"), "rb") as f:
                return self._send(200, f.read())
        if mode.startswith("delay404:"):
            time.sleep(float(mode[9:]))
            return self._send(404, b"not found", "text/plain")
        if mode.startswith("delay:"):
            time.sleep(float(mode[6:]))
        try:
            body = self._tile(path)
        except ValueError:
            body = None
        if body is None:
            return self._send(404, b"not found", "text/plain")
        return self._send(200, body)


def main():
    Handler.root = sys.argv[1] if len(sys.argv) > 1 else "."
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
