"""Where a frame given on a page lands when the page is put into a placement frame, worked out with
numpy from the geometry: the child's centre and size as fractions of the page, scaled onto the
placement and turned with a rotation matrix about the placement's centre. A turn of r is
counter-clockwise as the page is seen (its y axis points down): (1, 0) goes to (0, -1) at r = 0.25.

Argument: a JSON list of [child, page, placement], child and placement as
[units, cx, cy, w, h, rotation], page as [units, width, height]. Prints a JSON list of the placed
frames, in the same form."""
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


if __name__ == '__main__':
    print(json.dumps([place(*case) for case in json.loads(sys.argv[1])]))
