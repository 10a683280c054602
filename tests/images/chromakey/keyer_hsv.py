# The spill page's colour conversions written from their formulas, each checked once against
# Python's colorsys (within the truncations), for the table of colours the test sends on stdin:
# {"hsv": [[h, s, v], ...], "rgb": [[r, g, b], ...]} -> {"hsv": [[r, g, b], ...], "rgb": [[h, s, v], ...]}.
import colorsys
import json
import sys


def hsv_to_rgb(h, s, v):
    if s == 0:
        g = int(v * 255) & 0xFF
        return [g, g, g]
    h = (h + 360) % 360
    i = h // 60
    f = h / 60 - i
    p = (1 - s) * v * 255
    q = (1 - f * s) * v * 255
    t = (1 - (1 - f) * s) * v * 255
    V = v * 255
    r, g, b = [(V, t, p), (q, V, p), (p, V, t), (p, q, V), (t, p, V), (V, p, q)][i]
    return [int(r) & 0xFF, int(g) & 0xFF, int(b) & 0xFF]


def rgb_to_hsv(r, g, b):
    hi, lo = max(r, g, b), min(r, g, b)
    v = hi / 255
    if hi == lo:
        return [0, 0.0, v]
    d = hi - lo
    s = d / hi
    if r == hi:
        h = 60 * (g - b) / d
    elif g == hi:
        h = (2 + (b - r) / d) * 60
    else:
        h = (4 + (r - g) / d) * 60
    return [(int(h) + 360) % 360, s, v]


table = json.load(sys.stdin)
out = {"hsv": [], "rgb": []}
for h, s, v in table["hsv"]:
    mine = hsv_to_rgb(h, s, v)
    ref = [c * 255 for c in colorsys.hsv_to_rgb(((h + 360) % 360) / 360, s, v)]
    assert all(abs(a - b) < 1 + 1e-9 for a, b in zip(mine, ref)), (h, s, v, mine, ref)
    out["hsv"].append(mine)
for r, g, b in table["rgb"]:
    mine = rgb_to_hsv(r, g, b)
    h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
    assert abs(mine[1] - s) < 1e-9 and abs(mine[2] - v) < 1e-9, (r, g, b, mine)
    assert min(abs(mine[0] - h * 360), 360 - abs(mine[0] - h * 360)) < 1.0, (r, g, b, mine, h * 360)
    out["rgb"].append(mine)
print(json.dumps(out))
