#!/usr/bin/env python3
"""Checks a hue strip against Python's colorsys, written from the strip's rule alone.

Usage: hue_reference.py <picture.ppm> <left> <top> <width> <height> <enabled 0/1> <strip width>
The picture is a binary PPM (P6) of the strip; the given rectangle of it is checked. Column x of
a strip W wide shows hue (x * 400 // W - 20) mod 360, row y saturation 0.1 + 0.4 y / h and value 0.9 - 0.3 y / h;
the disabled look is grey 0.3 r + 0.59 g + 0.11 b. Every channel must lie within 1 of the
reference. Prints the number of pixels checked; exits 1 on a mismatch.
"""
import colorsys
import sys


def read_ppm(path):
    data = open(path, "rb").read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    return width, pixels


def main():
    path, left, top, w, h, enabled, strip = sys.argv[1], *map(int, sys.argv[2:8])
    width, pixels = read_ppm(path)
    bad = 0
    for y in range(h):
        s = 0.1 + 0.4 * y / h
        v = 0.9 - 0.3 * y / h
        for x in range(left, left + w):
            hue = (x * 400 // strip - 20) % 360
            r, g, b = (int(c * 255) for c in colorsys.hsv_to_rgb(hue / 360, s, v))
            if not enabled:
                r = g = b = int(0.3 * r + 0.59 * g + 0.11 * b)
            at = ((top + y) * width + x) * 3
            got = pixels[at:at + 3]
            if any(abs(a - e) > 1 for a, e in zip(got, (r, g, b))):
                if bad < 5:
                    print(f"({x},{y}) hue {hue}: got {tuple(got)}, expected {(r, g, b)}")
                bad += 1
    print(w * h)
    sys.exit(1 if bad else 0)


main()
