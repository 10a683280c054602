"""The geometry of an item sheet worked out on its own: the sheet size, the page frame in inches at
single precision, the blocks (a regular form grid or the grid items of a sheet layout) and the
duplex halving of the item design with the moves of its elements.

Argument: a JSON list of cases, each an object with
  "design": the arrangement fields (Flags, FormNoAcross, FormNoDown, FormLandscape, FormUnits,
            FormExplicitSize, FormWidth, FormHeight, FormGapVertical, FormGapHorizontal,
            FormMarginLeft, FormMarginTop, Flow, DuplicateCount, DuplicatePlace),
  "item": [units, width, height] of the item design, or null when the job lacks it,
  "elements": frames [units, cx, cy, w, h, rotation] of the item design's elements,
  "layout": null, or {"size": [units, width, height], "grids": [{"frame": [...], "across": C,
            "down": R}]} with the grid frames as the layout stores them.
Prints a JSON list of results: "size" [units, w, h], "frame" [w, h] (single precision), "blocks"
[[units, cx, cy, w, h]], "copies", and "faces": per face 0 and 1 the item design's [w, h] and its
element frames after the duplex changes.

With the arguments --distribute and a JSON list of {"numbers": image numbers in list order,
"blocks": B, "DuplicateCount", "DuplicatePlace"} it prints per case the "parts" (each a list of
positions in the image list), the "draft" and "final" pixel budgets and the "copies"."""
import json
import math
import struct
import sys

MM_PER_INCH = 25.4
INCHES, MILLIMETRES, RELATIVE = 3, 4, 2
USES_LAYOUT, DUPLEX1, DUPLEX2 = 1, 2, 4


def single(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def convert(length, source, target):
    if source == target:
        return length
    if source == INCHES and target == MILLIMETRES:
        return length * MM_PER_INCH
    if source == MILLIMETRES and target == INCHES:
        return length / MM_PER_INCH
    return length


def duplex(design):
    if design["Flags"] & DUPLEX1:
        return 1
    if design["Flags"] & DUPLEX2:
        return 2
    return 0


def item_face(case, face):
    """The item design's size and element frames as a face shows them."""
    units, width, height = case["item"]
    elements = [list(e) for e in case.get("elements", [])]
    mode = duplex(case["design"])

    def move(dx, dy):
        for e in elements:
            if e[0] == RELATIVE:
                e[1] += dx / width
                e[2] += dy / height
            else:
                e[1] += convert(dx, units, e[0])
                e[2] += convert(dy, units, e[0])

    if mode == 1:
        if face == 0:
            move(-width / 2, 0)
        width = width / 2
    elif mode == 2:
        if face == 1:
            move(0, -height / 2)
        height = height / 2
    return [units, width, height], elements


def cell(case):
    design = case["design"]
    (units, w, h), _ = item_face(case, 1)
    w, h = convert(w, units, design["FormUnits"]), convert(h, units, design["FormUnits"])
    if design["FormLandscape"]:
        return max(w, h), min(w, h)
    return min(w, h), max(w, h)


def sheet_size(case):
    design = case["design"]
    if design["Flags"] & USES_LAYOUT:
        return list(case["layout"]["size"]) if case["layout"] else [INCHES, 0, 0]
    if design["FormExplicitSize"]:
        return [design["FormUnits"], design["FormWidth"], design["FormHeight"]]
    if case["item"] is None:
        return [INCHES, 0, 0]
    cw, ch = cell(case)
    across, down = design["FormNoAcross"], design["FormNoDown"]
    return [design["FormUnits"],
            across * cw + 2 * design["FormMarginLeft"] + (across - 1) * design["FormGapVertical"],
            down * ch + 2 * design["FormMarginTop"] + (down - 1) * design["FormGapHorizontal"]]


def page_frame(size):
    units, w, h = size
    if units == INCHES:
        return [single(w), single(h)]
    if units == MILLIMETRES:
        return [single(single(w) / MM_PER_INCH), single(single(h) / MM_PER_INCH)]
    return [0.0, 0.0]


def grid(design, across, down, first, step, size):
    blocks = []
    for i in range(across * down):
        if design["Flow"] == 1:
            column, row = i // down, i % down
        else:
            column, row = i % across, i // across
        blocks.append([design["FormUnits"], first[0] + column * step[0], first[1] + row * step[1], size[0], size[1]])
    return blocks


def turn(x, y, cx, cy, turns):
    """(x, y) turned counter-clockwise as a page with y down is seen; quarter turns exactly, any
    other to five places."""
    dx, dy = x - cx, y - cy
    quarter = {0: (1, 0), 0.25: (0, 1), 0.5: (-1, 0), 0.75: (0, -1)}
    if turns in quarter:
        c, s = quarter[turns]
        return cx + dx * c + dy * s, cy + dy * c - dx * s
    angle = 2 * math.pi * turns
    tx = cx + dx * math.cos(angle) + dy * math.sin(angle)
    ty = cy + dy * math.cos(angle) - dx * math.sin(angle)
    return round(tx, 5), round(ty, 5)


def layout_blocks(case):
    design = case["design"]
    lu, lw, lh = case["layout"]["size"]
    blocks = []
    for g in case["layout"]["grids"]:
        units, cx, cy, w, h, rotation = g["frame"]
        if units == RELATIVE:
            cx, cy, w, h = cx * lw, cy * lh, w * lw, h * lh
        else:
            cx, cy, w, h = (convert(v, units, lu) for v in (cx, cy, w, h))
        cx, cy, w, h = (convert(v, lu, design["FormUnits"]) for v in (cx, cy, w, h))
        cw, ch = w / g["across"], h / g["down"]
        x0, y0 = turn(cx - w / 2, cy - h / 2, cx, cy, rotation)
        blocks += grid(design, g["across"], g["down"], (x0 + cw / 2, y0 + ch / 2), (cw, ch), (cw, ch))
    return blocks


def blocks(case):
    design = case["design"]
    if case["item"] is None:
        return []
    if design["Flags"] & USES_LAYOUT:
        return layout_blocks(case) if case["layout"] else []
    cw, ch = cell(case)
    first = (design["FormMarginLeft"] + cw / 2, design["FormMarginTop"] + ch / 2)
    step = (cw + design["FormGapVertical"], ch + design["FormGapHorizontal"])
    return grid(design, design["FormNoAcross"], design["FormNoDown"], first, step, (cw, ch))


def run(case):
    design = case["design"]
    size = sheet_size(case)
    faces = []
    if case["item"] is not None:
        for face in (0, 1):
            (units, w, h), elements = item_face(case, face)
            faces.append({"size": [w, h], "elements": elements})
    return {
        "size": size,
        "frame": page_frame(size),
        "blocks": blocks(case),
        "copies": design["DuplicateCount"] if design["DuplicatePlace"] == 1 else 1,
        "faces": faces,
    }


def distribute(case):
    blocks = case["blocks"]
    if blocks == 0:
        return {"parts": [], "draft": -1, "final": -1, "copies": 1}
    kept = {}
    for position, number in enumerate(case["numbers"]):
        kept.setdefault(number, position)
    ordered = [kept[n] for n in sorted(kept)]
    place_pages = case["DuplicatePlace"] == 1
    per_image = 1 if place_pages else max(case["DuplicateCount"], 0)
    slots = [position for position in ordered for _ in range(per_image)]
    parts = [slots[i:i + blocks] for i in range(0, len(slots), blocks)]
    budget = lambda pixels: min(max(pixels // blocks, 4096), 524288)
    return {"parts": parts, "draft": budget(2097152), "final": budget(1048576),
            "copies": case["DuplicateCount"] if place_pages else 1}


if __name__ == "__main__":
    if sys.argv[1] == "--distribute":
        print(json.dumps([distribute(c) for c in json.loads(sys.argv[2])]))
    else:
        print(json.dumps([run(c) for c in json.loads(sys.argv[1])]))
