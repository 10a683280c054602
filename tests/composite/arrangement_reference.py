#!/usr/bin/env python3
"""An independent reference of the composite arrangement solver, for the tests to compare against.

Reads JSON on stdin: {"requests": [...], "brute": bool}. A request holds "areas" (each with frame
[units, cx, cy, w, h, rotation], holes, align, valign, place, mirror, fill, board, grouped, groups,
firstRow, lastRow), "groups" ([{names, id, count, areas}] in the order of their name sets),
"scale" [sx, sy, ox, oy], "shape" and "boardSize" [units, w, h, rotation], "count", "flags",
"overlap" [horizontal, vertical], "ownNames" and optionally "cancelAt" (the call of the cancel test
that first answers true). Writes one result per request: {"ok", "message", "placements"} and with
"brute" the largest common cell width at which the areas' plain grids hold the count.

Written from the description of the solver, not from the C++ code: arithmetic is kept in the order
the description gives so that results agree to the bit. The mends the program makes to the
description are kept too: no run count below zero, a row with nothing left drops the rest of its
due, a removal pass that changes nothing ends the loop, the top-up goes to the nearest free row with
a run, an area that takes the last of its group's cells takes the rest of the quota, the board box
moves with the block, a grid with no rows or cells lays out with its own rows and fill 1, and grids
beyond 2^22 cells or requests with sizes that are not finite end the pivot.
"""
import json
import math
import struct
import sys

MAX_CELLS = 1 << 22
MM_PER_INCH = 25.4
TWIPS_PER_MM = 56.69291338582677


class OutOfRange(Exception):
    pass


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def div(a, b):
    """IEEE division: Python raises where C gives infinities or NaN."""
    try:
        return a / b
    except ZeroDivisionError:
        if a == 0 or math.isnan(a):
            return math.nan
        return math.copysign(math.inf, a) * math.copysign(1.0, b)


def idiv(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


# ---- frame maths --------------------------------------------------------------------------------

def convert(length, frm, to):
    if frm == 3 and to == 4:
        return length * MM_PER_INCH
    if frm == 3 and to == 5:
        return length * 1440
    if frm == 4 and to == 3:
        return length / MM_PER_INCH
    if frm == 4 and to == 5:
        return length * TWIPS_PER_MM
    if frm == 5 and to == 3:
        return length / 1440
    if frm == 5 and to == 4:
        return length / TWIPS_PER_MM
    return length


def round5(v):
    return math.trunc(v * 100000 + (0.5 if v >= 0 else -0.5)) / 100000


def rotate(x, y, cx, cy, t):
    if t == 0:
        return x, y
    if t == 0.25:
        return (cx - cy) + y, (cx + cy) - x
    if t == 0.5:
        return (cx + cx) - x, (cy + cy) - y
    if t == 0.75:
        return (cx + cy) - y, (cy - cx) + x
    f = t - math.trunc(t)
    th = (f + f) * 3.141592653589793
    c, s = math.cos(th), math.sin(th)
    dx, dy = x - cx, y - cy
    return round5((dx * c + cx) + dy * s), round5((dy * c + cy) - dx * s)


def corner(f, which):
    u, cx, cy, w, h, r = f
    xs = {"l": cx - w * 0.5, "r": (w - w * 0.5) + cx}
    ys = {"t": cy - h * 0.5, "b": (h - h * 0.5) + cy}
    return rotate(xs[which[1]], ys[which[0]], cx, cy, r)


def bounding(f):
    u, cx, cy, w, h, r = f
    if r == 0 or r == 0.5:
        return [u, cx, cy, w, h, 0]
    if r == 0.25 or r == 0.75:
        return [u, cx, cy, h, w, 0]
    pts = [corner(f, k) for k in ("tl", "tr", "br", "bl")]
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return [u, cx, cy, max(xs) - min(xs), max(ys) - min(ys), 0]


def convert_rect(f, to):
    if f[0] == to:
        return list(f)
    return [to] + [convert(v, f[0], to) for v in f[1:5]] + [f[5]]


def fit(container, size):
    cu, cx, cy, cw, ch, cr = container
    su, w, h = size[0], size[1], size[2]
    if cu == 2:
        raise ValueError("Illegal parent frame units")
    if su == 2:
        w, h = cw * w, ch * h
    elif 3 <= su <= 5 and cu not in (0, 1):
        w, h = convert(w, su, cu), convert(h, su, cu)
    rx, ry = div(cw, w), div(ch, h)
    k = rx if rx < ry else ry
    return [cu, cx, cy, k * w, k * h, cr]


def edges(f):
    return f[1] - f[3] * 0.5, f[2] - f[4] * 0.5, f[1] + f[3] * 0.5, f[2] + f[4] * 0.5


def hole_edges(hole, units):
    return edges(convert_rect(bounding(hole), units))


# ---- counting -----------------------------------------------------------------------------------

def spanned(k, o):
    return float(k) - float(k - 1) * o


def trunc_checked(q):
    if not abs(q) < MAX_CELLS:
        raise OutOfRange()
    return math.trunc(q)


def count_for(L, c, o):
    k = trunc_checked(div(L, c)) + 1
    while div(L, spanned(k, o)) > c:
        k += 1
        if k > MAX_CELLS:
            raise OutOfRange()
    return k - 1


def rows_that_fit(L, c, o):
    n = trunc_checked(div(L, c))
    while c < div(L, float(n + 1) - float(n) * o):
        n += 1
        if n > MAX_CELLS:
            raise OutOfRange()
    return n


# ---- grid ---------------------------------------------------------------------------------------

class Run:
    def __init__(self, centre, k):
        self.centre, self.count, self.capacity, self.spare = centre, k, k, k


class Grid:
    def __init__(self, width, nrows, bits, board_row=-1):
        self.width, self.total, self.empty_run = width, 0, False
        self.rows = []
        self.board_row = None
        for r in range(nrows):
            runs, gap, j = [], False, 0
            row = bits[r * width:(r + 1) * width]
            while j < width:
                if not row[j]:
                    gap = True
                    j += 1
                    continue
                k = 0
                while j + k < width and row[j + k]:
                    k += 1
                runs.append(Run(j + k * 0.5, k))
                self.total += k
                j += k
            row_entry = [runs, gap]
            if r == board_row:
                self.board_row = row_entry
            self.rows.append(row_entry)

    def cells(self, r):
        return sum(run.count for run in self.rows[r][0])

    def lead(self, r):
        runs = self.rows[r][0]
        if not runs:
            return 0.0
        a = runs[0]
        if len(runs) == 1:
            return self.width / 2.0 - (a.centre - a.count / 2.0)
        return self.width / 2.0 - (a.capacity / 2.0 + a.centre - a.count)

    def trail(self, r):
        runs = self.rows[r][0]
        if not runs:
            return 0.0
        z = runs[-1]
        if len(runs) == 1:
            return z.count / 2.0 + z.centre - self.width / 2.0
        return z.centre - z.capacity / 2.0 + z.count - self.width / 2.0

    def remove_row(self, r):
        self.total -= self.cells(r)
        del self.rows[r]

    def give(self, run):
        if run.count <= 0:
            return False
        run.count -= 1
        self.total -= 1
        if run.count == 0:
            self.empty_run = True
        return True

    def give_ends(self, r):
        runs = self.rows[r][0]
        a = self.give(runs[0])
        b = self.give(runs[-1])
        return a or b


# ---- a part -------------------------------------------------------------------------------------

def inside(p, box):
    return box[0] <= p[0] < box[2] and box[1] <= p[1] < box[3]


class Part:
    def __init__(self, area, board_size, ho, vo, single):
        self.area, self.board_size, self.ho, self.vo, self.single = area, board_size, ho, vo, single
        f = list(area["frame"])
        for hole in area["holes"]:
            box = hole_edges(hole, f[0])
            if inside(corner(f, "bl"), box) and inside(corner(f, "br"), box):
                d = abs(corner(f, "bl")[1] - box[1])
                f[4] -= d
                f[2] -= d / 2
            if inside(corner(f, "tl"), box) and inside(corner(f, "tr"), box):
                d = abs(corner(f, "tl")[1] - box[3])
                f[4] -= d
                f[2] += d / 2
            if inside(corner(f, "tr"), box) and inside(corner(f, "br"), box):
                d = abs(corner(f, "tr")[0] - box[0])
                f[3] -= d
                f[1] -= d / 2
            if inside(corner(f, "tl"), box) and inside(corner(f, "bl"), box):
                d = abs(corner(f, "tl")[0] - box[2])
                f[3] -= d
                f[1] += d / 2
        if f[3] < 0:
            f[3] = 0.0
        if f[4] < 0:
            f[4] = 0.0
        self.frame = f
        self.sw = self.sh = 1.0
        self.cols = self.rows = 0
        self.bits = []
        self.available = 0
        self.used = [2, 0.0, 0.0, 1.0, 1.0, 0.0]
        self.cell = [f[0], 1.0, 1.0, 0.0]
        self.board_frame = [2, 0.0, 0.0, 1.0, 1.0, 0.0]
        self.board_row = -1
        self.grid = None

    def set_grid(self, c, r):
        if c * r > MAX_CELLS:
            raise OutOfRange()
        self.cols, self.rows = c, r

    def fit_used(self):
        f = self.frame
        u = list(f)
        u[3] = f[3] + 2 * ((self.cell[1] * spanned(self.cols, self.ho) - f[3]) * 0.5)
        u[4] = f[4] + 2 * ((self.cell[2] * spanned(self.rows, self.vo) - f[4]) * 0.5)
        self.used = u

    def build(self):
        self.available = 0
        self.board_row = -1
        if self.rows < 1 or self.cols < 1:
            return 0
        C, R = self.cols, self.rows
        self.bits = [1] * (R * C)
        avail = R * C
        u = self.used
        sx = div(u[3], spanned(C, self.ho))
        sy = div(u[4], spanned(R, self.vo))
        tl = corner(u, "tl")
        br = corner(u, "br")
        for hole in self.area["holes"]:
            box = hole_edges(hole, u[0])
            left, right = max(box[0], tl[0]), min(box[2], br[0])
            top, bottom = max(box[1], tl[1]), min(box[3], br[1])
            if not (left < right and top < bottom):
                continue
            c0 = max(0, math.trunc(div(left - tl[0], sx)))
            c1 = min(C - 1, math.trunc(div(right - tl[0], sx)))
            r0 = max(0, math.trunc(div(top - tl[1], sy)))
            r1 = min(R - 1, math.trunc(div(bottom - tl[1], sy)))
            for row in range(r0, r1 + 1):
                for col in range(c0, c1 + 1):
                    if not self.bits[row * C + col]:
                        continue
                    cb = fit([u[0], tl[0] + col * sx + sx / 2, tl[1] + row * sy + sy / 2, sx, sy, 0], self.cell)
                    ce = edges(cb)
                    if min(ce[2], box[2]) - max(ce[0], box[0]) > 0 and min(ce[3], box[3]) - max(ce[1], box[1]) > 0:
                        self.bits[row * C + col] = 0
                        avail -= 1
        board = self.area["board"]
        if avail > 0 and board != 0:
            F = (self.board_size[1] / self.board_size[2]) * sy / sx
            if not F <= C:
                return 0
            O = math.floor(C * 0.5 - F * 0.5)
            E = math.ceil(F * 0.5 + C * 0.5)
            start, d = {1: (R // 2, 1), 3: (1 if R > 1 else 0, 1), 4: (R - 1, -1),
                        5: (R - 2 if R > 1 else R - 1, -1)}.get(board, (0, 1))
            order = []
            r = start
            while 0 <= r < R:
                order.append(r)
                r += d
            r = start - d
            while 0 <= r < R:
                order.append(r)
                r -= d
            found = next((r for r in order if all(self.bits[r * C + j] for j in range(O, E))), None)
            if found is None:
                return 0
            for j in range(O, E):
                self.bits[found * C + j] = 0
            avail -= E - O
            if avail > 0:
                self.board_frame = [u[0], u[1], found * sy + tl[1] + sy / 2, F * sx, sy, 0.0]
                self.board_row = found
        if avail > 0:
            self.available = avail
        return self.available

    def fit_cells(self):
        f = self.frame
        a = div(div(f[3], spanned(self.cols, self.ho)), self.sw)
        b = div(div(f[4], spanned(self.rows, self.vo)), self.sh)
        s = b if b < a else a
        self.cell[1], self.cell[2] = s * self.sw, s * self.sh
        self.fit_used()
        return self.build()

    def set_cell_size(self, size):
        self.cell[1] = convert(size[1], size[0], self.cell[0])
        self.cell[2] = convert(size[2], size[0], self.cell[0])
        self.cell[3] = size[3]
        c = count_for(self.frame[3], self.cell[1], self.ho)
        self.set_grid(c, 1 if self.single else count_for(self.frame[4], self.cell[2], self.vo))
        self.fit_used()
        return self.build()

    def grow(self, flags):
        if self.single:
            self.set_grid(self.cols + 1, self.rows)
            self.fit_cells()
            return
        W, H, ho, vo = self.frame[3], self.frame[4], self.ho, self.vo
        cw, ch = self.cell[1], self.cell[2]
        while True:
            C, R = self.cols, self.rows
            wA = div(W, spanned(C + 1, ho))
            hA = div(ch * wA, cw)
            hB = div(H, float(R + 1) - float(R) * vo)
            wB = div(cw * hB, ch)
            take_a = hA * wA > wB * hB and (
                (flags & 0x100) != 0 or
                0.3 * hA > div(H - spanned(R, vo) * hA, float(R - 1) - float(R - 2) * vo))
            if take_a:
                if C + 1 > MAX_CELLS:
                    raise OutOfRange()
                rows = max(rows_that_fit(H, hA, vo), R)
                self.set_grid(C + 1, rows if rows != 0 else 1)
                if rows != 0:
                    break
            else:
                if R + 1 > MAX_CELLS:
                    raise OutOfRange()
                cols = max(count_for(W, wB, ho), C)
                self.set_grid(cols if cols != 0 else 1, R + 1)
                if cols != 0:
                    break
        self.fit_cells()

    def can_hold(self, count):
        fr, lr = self.area["firstRow"], self.area["lastRow"]
        if fr == 0 and lr == 0:
            return True
        g = Grid(self.cols, self.rows, self.bits if self.cols and self.rows else [])
        n = len(g.rows)
        if fr != 0 and lr != 0 and n < 2:
            return False
        if n < 1:
            return False
        F, L = g.cells(0), g.cells(n - 1)
        if fr > F or lr > L:
            return False
        return g.total + (fr - F) + (lr - L) > count

    def empty(self):
        self.cols = self.rows = 0
        self.bits = []
        self.available = 0

    # -- Distribute --

    def distribute(self, share, flags, grouped, cancelled):
        g = Grid(self.cols, self.rows, self.bits, self.board_row)
        self.grid = g
        mode = flags & 0xF
        fr, lr = self.area["firstRow"], self.area["lastRow"]
        m = 1 + (fr != 0) + (lr != 0)
        if (fr != 0 or lr != 0 or grouped) and len(g.rows) > m and all(len(row[0]) == 1 for row in g.rows):
            while True:
                r = len(g.rows) - 1
                if r * g.width < share or idiv(g.width * 3, 4) <= idiv(share, r):
                    break
                g.remove_row(len(g.rows) - 1)
                if not len(g.rows) > m:
                    break

        def fix(row, wanted):
            runs = g.rows[row][0]
            while runs and wanted < g.cells(row):
                if len(runs) == 1 or g.cells(row) - wanted < 2:
                    gave = g.give(runs[0])
                else:
                    gave = g.give_ends(row)
                if not gave:
                    break

        if fr != 0:
            fix(0, fr)
        if lr != 0 and g.rows:
            fix(len(g.rows) - 1, lr)
        first = 1 if fr != 0 else 0
        last = len(g.rows) - 1 - (1 if lr != 0 else 0)

        def top_up():
            r = last
            while r >= first and not g.rows[r][0]:
                r -= 1
            if r < first:
                return
            runs = g.rows[r][0]
            while g.total < share:
                if len(runs) == 1:
                    runs[0].count += 1
                    g.total += 1
                else:
                    runs[0].count += 1
                    runs[-1].count += 1
                    g.total += 2

        if mode == 3:
            for row in g.rows:
                for run in row[0]:
                    run.centre = run.centre * (g.width + 1) / g.width
            g.width += 1
            for r in range(first, last + 1):
                runs = g.rows[r][0]
                if (r - first) % 2 == 1 and len(runs) == 1:
                    runs[0].count += 1
                    g.total += 1
                elif (r - first) % 2 == 0 and len(runs) >= 2:
                    g.give_ends(r)
            top_up()
        elif mode == 5:
            due = {r: last - r for r in range(first, last + 1)}
            for r in range(last, first - 1, -1):
                runs = g.rows[r][0]
                while due[r] != 0:
                    if g.cells(r) == 0:
                        due[r] = 0
                    elif due[r] >= 2:
                        if len(runs) == 1:
                            g.give(runs[0])
                            g.give(runs[0])
                        else:
                            g.give_ends(r)
                        due[r] -= 2
                    elif len(runs) == 1:
                        g.give(runs[0])
                        due[r] = 0
                    else:
                        due[r] = 0
                        if r - 1 >= first:
                            due[r - 1] += 1
            top_up()

        while g.total > share and not cancelled():
            if not self.remove_pass(g, share, flags, first, last):
                break
        g.rows = [row for row in g.rows if row[1] or any(run.count != 0 for run in row[0])]
        ratio = 0.0
        for row in g.rows:
            for run in row[0]:
                ratio = max(ratio, run.count / run.capacity)
        return ratio

    def remove_pass(self, g, share, flags, first, last):
        mode = flags & 0xF
        if g.empty_run:
            for row in g.rows:
                row[0] = [run for run in row[0] if run.count != 0]
            g.empty_run = False
        excess = g.total - share
        free = range(first, last + 1)
        inner = [run for r in free for run in g.rows[r][0][1:-1]]
        edge = [run for r in free for run in (g.rows[r][0][:1] + g.rows[r][0][1:][-1:])]
        inner_ratio = max([1.0] + [(run.count - 1) / run.capacity for run in inner])
        edge_ratio = max([1.0] + [run.count / run.capacity for run in edge])
        if len(inner) <= excess and inner_ratio > edge_ratio:
            changed = False
            for run in inner:
                changed = g.give(run) or changed
            return changed
        if mode != 1:
            def even(runs):
                return (runs[0].spare - runs[0].count) % 2 == 0 or (runs[-1].spare - runs[-1].count) % 2 == 0
            k = 0
            for r in free:
                runs = g.rows[r][0]
                if len(runs) == 1:
                    k += 1
                elif len(runs) > 1 and even(runs):
                    k += 2
            if k <= excess:
                changed = False
                for r in free:
                    runs = g.rows[r][0]
                    if len(runs) == 1:
                        changed = g.give(runs[0]) or changed
                    elif len(runs) > 1:
                        if even(runs):
                            changed = g.give_ends(r) or changed
                        else:
                            for run in (runs[0], runs[-1]):
                                changed = changed or run.spare != run.count
                                run.spare = run.count
                return changed
            order = list(range(0, last + 1))
            if not ((flags & 0x10) or mode == 5):
                order.reverse()
            for r in order:
                runs = g.rows[r][0]
                if len(runs) >= 2 and excess > 2:
                    if g.give_ends(r):
                        return True
                elif len(runs) == 1 and runs[0].count > 3:
                    return g.give(runs[0])
        steer = flags & 0x300
        if steer == 0x100:
            scan = list(range(last, first - 1, -1))
        elif steer == 0x200:
            scan = list(range(first, last + 1))
        else:
            end = f32(last + 1)
            down = math.trunc(f32(f32(f32(end * f32(0.5)) - f32(0.5)) + f32(first)))
            up = math.trunc(f32(f32(f32(end * f32(0.5)) + f32(0.5)) + f32(first)))
            scan = []
            while down > first or up < last:
                if down > first:
                    scan.append(down)
                    down -= 1
                if up < last:
                    scan.append(up)
                    up += 1
            scan += [last, first]
        best = {"any": None, "one": None, "many": None}
        for r in scan:
            if r < 0 or r >= len(g.rows) or g.cells(r) == 0:
                continue
            e = max(g.lead(r), g.trail(r))
            n = len(g.rows[r][0])
            for key, ok in (("any", True), ("one", n == 1), ("many", n >= 3)):
                if ok and (best[key] is None or e > best[key][1]):
                    best[key] = (r, e)
        if best["any"] is None:
            return False
        r = best["any"][0]
        runs = g.rows[r][0]
        if len(runs) == 1:
            return g.give(runs[0])
        L, T = g.lead(r), g.trail(r)
        if L == T and excess > 1:
            return g.give_ends(r)
        if L < T:
            return g.give(runs[-1])
        if L > T:
            return g.give(runs[0])
        if best["one"] is not None:
            return g.give(g.rows[best["one"][0]][0][0])
        if best["many"] is not None:
            many = g.rows[best["many"][0]][0]
            return g.give(many[len(many) // 2])
        return g.give(runs[-1])

    # -- Layout --

    def layout(self, fill, flags, cancelled):
        board = list(self.board_frame)
        if self.grid is None:
            return [], [], [], board
        g, u, a = self.grid, self.used, self.area
        Wg = g.width
        Rg = len(g.rows) if g.rows else self.rows
        fill = fill if fill > 0 else 1.0
        px = div(div(u[3], spanned(Wg, self.ho)), fill)
        py = div(u[4], spanned(Rg, self.vo))
        cb = fit([u[0], 0.0, 0.0, px, py, 0], self.cell)
        on = (flags & 0x10) != 0
        mode = flags & 0xF
        s = cb[3] if on else px
        v = -self.ho * cb[3] if on else 0.0
        h = cb[4] if on else py
        tl = corner(u, "tl")

        def run_span(k):
            return (k - 1) * v + k * s

        def run_left(run):
            return run.centre * u[3] / Wg + tl[0] - run_span(run.count) / 2

        block = on or a["align"] != 0 or mode == 2
        bl, br = tl[0], corner(u, "br")[0]
        if block:
            lo, hi, seen = br, bl, False
            for row in g.rows:
                for run in row[0]:
                    x = run_left(run)
                    lo = min(lo, x)
                    hi = max(hi, x + run_span(run.count))
                    seen = True
            if seen:
                bl, br = lo, hi

        def row_y(r):
            return h / 2 + (h - h * self.vo) * r + tl[1] + (u[4] - spanned(Rg, self.vo) * h) / 2

        dx = dy = 0.0
        sx, sy = (s - cb[3]) / 2, (h - cb[4]) / 2
        if a["align"] == 1:
            dx = (corner(self.frame, "tl")[0] - sx) - bl
        elif a["align"] == 2:
            dx = (corner(self.frame, "br")[0] + sx) - br
        if a["valign"] == 1:
            dy = (corner(self.frame, "br")[1] + sy) - (row_y(Rg - 1) + h / 2)
        elif a["valign"] == 2:
            dy = (corner(self.frame, "tl")[1] - sy) - (row_y(0) - h / 2)
        if a["board"] != 0:
            board[3] = board[3] * (cb[4] / board[4])
            board[4] = cb[4]
            board[1] += dx
            # The board stays in its row when rows were given up.
            index = next((i for i, row in enumerate(g.rows) if row is g.board_row), None)
            if index is not None and (index != self.board_row or len(g.rows) != self.rows):
                board[2] = row_y(index)
            board[2] += dy
        frames, fills, segs = [], [], []
        for r, row in enumerate(g.rows):
            if cancelled():
                return None
            runs = row[0]
            y = row_y(r) + dy
            fill_row, seg_row = [], []
            for i, run in enumerate(runs):
                left = run_left(run)
                if not on and block and len(runs) >= 2:
                    if i == 0:
                        left = bl
                    elif i == len(runs) - 1:
                        left = br - run_span(run.count)
                start = len(frames)
                for j in range(run.count):
                    frames.append(fit([u[0], left + s / 2 + j * (s + v) + dx, y, s, h, 0], self.cell))
                seg_row.append((start, run.count))
                fill_row += [start + p for p in place_order(run.count, a["place"], a["align"], r)]
            fills.append(fill_row)
            segs.append(seg_row)
        return frames, fills, segs, board


def place_order(k, place, align, row):
    if place == 1:
        return list(range(k - 1, -1, -1))
    if place == 2:
        p = 1 if align == 1 else (0 if k % 2 == 0 else 1) if align == 2 else (1 if row % 2 == 0 else 0)
        return list(range(p, k, 2)) + list(range(1 - p, k, 2))
    if place == 3:
        out, lo, hi, right = [], 0, k - 1, True
        while lo <= hi:
            if right:
                out.append(hi)
                hi -= 1
            else:
                out.append(lo)
                lo += 1
            right = not right
        return out
    if place == 4:
        if k == 0:
            return []
        mid = (k - 1) // 2
        out = [mid]
        l, r = mid - 1, mid + 1
        if k % 2 == 0:
            out.append(r)
            r += 1
        while l >= 0 or r < k:
            if l >= 0:
                out.append(l)
                l -= 1
            if r < k:
                out.append(r)
                r += 1
        return out
    return list(range(k))


# ---- solve --------------------------------------------------------------------------------------

def finite(values):
    return all(math.isfinite(v) for v in values)


def solve(req):
    calls = [0]
    cancel_at = req.get("cancelAt", 0)

    def cancelled():
        calls[0] += 1
        return cancel_at > 0 and calls[0] >= cancel_at

    areas = req["areas"]
    n = len(areas)
    flags = req["flags"]
    mode = flags & 0xF
    ho, vo = req["overlap"]
    shape = req["shape"]
    board_size = req["boardSize"]
    count = req["count"]
    names_of = [tuple(sorted(a["groups"])) for a in areas]
    own = tuple(sorted(req["ownNames"]))

    def new_part(i):
        return Part(areas[i], board_size, ho, vo, mode == 4)

    quotas = {}
    remaining = count
    for g in req["groups"]:
        key = tuple(sorted(g["names"]))
        if key and g["count"] != 0:
            quotas[key] = g["count"] - (1 if key == own else 0)
            remaining -= quotas[key]
    quotas[()] = remaining

    def valid(sz):
        return finite(sz[1:3]) and sz[1] > 0 and sz[2] > 0

    sound = valid(shape) and (valid(board_size) or not any(a["board"] for a in areas)) and \
        all(finite(a["frame"][1:]) for a in areas)

    best, best_w, best_h, best_total = None, 0.0, 0.0, 0
    stopped = False
    for i in range(n):
        if cancelled():
            stopped = True
            break
        if not sound:
            continue
        try:
            p = new_part(i)
            W, H = p.frame[3], p.frame[4]
            if W != 0 and H != 0:
                p.sw, p.sh = shape[1], shape[2]
                if W / shape[1] > H / shape[2]:
                    p.set_grid(max(1, count_for(W, (H / shape[2]) * shape[1], ho)), 1)
                else:
                    p.set_grid(1, max(1, count_for(H, (W / shape[1]) * shape[2], vo)))
                p.fit_cells()
            while True:
                target = count + (p.rows * (p.rows + 1) // 2 if mode == 5 else 0)
                total = p.available
                mm = lambda v: v * MM_PER_INCH if p.cell[0] == 3 else v / TWIPS_PER_MM if p.cell[0] == 5 else v
                if mm(p.cell[1]) * mm(p.cell[2]) <= 20:
                    break
                parts = [None] * n
                parts[i] = p
                for k in range(1, n):
                    if cancelled():
                        stopped = True
                        break
                    j = (i + k) % n
                    parts[j] = new_part(j)
                    total += parts[j].set_cell_size(p.cell)
                    if mode == 5:
                        total -= parts[j].rows * (parts[j].rows + 1) // 2
                if stopped:
                    break
                ok = False
                if not total < target and p.cell[1] * p.cell[2] > best_w * best_h:
                    ok = all(q <= sum(parts[a].available for a in range(n) if names_of[a] == key)
                             for key, q in sorted(quotas.items()))
                    ok = ok and all(part.can_hold(count) for part in parts)
                if ok:
                    best, best_w, best_h, best_total = parts, p.cell[1], p.cell[2], total
                else:
                    p.grow(flags)
                if target <= best_total:
                    break
                if cancelled():
                    stopped = True
                    break
        except OutOfRange:
            pass
        if stopped:
            break
    if stopped or cancelled():
        return False, "", []
    if best_w == 0 or best_h == 0:
        return False, "Could not get valid block size", []

    remaining = count
    total_av = best_total
    fill = 0.0
    for g in req["groups"]:
        key = tuple(sorted(g["names"]))
        if not key:
            continue
        to_place = quotas.get(key, 0)
        group_av = sum(best[a].available for a in range(n) if names_of[a] == key)
        for idx in sorted(g["areas"]):
            if idx < 0 or idx >= n or best[idx].available <= 0:
                continue
            if cancelled():
                return False, "", []
            part = best[idx]
            a = part.available
            share = to_place if a >= group_av else idiv(a * to_place, group_av)
            if share == 0:
                part.empty()
            else:
                fill = max(fill, part.distribute(share, flags, True, cancelled))
            to_place -= share
            group_av -= a
            remaining -= share
            total_av -= a
    for a in range(n):
        if cancelled():
            return False, "", []
        if not areas[a]["grouped"] and areas[a]["groups"]:
            total_av -= best[a].available
            best[a].empty()
    for a in range(n):
        if total_av == 0:
            break
        if cancelled():
            return False, "", []
        part = best[a]
        if areas[a]["grouped"] or areas[a]["groups"] or part.available <= 0:
            continue
        share = idiv(part.available * remaining, total_av)
        fill = max(fill, part.distribute(share, flags, False, cancelled))
        remaining -= share
        total_av -= part.available
    if cancelled():
        return False, "", []

    sx, sy, ox, oy = req["scale"]

    def mapped(f):
        return [f[0], f[1] * sx + ox, f[2] * sy + oy, f[3] * sx, f[4] * sy, f[5]]

    placements = [{"cellSize": [2, 1.0, 1.0, 0.0], "cells": [], "order": [], "hasBoard": False,
                   "board": [2, 0.0, 0.0, 1.0, 1.0, 0.0]} for _ in range(n)]
    for a in range(n):
        if cancelled():
            return False, "", placements
        part = best[a]
        if part.available <= 0:
            continue
        laid = part.layout(fill, flags, cancelled)
        if laid is None:
            return False, "", placements
        frames, fills, segs, board = laid
        pl = placements[a]
        pl["cellSize"] = list(part.cell)
        position = [0] * len(frames)
        for row in fills:
            if cancelled():
                placements[a] = {"cellSize": [2, 1.0, 1.0, 0.0], "cells": [], "order": [], "hasBoard": False,
                                 "board": [2, 0.0, 0.0, 1.0, 1.0, 0.0]}
                return False, "", placements
            for k in row:
                position[k] = len(pl["cells"])
                pl["cells"].append(mapped(frames[k]))
        order = position
        if (areas[a]["mirror"] == 1) != (areas[a]["fill"] == 1):
            order = [position[k] for row in reversed(segs) for first, cnt in row for k in range(first, first + cnt)]
        pl["order"] = order
        pl["hasBoard"] = areas[a]["board"] != 0
        pl["board"] = mapped(board)
    return not cancelled(), "", placements


def brute(req):
    """The largest common cell width at which the plain grids of all areas hold the count."""
    shape = req["shape"]
    ho, vo = req["overlap"]
    count = req["count"]
    candidates = set()
    for a in req["areas"]:
        W, H = a["frame"][3], a["frame"][4]
        for k in range(1, 4000):
            candidates.add(W / spanned(k, ho) / shape[1])
            candidates.add(H / spanned(k, vo) / shape[2])
    # A candidate is where a cell spans a length exactly; the grid counts at a hair below it, so that
    # the rounding of s × shape does not lose the last cell.
    hair = 1 - 1e-12
    for s in sorted(candidates, reverse=True):
        cells = 0
        for a in req["areas"]:
            W, H = a["frame"][3], a["frame"][4]
            cells += count_for(W, s * shape[1] * hair, ho) * count_for(H, s * shape[2] * hair, vo)
        if cells >= count:
            return s * shape[1]
    return 0.0


def main():
    data = json.load(sys.stdin)
    out = []
    for req in data["requests"]:
        try:
            ok, message, placements = solve(req)
            result = {"ok": ok, "message": message, "placements": placements}
        except ValueError as e:
            result = {"ok": False, "message": "exception: %s" % e, "placements": []}
        if data.get("brute"):
            result["brute"] = brute(req)
        out.append(result)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
