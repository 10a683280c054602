# Reference for the composite fingerprint: reads a JSON array of composites (as the test builds
# them) on stdin and prints a JSON array of their fingerprints.
import base64
import hashlib
import json
import struct
import sys


def id_key(text):
    # Ids of at most 10 decimal digits that fit in 32 bits come first by value, then the rest by
    # UTF-16 code unit.
    if 1 <= len(text) <= 10 and text.isascii() and text.isdigit() and int(text) <= 0xFFFFFFFF:
        return (0, int(text), b"")
    return (1, 0, text.encode("utf-16-be"))


def fingerprint(c):
    out = bytearray()

    def text(s):
        out.extend(s.encode("utf-16-le"))

    def text_comma(s):
        text(s)
        out.extend(b",")

    text_comma(c["description"])
    text_comma(c["subType"])
    versions = c["versions"]
    out.extend(struct.pack("<I", len(versions) - 1))
    for v in versions:
        for name in ("code", "description", "imagePose", "imagePoseMain", "imageView", "imageViewMain"):
            text_comma(v[name])
        for key in v["sort"]:
            out.extend(struct.pack("<ii", key["type"], key["by"]))
            text(key["field"])
            out.extend(struct.pack("<B", 1 if key["ascending"] else 0))
        out.extend(struct.pack("<iB", v["unmatchedWhat"], v["unmatchedGetCopy"]))
        out.extend(struct.pack("<i", v["boardPlace"]))
        for name in ("pageLayout", "blockLayout", "mainBlockLayout", "boardLayout"):
            text_comma(v[name])
        out.extend(struct.pack("<I", v["designFlags"]))
        text(v["pageResize"])
        out.extend(struct.pack("<H", v["layoutFlags"]))
        if v["layoutFlags"] & 0x10:
            out.extend(b"=" + struct.pack("<dd", v["overlapX"], v["overlapY"]))
        else:
            out.extend(b"-")
        for row in (v["top"], v["bottom"]):
            if any(row):
                out.extend(b"=")
                for s in row:
                    text(s)
            else:
                out.extend(b"-")
    for ids in c["lists"]:
        out.extend(struct.pack("<H", len(ids) & 0xFFFF))
        for i in ids:
            text(i)
    for ids in c["sets"]:
        first = {}
        for i in ids:
            first.setdefault(id_key(i), i)
        unique = [first[k] for k in sorted(first)]
        out.extend(struct.pack("<H", len(unique) & 0xFFFF))
        for i in unique:
            text(i)
    labels = {}
    for item, label in c["labels"]:
        if label:
            labels[id_key(item)] = (item, label)
        else:
            labels.pop(id_key(item), None)
    out.extend(struct.pack("<H", len(labels) & 0xFFFF))
    for k in sorted(labels):
        item, label = labels[k]
        text(item)
        out.extend(b"/")
        text(label)
    digest = hashlib.md5(bytes(out)).digest()
    return base64.urlsafe_b64encode(digest).decode("ascii").rstrip("=")


json.dump([fingerprint(c) for c in json.load(sys.stdin)], sys.stdout)
