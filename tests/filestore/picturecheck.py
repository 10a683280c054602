#!/usr/bin/env python3
"""Checks a picture the job file store made against an independent computation from its source,
both PNG files. Exit 0 when they agree, else 1 with the difference on stdout.

usage:
  picturecheck.py turns <source> <result> <quarter turns> <flip vertical> <flip horizontal> [<tolerance>]
      numpy flipud, fliplr, then rot90 (counter-clockwise); exact, or within a mean difference for
      pictures stored in a lossy form
  picturecheck.py table <source> <result> <red> <green> <blue> <intensity> <contrast>
      exact: every channel through its tone curve, then through the master curve
  picturecheck.py rotate <source> <result> <degrees>
      within tolerance of PIL's bicubic rotate (counter-clockwise, white corners)
"""
import struct
import sys

import numpy as np
from PIL import Image


def rgb(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int32)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def gamma(step):
    # 1 + 2v/40 from 0 up, 1 - 0.5v/(-40) below; a gamma of exactly 0 counts as 1.
    g = 1 + 2 * step / 40 if step >= 0 else 1 - 0.5 * step / -40
    g = f32(g)
    return 1.0 if g == 0 else g


def curve(g, in_lo=0, in_hi=255, out_lo=0, out_hi=255):
    in_range, out_range = in_hi - in_lo, out_hi - out_lo
    table = []
    for i in range(256):
        if i < in_lo:
            table.append(out_lo)
        elif i > in_hi:
            table.append(out_hi)
        else:
            q = f32(f32((i - in_lo) / in_range) ** f32(1 / g))
            table.append(out_lo + int(f32(q * out_range) + 0.5))
    return np.array(table, dtype=np.int32)


def tone_curves(red, green, blue, intensity, contrast):
    balance = [f32(0.5 * red - 0.25 * green - 0.25 * blue), f32(0.5 * green - 0.25 * red - 0.25 * blue),
               f32(0.5 * blue - 0.25 * red - 0.25 * green)]
    k = f32(contrast / 20 * 0.4) if contrast >= 0 else f32(contrast / -20 * -0.4)
    t = int(int(k * 255) / 2)
    if 0 <= k <= 1:
        master = curve(gamma(intensity), in_lo=t, in_hi=255 - t)
    else:
        master = curve(gamma(intensity), out_lo=-t, out_hi=255 + t)
    return master, [curve(gamma(b)) for b in balance]


def fail(message):
    print(message)
    sys.exit(1)


def main():
    command, source, result = sys.argv[1], rgb(sys.argv[2]), rgb(sys.argv[3])
    args = sys.argv[4:]
    if command == "turns":
        turns, flip_v, flip_h = (int(a) for a in args[:3])
        tolerance = float(args[3]) if len(args) > 3 else 0
        expected = source
        if flip_v:
            expected = np.flipud(expected)
        if flip_h:
            expected = np.fliplr(expected)
        expected = np.rot90(expected, turns)
        if expected.shape != result.shape:
            fail("turned sizes differ: %s against %s" % (expected.shape, result.shape))
        mean = np.abs(expected - result).mean()
        if mean > tolerance:
            fail("turned pictures differ by %.2f on average" % mean)
    elif command == "table":
        master, colours = tone_curves(*(int(a) for a in args))
        expected = np.stack([master[colours[c][source[:, :, c]]] for c in range(3)], axis=2)
        if not np.array_equal(expected, result):
            diff = np.argwhere(expected != result)[0]
            fail("tables differ first at %s: %d against %d" % (diff, expected[tuple(diff)], result[tuple(diff)]))
    elif command == "rotate":
        image = Image.open(sys.argv[2]).convert("RGB")
        expected = np.asarray(image.rotate(float(args[0]), resample=Image.BICUBIC, fillcolor=(255, 255, 255)))
        expected = expected.astype(np.int32)
        if expected.shape != result.shape:
            fail("sizes differ: %s against %s" % (expected.shape, result.shape))
        # Edges depend on how each resampler treats the border: compare the middle half.
        h, w = result.shape[:2]
        middle = (slice(h // 4, h - h // 4), slice(w // 4, w - w // 4))
        mean = np.abs(expected[middle] - result[middle]).mean()
        if mean > 6:
            fail("mean difference %.2f in the middle" % mean)
        # The corners are the fill colour.
        for y, x in ((0, 0), (0, w - 1), (h - 1, 0), (h - 1, w - 1)):
            if not (result[y, x] >= 250).all():
                fail("corner %d,%d is %s" % (y, x, result[y, x]))
    else:
        fail("unknown command " + command)


if __name__ == "__main__":
    main()
