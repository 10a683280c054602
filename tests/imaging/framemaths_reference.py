"""Where a frame given on a page lands when the page is put into a placement frame, worked out with
numpy from the geometry: the child's centre and size as fractions of the page, scaled onto the
placement and turned with a rotation matrix about the placement's centre. A turn of r is
counter-clockwise as the page is seen (its y axis points down): (1, 0) goes to (0, -1) at r = 0.25.

Argument: a JSON list of [child, page, placement], child and placement as
[units, cx, cy, w, h, rotation], page as [units, width, height]. Prints a JSON list of the placed
frames, in the same form.

With the argument --operations it reads a JSON list of frame operations from standard input instead
and prints their results (run_operations below)."""
import json
import math
import sys

import numpy as np

MM_PER_UNIT = {3: 25.4, 4: 1.0, 5: 25.4 / 1440}


def place(child, page, placement):
    units, cx, cy, w, h, turn = child
    page_units, a, b = page
    if units in MM_PER_UNIT and page_units in MM_PER_UNIT:
        scale = MM_PER_UNIT[page_units] / MM_PER_UNIT[units]
        a, b = a * scale, b * scale
    if units == 2:
        size = np.array([w, h])
        offset = np.array([cx, cy]) - 0.5
    else:
        size = np.array([w / a, h / b])
        offset = np.array([cx / a, cy / b]) - 0.5
    p_units, gx, gy, pw, ph, r = placement
    theta = 2 * math.pi * r
    rotation = np.array([[math.cos(theta), math.sin(theta)], [-math.sin(theta), math.cos(theta)]])
    centre = np.array([gx, gy]) + rotation @ (np.array([pw, ph]) * offset)
    w2, h2 = np.array([pw, ph]) * size
    return [p_units, float(centre[0]), float(centre[1]), float(w2), float(h2), math.fmod(turn + r, 1.0)]


# The frame operations, computed step by step in numpy doubles in the order the geometry is defined,
# for comparison to the last bit. Cosine and sine are the C library's (math.cos, math.sin), as the
# C++ side calls them: numpy's own vectorised versions may differ in the last bit.
#
# Records: frame [units, cx, cy, w, h, rotation], point [units, x, y], size [units, w, h, rotation],
# mapping [sourceCentre, deviceCentre, scale] as three [units, x, y], rectangle [l, t, r, b].

f64 = np.float64
INT32_MIN, INT32_MAX = -2**31, 2**31 - 1
TWIPS_PER_MM = f64(56.69291338582677)


class IllegalParentFrameUnits(Exception):
    pass


class IllegalChildFrameUnits(Exception):
    pass


class IllegalMappingParameter(Exception):
    pass


def convert_units(v, frm, to):
    v = f64(v)
    table = {(3, 4): lambda: v * f64(25.4), (3, 5): lambda: v * f64(1440),
             (4, 3): lambda: v / f64(25.4), (4, 5): lambda: v * TWIPS_PER_MM,
             (5, 3): lambda: v / f64(1440), (5, 4): lambda: v / TWIPS_PER_MM}
    return table[(frm, to)]() if (frm, to) in table else v


def round_to_5_places(v):
    # The integer step in 64 bits (a 32-bit one overflows from 21474.83647 on).
    v = f64(v)
    return f64(np.int64(np.trunc(v * f64(100000) + (f64(0.5) if v >= 0 else f64(-0.5))))) / f64(100000)


def rotate_point(x, y, cx, cy, r):
    x, y, cx, cy, r = map(f64, (x, y, cx, cy, r))
    if r == 0:
        return x, y
    if r == 0.25:
        return (cx - cy) + y, (cx + cy) - x
    if r == 0.5:
        return (cx + cx) - x, (cy + cy) - y
    if r == 0.75:
        return (cx + cy) - y, (cy - cx) + x
    f = r - np.trunc(r)
    theta = (f + f) * f64(3.141592653589793)
    c = f64(math.cos(theta))
    s = f64(math.sin(theta))
    dx, dy = x - cx, y - cy
    return round_to_5_places((dx * c + cx) + dy * s), round_to_5_places((dy * c + cy) - dx * s)


def corner(frame, x, y):
    u, cx, cy, w, h, r = frame
    return [u, *rotate_point(x, y, cx, cy, r)]


def frame_top_left(frame):
    u, cx, cy, w, h, r = frame
    return corner(frame, cx - w * 0.5, cy - h * 0.5)


def frame_bottom_left(frame):
    u, cx, cy, w, h, r = frame
    return corner(frame, cx - w * 0.5, (h - h * 0.5) + cy)


def frame_bottom_right(frame):
    u, cx, cy, w, h, r = frame
    return corner(frame, (w - w * 0.5) + cx, (h - h * 0.5) + cy)


def frame_top_right(frame):
    u, cx, cy, w, h, r = frame
    return corner(frame, (w - w * 0.5) + cx, cy - h * 0.5)


def frame_bounding_frame(frame):
    u, cx, cy, w, h, r = frame
    if r == 0 or r == 0.5:
        return [u, cx, cy, w, h, f64(0)]
    if r == 0.25 or r == 0.75:
        return [u, cx, cy, h, w, f64(0)]
    corners = np.array([p[1:] for p in (frame_top_left(frame), frame_top_right(frame),
                                         frame_bottom_right(frame), frame_bottom_left(frame))])
    return [u, cx, cy, corners[:, 0].max() - corners[:, 0].min(), corners[:, 1].max() - corners[:, 1].min(), f64(0)]


def nearest(v):
    return int(np.trunc(v + f64(0.5))) if v >= 0 else int(np.trunc(v - f64(0.5)))


def frame_to_rect(frame):
    u, cx, cy, w, h, r = frame
    L = cx - w * 0.5
    T = cy - h * 0.5
    R = w + L
    B = h + T
    l, t, r, b = nearest(L), nearest(T), nearest(R), nearest(B)
    W = nearest(w) or int(np.sign(R - L))
    H = nearest(h) or int(np.sign(B - T))
    if r - l > W:
        if (L - l) > (r - R):
            l += 1
        else:
            r -= 1
    if r - l < W:
        if (l - L) < (R - r):
            r += 1
        else:
            l -= 1
    if b - t > H:
        if (T - t) >= (b - B):
            t += 1
        else:
            b -= 1
    if b - t < H:
        if (t - T) > (B - b):
            t -= 1
        else:
            b += 1
    # The rectangle is four 32-bit integers: edges beyond are held at its limits.
    return [min(max(e, INT32_MIN), INT32_MAX) for e in (l, t, r, b)]


def scale_size(container, size, fill):
    cu, cx, cy, cw, ch, cr = container
    su, sw, sh, _ = size
    if cu == 2:
        raise IllegalParentFrameUnits()
    if su == 2:
        w, h = cw * sw, ch * sh
    elif 3 <= su <= 5 and cu not in (0, 1):
        w, h = convert_units(sw, su, cu), convert_units(sh, su, cu)
    else:
        w, h = sw, sh
    rx, ry = cw / w, ch / h
    k = (rx if rx > ry else ry) if fill else (rx if rx < ry else ry)
    return [cu, cx, cy, k * w, k * h, cr]


def check_child_units(parent_units, child_units):
    """True when the child's units are in the domain; raises where a parent cannot take them."""
    if parent_units == 2:
        raise IllegalParentFrameUnits()
    if child_units in (0, 1):
        if parent_units != child_units:
            raise IllegalChildFrameUnits()
        return True
    if 3 <= child_units <= 5:
        if parent_units == 1:
            raise IllegalParentFrameUnits()
        return True
    return child_units == 2


def map_point_into_parent(parent, point):
    pu, pcx, pcy, pw, ph, pr = parent
    qu, qx, qy = point
    if not check_child_units(pu, qu):
        return [pu, f64(0), f64(0)]
    if qu == 2:
        x = (pcx - pw * 0.5) + qx * pw
        y = (pcy - ph * 0.5) + qy * ph
    elif qu in (0, 1):
        x = (pcx - pw * 0.5) + qx
        y = (pcy - ph * 0.5) + qy
    else:
        x = convert_units(qx, qu, pu) + (pcx - pw * 0.5)
        y = convert_units(qy, qu, pu) + (pcy - ph * 0.5)
    return [pu, *rotate_point(x, y, pcx, pcy, pr)]


def map_size_into_parent(parent, size):
    pu, pcx, pcy, pw, ph, pr = parent
    zu, zw, zh, zr = size
    w, h = f64(1.0), f64(1.0)
    if check_child_units(pu, zu):
        if zu in (0, 1):
            w, h = zw, zh
        elif zu == 2:
            w, h = pw * zw, ph * zh
        else:
            w, h = convert_units(zw, zu, pu), convert_units(zh, zu, pu)
    s = pr + zr
    return [pu, w, h, f64(0) if s == 0 else s - np.trunc(s)]


def map_frame_into_parent(parent, frame):
    u, cx, cy, w, h, r = frame
    centre = map_point_into_parent(parent, [u, cx, cy])
    size = map_size_into_parent(parent, [u, w, h, r])
    return [parent[0], centre[1], centre[2], size[1], size[2], size[3]]


def convert_rect_units(frame, to):
    u, cx, cy, w, h, r = frame
    if u == to:
        return frame
    return [to, *(convert_units(v, u, to) for v in (cx, cy, w, h)), r]


def set_frame_mapping(mapping, frame, rect):
    u, cx, cy, w, h, r = frame
    if r != 0:
        raise IllegalMappingParameter()
    left, top, right, bottom = rect
    dw, dh = f64(right - left), f64(bottom - top)
    return [[u, cx, cy], [0, dw * 0.5 + left, dh * 0.5 + top], [u, w / dw, h / dh]]


def set_frame_mapping_from_frames(mapping, source, destination):
    if source[5] != 0 or destination[5] != 0:
        raise IllegalMappingParameter()
    su, scx, scy, sw, sh, _ = source
    _, dcx, dcy, dw, dh, _ = destination
    return [[su, scx, scy], [0, dcx, dcy], [su, sw / dw, sh / dh]]


def map_frame_to_relative(mapping, size):
    scale_units, sx, sy = mapping[2]
    zu, zw, zh, zr = size
    a, b = convert_units(zw, zu, scale_units), convert_units(zh, zu, scale_units)
    if zr == 0.25 or zr == 0.75:
        return [0, a / sy, b / sx, zr]
    return [0, a / sx, b / sy, zr]


def map_frame_to_device(mapping, frame):
    u, cx, cy, w, h, r = frame
    source, device, (scale_units, _, _) = mapping
    size = map_frame_to_relative(mapping, [u, w, h, r])
    dx = convert_units(cx, u, scale_units) - source[1]
    dy = convert_units(cy, u, scale_units) - source[2]
    offset = map_frame_to_relative(mapping, [scale_units, dx, dy, f64(0)])
    return [0, device[1] + offset[1], device[2] + offset[2], size[1], size[2], r]


OPERATIONS = {
    'ConvertUnits': convert_units, 'RoundTo5Places': round_to_5_places, 'RotatePoint': rotate_point,
    'FrameTopLeft': frame_top_left, 'FrameBottomLeft': frame_bottom_left, 'FrameBottomRight': frame_bottom_right,
    'FrameBoundingFrame': frame_bounding_frame, 'FrameToRect': frame_to_rect,
    'FrameFitSize': lambda c, s: scale_size(c, s, False), 'FrameFillSize': lambda c, s: scale_size(c, s, True),
    'MapPointIntoParent': map_point_into_parent, 'MapSizeIntoParent': map_size_into_parent,
    'MapFrameIntoParent': map_frame_into_parent, 'ConvertRectUnits': convert_rect_units,
    'SetFrameMapping': set_frame_mapping, 'SetFrameMappingFromFrames': set_frame_mapping_from_frames,
    'MapFrameToRelative': map_frame_to_relative, 'MapFrameToDevice': map_frame_to_device,
}


# Doubles travel as the 16 hex digits of their IEEE bits, so nothing is lost in either direction;
# unit codes and rectangle edges as JSON integers.
def decode(value):
    if isinstance(value, str):
        return np.frombuffer(bytes.fromhex(value)[::-1], dtype='<f8')[0]
    if isinstance(value, list):
        return [decode(v) for v in value]
    return value


def encode(value):
    if isinstance(value, (float, np.floating)):
        return f64(value).tobytes()[::-1].hex()
    if isinstance(value, (list, tuple)):
        return [encode(v) for v in value]
    return int(value)


def run_operations(cases):
    """Each case is [operation, arguments...]; the answer is the result, or {"throws": class name}."""
    results = []
    for name, *args in cases:
        try:
            results.append(encode(OPERATIONS[name](*decode(args))))
        except (IllegalParentFrameUnits, IllegalChildFrameUnits, IllegalMappingParameter) as e:
            results.append({'throws': type(e).__name__})
    return results



if __name__ == '__main__':
    if sys.argv[1:] == ['--operations']:
        print(json.dumps(run_operations(json.load(sys.stdin))))
    else:
        print(json.dumps([place(*case) for case in json.loads(sys.argv[1])]))
