#!/usr/bin/python3
"""Triangulates polygons with mapbox-earcut (python3-mapbox-earcut) for the building mesh tests.

Reads a JSON list of polygons from standard input, each a list of rings of [x, y] points (the
first ring the outline, the others holes), and writes one JSON object per polygon: the number of
triangles and the sum of their areas."""
import json
import sys

import mapbox_earcut
import numpy as np


def main():
    answers = []
    for rings in json.load(sys.stdin):
        points = [p for ring in rings for p in ring]
        ends = np.cumsum([len(ring) for ring in rings]).astype(np.uint32)
        if not points:
            answers.append({"triangles": 0, "area": 0.0})
            continue
        vertices = np.array(points, dtype=np.float64).reshape(-1, 2)
        indices = mapbox_earcut.triangulate_float64(vertices, ends)
        area = 0.0
        for t in range(0, len(indices), 3):
            (ax, ay), (bx, by), (cx, cy) = (vertices[i] for i in indices[t:t + 3])
            area += abs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2.0
        answers.append({"triangles": len(indices) // 3, "area": area})
    json.dump(answers, sys.stdout)


if __name__ == "__main__":
    main()
