#!/usr/bin/env python3
"""The independent side of the look-up table tests, written from the table's description alone.

Usage:
  lut_reference.py table '<json: four lists of [x, y] points>'
      prints the 4 x 256 columns of the monotone cubic of Fritsch and Carlson as JSON, computed with
      numpy over all inputs at once
  lut_reference.py read <file> [offset]
      reads one HVZL record at the offset and prints {"version", "kind", "curves": [{"interpolation",
      "points"}], "table": [4 x 256], "end": offset after the record} as JSON
  lut_reference.py golden <file>
      writes the golden record of version 1 (tests/imaging/fixtures/lut-v1-output.hvzl): kind 2 (output),
      master (0,0) (64,40) (192,220) (255,255), red (0,20) (255,235), green and blue the identity, and a
      table that is NOT what the curves give today: each column joins the points by straight lines
      (rounded half up), as a table of an older interpolation would be kept
"""
import json
import struct
import sys

import numpy as np

MAGIC = b"HVZL"


def fritsch_carlson(points):
    """One column: the curve through the points, evaluated at 0..255, clamped and rounded half up."""
    x = np.array([p[0] for p in points], dtype=np.float64)
    y = np.array([p[1] for p in points], dtype=np.float64)
    n = len(x)
    d = np.diff(y) / np.diff(x)
    m = np.empty(n)
    m[0], m[-1] = d[0], d[-1]
    inner = (d[:-1] + d[1:]) / 2
    m[1:-1] = np.where(d[:-1] * d[1:] <= 0, 0.0, inner)
    # The limiting step runs interval by interval: each may change the next one's left slope.
    for k in range(n - 1):
        if d[k] == 0:
            m[k] = m[k + 1] = 0.0
            continue
        a, b = m[k] / d[k], m[k + 1] / d[k]
        s = a * a + b * b
        if s > 9:
            tau = 3 / np.sqrt(s)
            m[k] = tau * a * d[k]
            m[k + 1] = tau * b * d[k]
    i = np.arange(256, dtype=np.float64)
    k = np.clip(np.searchsorted(x, i, side="left") - 1, 0, n - 2)
    h = x[k + 1] - x[k]
    t = (i - x[k]) / h
    t2 = t * t
    t3 = t2 * t
    v = ((2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * m[k]
         + (-2 * t3 + 3 * t2) * y[k + 1] + (t3 - t2) * h * m[k + 1])
    return np.floor(np.clip(v, 0, 255) + 0.5).astype(np.uint8)


def linear(points):
    x = [p[0] for p in points]
    y = [p[1] for p in points]
    return np.floor(np.interp(np.arange(256), x, y) + 0.5).astype(np.uint8)


def read(data, at):
    magic, version, kind = struct.unpack_from("<4sHB", data, at)
    assert magic == MAGIC and version == 1, (magic, version)
    at += 7
    curves = []
    for _ in range(4):
        interpolation, n = struct.unpack_from("<BB", data, at)
        at += 2
        points = [list(struct.unpack_from("<BB", data, at + 2 * j)) for j in range(n)]
        at += 2 * n
        curves.append({"interpolation": interpolation, "points": points})
    table = data[at:at + 1024]
    assert len(table) == 1024, len(table)
    at += 1024
    columns = [list(table[c * 256:(c + 1) * 256]) for c in range(4)]
    return {"version": version, "kind": kind, "curves": curves, "table": columns, "end": at}


def write(kind, curves, columns):
    out = bytearray(MAGIC + struct.pack("<HB", 1, kind))
    for points in curves:
        out += struct.pack("<BB", 1, len(points))
        for x, y in points:
            out += struct.pack("<BB", x, y)
    for column in columns:
        out += bytes(column)
    return bytes(out)


GOLDEN_CURVES = [[(0, 0), (64, 40), (192, 220), (255, 255)], [(0, 20), (255, 235)],
                 [(0, 0), (255, 255)], [(0, 0), (255, 255)]]


def main():
    command = sys.argv[1]
    if command == "table":
        curves = json.loads(sys.argv[2])
        print(json.dumps([fritsch_carlson(points).tolist() for points in curves]))
    elif command == "read":
        data = open(sys.argv[2], "rb").read()
        print(json.dumps(read(data, int(sys.argv[3]) if len(sys.argv) > 3 else 0)))
    elif command == "golden":
        record = write(2, GOLDEN_CURVES, [linear(points) for points in GOLDEN_CURVES])
        open(sys.argv[2], "wb").write(record)
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
