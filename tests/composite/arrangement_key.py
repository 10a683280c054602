#!/usr/bin/env python3
"""The cache key of an arrangement request, written from the description of the key's byte stream.

Reads JSON on stdin: a list of requests ({"areas": [{"frame", "holes", "board", "grouped", "groups",
"align", "place", "mirror", "valign", "firstRow", "lastRow", "fill"}], "labels": [[key, names]],
"groups": [{"names", "id", "count", "areas"}], "mapC": [[k, v]], "mapD": [[id, v]], "scale": [sx,
sy, ox, oy], "shape", "count", "flags", "ownNames", "boardSize", "overlap": [h, v]}), every list
already in the order the stream takes. Writes the list of keys.

The program adds one rule to the description: a request in which some area has mirror 1 takes at
least level 5, so that the mirror enters the key. It is kept apart below (mirror_rule).
"""
import base64
import hashlib
import json
import struct
import sys


def level(r, mirror_rule=True):
    areas = r["areas"]
    mode = r["flags"] & 0xF
    overlaps = r["flags"] & 0x10
    if mode == 3 or any(a["board"] != 0 for a in areas):
        found = 11
    elif any(a["firstRow"] != 0 or a["lastRow"] != 0 for a in areas):
        found = 10
    elif any(a["fill"] == 1 for a in areas):
        found = 9
    elif any(a["place"] in (3, 4) for a in areas) and overlaps:
        found = 8
    elif any(a["valign"] != 0 for a in areas):
        found = 7
    elif any(a["place"] != 0 for a in areas):
        found = 6
    elif any(a["place"] in (3, 4) for a in areas):
        found = 5
    elif any(a["align"] != 0 for a in areas) or mode == 2:
        found = 4
    elif any(a["align"] == 0 or a["place"] == 0 for a in areas) or overlaps:
        found = 3
    elif len(areas) > 1:
        found = 2
    else:
        found = 1
    if mirror_rule and any(a["mirror"] == 1 for a in areas):
        found = max(found, 5)
    return found


def short(v):
    return struct.pack("<H", v & 0xFFFF)


def real(v):
    return struct.pack("<d", v)


def name(text):
    lower = "".join(c.lower() if len(c.lower()) == 1 else c for c in text)
    return lower.encode("utf-16-le") + b"\0\0"


def names(items):
    return short(len(items)) + b"".join(name(n) for n in items)


def frame(f):
    return short(f[0]) + b"".join(real(v) for v in f[1:6])


def size(s):
    return short(s[0]) + b"".join(real(v) for v in s[1:4])


def stream(r, mirror_rule=True):
    lvl = level(r, mirror_rule)
    out = short(lvl) + short(len(r["areas"]))
    for a in r["areas"]:
        out += frame(a["frame"]) + short(len(a["holes"])) + b"".join(frame(h) for h in a["holes"])
        out += short(a["board"]) + short(1 if a["grouped"] else 0) + names(a["groups"])
        if lvl >= 3:
            out += short(a["align"]) + short(a["place"])
        if lvl >= 5:
            out += short(a["mirror"])
        if lvl >= 7:
            out += short(a["valign"])
        if lvl >= 10:
            out += short(a["firstRow"]) + short(a["lastRow"])
    out += short(len(r["labels"]))
    for key, items in r["labels"]:
        out += short(key) + names(items)
    out += short(len(r["groups"]))
    for g in r["groups"]:
        out += names(g["names"]) + short(g["id"]) + short(g["count"]) + b"".join(short(i) for i in g["areas"])
    out += short(len(r["mapC"])) + b"".join(short(k) + short(v) for k, v in r["mapC"])
    out += short(len(r["mapD"])) + b"".join(name(k) + short(v) for k, v in r["mapD"])
    out += b"".join(real(v) for v in r["scale"])
    out += size(r["shape"]) + short(max(r["count"], 0)) + short(r["flags"])
    out += names(r["ownNames"]) + size(r["boardSize"])
    if lvl >= 3:
        out += real(r["overlap"][0]) + real(r["overlap"][1])
    return out


def key(r, mirror_rule=True):
    digest = hashlib.md5(stream(r, mirror_rule)).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


def main():
    requests = json.load(sys.stdin)
    json.dump([{"key": key(r), "level": level(r), "withoutMirrorRule": key(r, False),
                "levelWithoutMirrorRule": level(r, False)} for r in requests], sys.stdout)


if __name__ == "__main__":
    main()
