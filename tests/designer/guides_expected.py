# What the designer canvas's guides should be, computed from their definition with numpy's single
# precision where the canvas computes in floats: ruler ticks and labels, grid steps and marks, and
# cut-mark lines. Reads a JSON list of cases on stdin, writes a JSON list of answers.
import json
import sys

import numpy as np

f = np.float32
INCH_TABLES = [(64, [100, 13, 25, 13, 50, 13, 25, 13, 75, 13, 25, 13, 50, 13, 25, 13]),
               (32, [100, 0, 25, 0, 50, 0, 25, 0, 75, 0, 25, 0, 50, 0, 25, 0]),
               (16, [100, 0, 0, 0, 50, 0, 0, 0, 75, 0, 0, 0, 50, 0, 0, 0]),
               (8, [100] + [0] * 7 + [50] + [0] * 7),
               (0, [100] + [0] * 15)]
METRIC_TABLES = [(40, [100, 25, 25, 25, 25, 50, 25, 25, 25, 25]),
                 (8, [100, 0, 0, 0, 0, 50, 0, 0, 0, 0]),
                 (0, [100] + [0] * 9)]


def half_inch(r):
    return f(r * 0.5)


def half_cm(r):
    return f(r / 2.54 * 0.5)


def ruler_ticks(r, p, length, metric):
    p = f(p)
    if not p >= f(1) or length < 1:
        return 0, []
    m = 1
    minimum = half_cm(r) if metric else half_inch(r)
    while p < minimum:
        p = f(p * f(2))
        m *= 2
    table = next(t for limit, t in (METRIC_TABLES if metric else INCH_TABLES) if p >= limit)
    step = f(p / f(len(table)))
    pos = f(0)
    ticks = []
    while pos <= length:
        for e in table:
            if pos > length:
                break
            if e:
                ticks.append([int(pos + f(0.5)), e])
            pos = f(pos + step)
    return m, ticks


def rulers(c):
    u, w, h = c['units'], c['w'], c['h']
    l, t, r, b = c['page']
    W, H = r - l, b - t
    dx, dy = c['dpi']
    if u == 1:
        metric = c['metric']
        across, down = (dx, W / w, W, metric), (dy, H / h, H, metric)
    elif u == 3:
        across, down = (dx, W / w, W, False), (dy, H / h, H, False)
    elif u == 4:
        across, down = (dx, W / (w / 10), W, True), (dy, H / (h / 10), H, True)
    else:
        return {'h': [], 'v': [], 'hl': [], 'vl': []}
    lift = max(0, c['leading'] - 1)
    hr, vr = c['hruler'], c['vruler']
    out = {'h': [], 'v': [], 'hl': [], 'vl': []}
    for axis, (res, ppu, length, metric) in (('h', across), ('v', down)):
        m, ticks = ruler_ticks(res, ppu, length, metric)
        majors = 0
        for o, e in ticks:
            if axis == 'h':
                x = l + o
                out['h'].append([x, hr[3] - (hr[3] - hr[1]) * e // 100, x, hr[3]])
                at = [x + dx // 24, hr[1] - lift]
            else:
                y = t + o
                out['v'].append([vr[2] - (vr[2] - vr[0]) * e // 100, y, vr[2], y])
                at = [vr[0] - lift, y - dy // 24]
            if e == 100:
                if majors % 2 == 1:
                    out[axis + 'l'].append([at[0], at[1], str(majors * m)])
                majors += 1
    return out


def grid_step(s, n, r, p, minimum):
    major = f(p * s)
    if not major >= f(1) or not np.isfinite(major):
        return None
    while major < minimum:
        s *= 2
        major = f(major * f(2))
    n = 1 if n < 1 else n
    if f(n) > f(major * f(0.25)):
        n = int(f(major * f(0.25)))
    if n == 0:
        n = 1
    return [major, f(p * (s / n)), s, s / n, n]


def by_option(metric):
    return (lambda r: half_cm(r)) if metric else (lambda r: half_inch(r))


def grid(c):
    u, w, h = c['units'], c['w'], c['h']
    l, t, r, b = c['page']
    px, py = (r - l) / w, (b - t) / h
    dx, dy = c['dpi']
    s = c['settings']
    option = by_option(c['metric'])
    steps = None
    if u == 1:
        if s['abstractAuto']:
            steps = [grid_step(1.0, 2, dx, px, option(dx)), grid_step(1.0, 2, dy, py, option(dy))]
        elif s['abstractUnits'] == 0:
            sp, n = s['abstractSpacing'], s['abstractSubdivisions']
            steps = [grid_step(sp, n, dx, px, option(dx)), grid_step(sp, n, dy, py, option(dy))]
        elif s['abstractUnits'] == 1:
            sp, n = s['abstractSpacing'], s['abstractSubdivisions']
            steps = [grid_step(w * sp / 100, n, dx, px, option(dx)), grid_step(h * sp / 100, n, dy, py, option(dy))]
    elif u in (3, 4):
        sp, n, units = s['absoluteSpacing'], s['absoluteSubdivisions'], s['absoluteUnits']
        if s['absoluteAuto']:
            if u == 3:
                steps = [grid_step(1.0, 4, dx, px, half_inch(dx)), grid_step(1.0, 4, dy, py, half_inch(dy))]
            else:
                steps = [grid_step(10.0, 2, dx, px, half_cm(dx)), grid_step(10.0, 2, dy, py, half_cm(dy))]
        elif units == 2:
            steps = [grid_step(w * sp / 100, n, dx, px, option(dx)), grid_step(h * sp / 100, n, dy, py, option(dy))]
        elif u == 3 and units == 0:
            steps = [grid_step(sp, n, dx, px, half_inch(dx)), grid_step(sp, n, dy, py, half_inch(dy))]
        elif u == 3 and units == 1:
            steps = [grid_step(sp, n, dx, px / 2.54, half_cm(dx)), grid_step(sp, n, dy, py / 2.54, half_cm(dy))]
            for st in steps:
                if st:
                    st[2] *= 1 / 2.54
                    st[3] *= 1 / 2.54
        elif u == 4 and units == 0:
            steps = [grid_step(sp, n, dx, px * 25.4, half_inch(dx)), grid_step(sp, n, dy, py * 25.4, half_inch(dy))]
            for st in steps:
                if st:
                    st[2] *= 25.4
                    st[3] *= 25.4
        elif u == 4 and units == 1:
            steps = [grid_step(10 * sp, n, dx, px, half_cm(dx)), grid_step(10 * sp, n, dy, py, half_cm(dy))]
    if not steps or steps[0] is None or steps[1] is None:
        return {'steps': None, 'major': [], 'minor': []}
    (Mx, mx, _, _, nx), (My, my, _, _, ny) = steps

    def pix(v):
        return int(f(v) + f(0.5))

    major, minor = [], []

    def add_minor(x, y):
        minor.extend([[pix(x) - 1, pix(y) - 1], [pix(x), pix(y)]])

    def minor_columns(x, y):
        for k in range(1, nx):
            xx = f(x + f(f(k) * mx))
            if pix(xx) > r:
                break
            add_minor(xx, y)

    y = f(t)
    while pix(y) < b:
        x = f(l)
        while pix(x) < r:
            major.append([pix(x), pix(y)])
            minor_columns(x, y)
            x = f(x + Mx)
        for j in range(1, ny):
            yy = f(y + f(f(j) * my))
            if pix(yy) >= b:
                break
            x = f(l)
            while pix(x) <= r:
                add_minor(x, yy)
                minor_columns(x, yy)
                x = f(x + Mx)
        y = f(y + My)
    return {'steps': [[float(v) for v in st] for st in steps], 'major': major, 'minor': minor}


# Offsets convert only between inches (3), millimetres (4) and twips (5).
CONVERSIONS = {(3, 4): lambda v: v * 25.4, (3, 5): lambda v: v * 1440, (4, 3): lambda v: v / 25.4,
               (4, 5): lambda v: v * 56.69291338582677, (5, 3): lambda v: v / 1440,
               (5, 4): lambda v: v / 56.69291338582677}


def truncated_div(a, b):
    """Integer division rounding towards zero, as C's."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def cuts(c):
    l, t, r, b = c['page']
    fl, ft, fr, fb = c['frame']
    out = {'hard': [], 'soft': []}
    for offset, hard in c['marks']:
        v = CONVERSIONS.get((c['markUnits'], c['units']), lambda v: v)(offset)
        if c['alongX']:
            x = l + int(v * (r - l) / c['w'] + 0.5)
            line = [x, t + truncated_div((ft - t) * 2, 3), x, b + truncated_div((fb - b) * 2, 3)]
        else:
            y = t + int(v * (b - t) / c['h'] + 0.5)
            line = [l + truncated_div((fl - l) * 2, 3), y, r + truncated_div((fr - r) * 2, 3), y]
        out['hard' if hard else 'soft'].append(line)
    return out


answers = []
for case in json.load(sys.stdin):
    answers.append({'rulers': rulers, 'grid': grid, 'cuts': cuts}[case['kind']](case))
print(json.dumps(answers))
