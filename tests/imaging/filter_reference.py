#!/usr/bin/env python3
"""The independent side of the colour filter tests, written from the filters' description and the
tone curve of the picture corrections alone, with numpy over whole pictures.

Usage: filter_reference.py <in.png> <out.png> bw <a> <b>
       filter_reference.py <in.png> <out.png> sepia <hue> <a> <b>
       filter_reference.py <in.png> <out.png> cross <a> <b> <c>
Reads an RGB picture, applies the filter and writes the result as an RGB PNG. The values are taken
as single-precision floats, as the filters keep them.

- Tone curve (gamma g, input window [in_lo, in_hi], output window [out_lo, out_hi]): below the window
  out_lo, above it out_hi, inside out_lo + trunc((d / in_range)^(1 / g) x out_range + 0.5), the
  quotients and the product in single precision, the power in double narrowed to single, the 0.5
  added in double; clamped to 0..255. A gamma of 0 counts as 1.
- Master curve (gamma a, contrast b): t = trunc(b x 255) / 2 toward zero; 0 <= b <= 1 narrows the
  input window to [t, 255 - t], -1 <= b < 0 the output window to [-t, 255 + t].
- Luma: (77 R + 150 G + 29 B + 128) >> 8.
- Black and white: every channel = master[luma].
- Sepia: l = master[luma] / 255 coloured at hue h (degrees modulo 360) with HSL saturation 0.35, as
  CSS converts HSL to RGB; each channel rounded half up.
- Cross processing: red through smoothstep 3t^2 - 2t^3, green through t + 0.5 (smoothstep - t), blue
  24 + i x 200 / 255, each rounded half up; then each channel through the master curve; then the
  saturation: m = round half up of 256 (1 + c), y the luma of the result, c' = clamp(y + (((c - y) m + 128) >> 8)).
"""
import math
import sys

import numpy as np
from PIL import Image

F = np.float32


def tone_curve(g, in_lo, in_hi, out_lo, out_hi):
    g = F(g)
    if g == 0:
        g = F(1)
    in_range, out_range = in_hi - in_lo, out_hi - out_lo
    exponent = F(1) / g
    out = np.zeros(256, dtype=np.int64)
    for i in range(256):
        if i < in_lo:
            v = out_lo
        elif i > in_hi:
            v = out_hi
        else:
            q = F(i - in_lo) / F(in_range)
            p = F(np.float64(q) ** np.float64(exponent))
            v = out_lo + int(np.float64(p * F(out_range)) + 0.5)
        out[i] = min(max(v, 0), 255)
    return out


def master_curve(a, b):
    b = F(b)
    t = int(math.trunc(int(b * F(255)) / 2))
    if 0 <= b <= 1:
        return tone_curve(a, t, 255 - t, 0, 255)
    if -1 <= b < 0:
        return tone_curve(a, 0, 255, -t, 255 + t)
    return tone_curve(a, 0, 255, 0, 255)


def luma(rgb):
    return (77 * rgb[..., 0] + 150 * rgb[..., 1] + 29 * rgb[..., 2] + 128) >> 8


def half_up(v):
    return np.floor(np.asarray(v, dtype=np.float64) + 0.5).astype(np.int64)


def hsl_channel(p, q, t):
    t = np.where(t < 0, t + 1, t)
    t = np.where(t > 1, t - 1, t)
    return np.where(t < 1 / 6, p + (q - p) * 6 * t,
                    np.where(t < 1 / 2, q, np.where(t < 2 / 3, p + (q - p) * (2 / 3 - t) * 6, p)))


def black_white(rgb, a, b):
    y = master_curve(a, b)[luma(rgb)]
    return np.stack([y, y, y], axis=-1)


def sepia(rgb, hue, a, b):
    l = master_curve(a, b)[luma(rgb)] / 255.0
    h = (hue % 360) / 360.0
    s = 0.35
    q = np.where(l < 0.5, l * (1 + s), l + s - l * s)
    p = 2 * l - q
    return np.stack([half_up(255 * hsl_channel(p, q, h + 1 / 3)), half_up(255 * hsl_channel(p, q, h)),
                     half_up(255 * hsl_channel(p, q, h - 1 / 3))], axis=-1)


def cross(rgb, a, b, c):
    t = np.arange(256) / 255.0
    smooth = t * t * (3 - 2 * t)
    curves = [half_up(255 * (t + 1.0 * (smooth - t))), half_up(255 * (t + 0.5 * (smooth - t))),
              half_up(24 + np.arange(256) * 200.0 / 255)]
    master = master_curve(a, b)
    out = np.stack([master[curves[k]][rgb[..., k]] for k in range(3)], axis=-1)
    m = int(math.floor(256 * (1 + float(F(c))) + 0.5))
    y = luma(out)[..., None]
    return np.clip(y + (((out - y) * m + 128) >> 8), 0, 255)


def main(argv):
    rgb = np.asarray(Image.open(argv[1]).convert("RGB"), dtype=np.int64)
    kind, values = argv[3], [float(v) for v in argv[4:]]
    if kind == "bw":
        out = black_white(rgb, *values)
    elif kind == "sepia":
        out = sepia(rgb, int(values[0]), *values[1:])
    else:
        out = cross(rgb, *values)
    Image.fromarray(out.astype(np.uint8), "RGB").save(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
