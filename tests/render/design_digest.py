# The content digests of the designs test_designdigest.cpp builds, spelled out byte by byte from
# the rules of the digest: narrow tags with their zero byte, int32 and doubles little-endian, frames
# as unit code and five doubles, regions as kind and (kind 1) the stored frame with 4 zero filler
# bytes. Reads {"ids": {name: hex}} and writes {case: md5 hex}.
import hashlib
import json
import struct
import sys

ids = {k: bytes.fromhex(v) for k, v in json.load(sys.stdin)["ids"].items()}


def frame(units, cx, cy, w, h, rot):
    return struct.pack("<i5d", units, cx, cy, w, h, rot)


def no_clip():
    return struct.pack("<i", 0)


def one_frame_clip(*f):
    return struct.pack("<i", 1) + struct.pack("<i4x5d", *f)


def holder(f, clip, fill, offset_x, offset_y, zoom, trim_x, trim_y, align_x, align_y, picture):
    return (b"holder/\0" + frame(*f) + clip + struct.pack("<i", fill)
            + struct.pack("<7d", offset_x, offset_y, zoom, trim_x, trim_y, align_x, align_y) + ids[picture])


def item(f, name):
    return b"item/\0" + frame(*f) + no_clip() + ids[name]


# The nested composition, its text, the hole with a sepia filter, a text and a quarter-turned text;
# the empty hole, the text beyond the view and the turned text whose bounding box leaves it feed
# nothing.
def design():
    return (b"composite/\0" + frame(4, 50, 50, 80, 80, 0) + no_clip()
            + item((4, 20, 20, 10, 10, 0), "inner")
            + holder((4, 150, 30, 40, 30, 0), one_frame_clip(4, 150, 30, 40, 30, 0),
                     1, 0.1, 0.2, 1.5, 4, 3, 0.5, 0.5, "picture")
            + b"sepia-filter,\0" + struct.pack("<2f", 1.25, 0.5)
            + item((4, 100, 80, 20, 10, 0), "text")
            + item((4, 190, 90, 30, 10, 0.25), "turned"))

plain_hole = holder((4, 50, 50, 20, 20, 0), no_clip(), 0, 0, 0, 1, 0, 0, 0.5, 0.5, "picture")
filters = {
    "none": plain_hole,
    "black and white": plain_hole + b"bw-filter,\0" + struct.pack("<2f", 0.75, 0.25),
    "sepia": plain_hole + b"sepia-filter,\0" + struct.pack("<2f", 0.75, 0.25),
    "cross process": plain_hole + b"e6xp-filter,\0" + struct.pack("<3f", 0.75, -0.5, 0.25),
    "black and white first": plain_hole + b"bw-filter,\0" + struct.pack("<2f", 0.75, 0.25),
    "another kind": plain_hole,
}

out = {k: hashlib.md5(v).hexdigest() for k, v in filters.items()}
# A view of the right half: the relative item placed there counts, at (150, 75) in millimetres; the
# one placed in the left half does not.
if "right" in ids:
    out["right half"] = hashlib.md5(item((4, 150, 75, 20, 10, 0), "right")).hexdigest()
if "inner" in ids:
    out["design"] = hashlib.md5(design()).hexdigest()
json.dump(out, sys.stdout)
