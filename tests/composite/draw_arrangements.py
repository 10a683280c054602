#!/usr/bin/env python3
"""Draws arrangements to PNG for a person to look at: each area's frame (grey), its holes (red),
its cells (blue, numbered in reading order) and its board box (green).

Reads JSON on stdin: {"folder": path, "drawings": [{"name", "areas": [{"frame", "holes"}],
"placements": [{"cells", "order", "hasBoard", "board"}]}]}; frames are [units, cx, cy, w, h, rot]
in millimetres. Writes <folder>/<name>.png at 4 pixels per millimetre.
"""
import json
import os
import sys

from PIL import Image, ImageDraw

SCALE = 4
MARGIN = 10


def box(frame, dx, dy):
    _, cx, cy, w, h, _ = frame
    return [(cx - w / 2 + dx) * SCALE, (cy - h / 2 + dy) * SCALE, (cx + w / 2 + dx) * SCALE, (cy + h / 2 + dy) * SCALE]


def draw(drawing, folder):
    frames = [a["frame"] for a in drawing["areas"]] + [c for p in drawing["placements"] for c in p["cells"]]
    left = min(f[1] - f[3] / 2 for f in frames)
    top = min(f[2] - f[4] / 2 for f in frames)
    right = max(f[1] + f[3] / 2 for f in frames)
    bottom = max(f[2] + f[4] / 2 for f in frames)
    dx, dy = MARGIN - left, MARGIN - top
    image = Image.new("RGB", (int((right - left + 2 * MARGIN) * SCALE), int((bottom - top + 2 * MARGIN) * SCALE)), "white")
    pen = ImageDraw.Draw(image)
    for area, placement in zip(drawing["areas"], drawing["placements"]):
        pen.rectangle(box(area["frame"], dx, dy), outline=(150, 150, 150), width=2)
        for hole in area["holes"]:
            pen.rectangle(box(hole, dx, dy), fill=(255, 200, 200), outline=(200, 0, 0))
        if placement["hasBoard"]:
            pen.rectangle(box(placement["board"], dx, dy), fill=(200, 240, 200), outline=(0, 140, 0))
        for reading, index in enumerate(placement["order"]):
            cell = box(placement["cells"][index], dx, dy)
            pen.rectangle(cell, outline=(0, 0, 200), width=1)
            pen.text((cell[0] + 2, cell[1] + 2), str(reading), fill=(0, 0, 120))
    image.save(os.path.join(folder, drawing["name"] + ".png"))


def main():
    data = json.load(sys.stdin)
    for drawing in data["drawings"]:
        draw(drawing, data["folder"])
    print(len(data["drawings"]))


if __name__ == "__main__":
    main()
