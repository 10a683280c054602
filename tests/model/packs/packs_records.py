#!/usr/bin/python3
"""A second, independent writer and reader of the pack, sheet and queue records, for the tests.

Usage: packs_records.py COMMAND, with JSON on stdin and JSON on stdout; bytes travel as hex.
  packages     {"packages": [[code, description, price]], "products": [[code, price]],
               "composite": price, "traditional": price}, a price an integer or null -> {"hex"}
  packset      {"sets": [{"key", "description", "includes": [[layout, description, code]]}]} -> {"hex"}
  sheetslist   {"sheets": [sheet], "count": optional stored count} -> {"hex"}
  fingerprint  sheet -> {"key": the 22-character fingerprint}
  entry        {"version", "entry"} -> {"hex"} of one queue entry record of that version
  pagelist     {"hex"} of a page list -> {"entries": [entry with its extension fields]}
  queues       {"hex"} of a set of queues -> {"queues": [[key, description, pack set key]]}
  sharpen      {"hex"} -> {"on", "kernel", "strength"}
  lut          {"hex"} of a stored look-up table entry -> {"id", "name", "clsid", "data"}

A sheet: {"key", "description", "pose", "view", "items": {"lists": [4 id lists], "first", "second",
"labels": [[id, label]]}, "settings": {"sortTypes", "sortFields", "sortAscending", "unmatched",
"extra", "whatImages", "pageBreak", "hasFilterOrdered", "filterOrdered", "filterOrder"},
"designs": {...the design fields}, "value"}.
"""
import base64
import hashlib
import json
import os
import struct
import sys
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "foundation"))
from archive_decoder import Reader  # noqa: E402


# ---- writing ----

class Writer:
    def __init__(self):
        self.out = bytearray()

    def pack(self, fmt, *values):
        self.out += struct.pack(fmt, *values)

    def string(self, text):
        if all(ord(c) < 128 for c in text):
            data = text.encode("ascii")
            self.length(len(data))
            self.out += data
        else:
            units = text.encode("utf-16-le")
            self.out += b"\xff\xfe\xff"
            self.length(len(units) // 2)
            self.out += units

    def length(self, n):
        if n < 0xFF:
            self.pack("<B", n)
        elif n < 0xFFFE:
            self.pack("<BH", 0xFF, n)
        else:
            self.pack("<BHI", 0xFF, 0xFFFF, n)

    def id(self, text):
        self.pack("<H", 0x0100)
        self.string(text)

    def objectid(self, obj):
        self.pack("<H", 0x0100 | obj[0])
        self.string(obj[1])

    def price(self, value):
        if value is None:
            self.pack("<B", 0)
        else:
            self.pack("<Bq", 1, value)


def packages(doc):
    w = Writer()
    w.pack("<H", 0x0100)
    w.pack("<i", len(doc["packages"]))
    for code, description, price in doc["packages"]:
        w.string(code)
        w.string(description)
        w.price(price)
    w.pack("<i", len(doc["products"]))
    for code, price in doc["products"]:
        w.string(code)
        w.price(price)
    w.price(doc["composite"])
    w.price(doc["traditional"])
    return w.out


def packset(doc):
    w = Writer()
    w.pack("<Hi", 0x0100, len(doc["sets"]))
    for s in doc["sets"]:
        w.pack("<H", 0x0100)
        w.id(s["key"])
        w.string(s["description"])
        w.pack("<i", len(s["includes"]))
        for layout, description, code in s["includes"]:
            w.id(layout)
            w.string(description)
            w.string(code)
    return w.out


DOUBLES = ["formWidth", "formHeight", "formGapVertical", "formGapHorizontal", "formMarginLeft",
           "formMarginTop"]


def design(w, d):
    w.pack("<H", 0x0100)
    w.pack("<i", d["flags"])
    w.id(d["layout"])
    w.pack("<hhBiB", d["across"], d["down"], d["landscape"], d["units"], d["explicitSize"])
    for name in DOUBLES:
        w.pack("<d", d[name])
    w.pack("<ihi", d["flow"], d["duplicateCount"], d["duplicatePlace"])


def designs(w, d):
    w.pack("<Hi", 0x0100, d["value"])
    w.id(d["item"])
    design(w, d)


def settings(w, s):
    version = 2 if s["filterOrder"] else 1
    low = s["whatImages"] | (s["pageBreak"] << 4)
    if s["hasFilterOrdered"]:
        low |= 0x80
        if s["filterOrdered"]:
            low |= 0x08
    w.pack("<H", (version << 8) | low)
    w.pack("<HBii", 0x0100, 1, 0, 0)  # sort: flag, number, reserved
    for t, field, ascending in zip(s["sortTypes"], s["sortFields"], s["sortAscending"]):
        w.pack("<Hi", 0x0100, t)
        if t > 0:
            w.string(field)
            w.pack("<B", ascending)
    w.pack("<iB", s["unmatched"], s["extra"])
    if version == 2:
        w.string(s["filterOrder"])


def sheet(w, sh):
    version = 3 if sh["view"] else 2 if sh["pose"] else 1
    w.pack("<H", version << 8)
    w.string(sh["description"])
    items = sh["items"]
    w.pack("<HH", 0x0100, 0x0100)  # items record, item set
    for ids in items["lists"] + [items["first"], items["second"]]:
        w.pack("<Hi", 0x0100, len(ids))
        for i in ids:
            w.id(i)
    w.pack("<Hi", 0x0100, len(items["labels"]))
    for i, label in items["labels"]:
        w.id(i)
        w.string(label)
    settings(w, sh["settings"])
    designs(w, sh["designs"])
    w.pack("<i", sh["value"])
    w.pack("<HI", 0x0100, 0)  # no detail values
    if version >= 2:
        w.string(sh["pose"])
    if version >= 3:
        w.string(sh["view"])


def sheetslist(doc):
    w = Writer()
    w.pack("<Hi", 0x0100, doc.get("count", len(doc["sheets"])))
    for sh in doc["sheets"]:
        w.id(sh["key"])
        sheet(w, sh)
    return w.out


def fingerprint(sh):
    out = bytearray()

    def text(t):
        out.extend(t.encode("utf-16-le"))

    items, s, d = sh["items"], sh["settings"], sh["designs"]
    for t in (sh["description"], sh["pose"], sh["view"]):
        text(t)
        out.extend(b",")
    for ids in items["lists"] + [items["first"], items["second"]]:
        out.extend(struct.pack("<H", len(ids) & 0xFFFF))
        for i in ids:
            text(i)
    out.extend(struct.pack("<H", len(items["labels"])))
    for i, label in items["labels"]:
        text(i)
        out.extend(b"/")
        text(label)
    for t, field, ascending in zip(s["sortTypes"], s["sortFields"], s["sortAscending"]):
        out.extend(struct.pack("<ii", t, 0))
        text(field)
        out.extend(struct.pack("<B", ascending))
    out.extend(struct.pack("<iBii", s["unmatched"], s["extra"], s["whatImages"], s["pageBreak"]))
    out.extend(struct.pack("<i", d["value"]))
    text(d["item"])
    out.extend(b",")
    out.extend(struct.pack("<i", d["flags"]))
    text(d["layout"])
    out.extend(b",")
    out.extend(struct.pack("<hhBiB", d["across"], d["down"], d["landscape"], d["units"], d["explicitSize"]))
    for name in DOUBLES:
        out.extend(struct.pack("<d", d[name]))
    out.extend(struct.pack("<ihi", d["flow"], d["duplicateCount"], d["duplicatePlace"]))
    digest = hashlib.md5(bytes(out)).digest()
    return base64.urlsafe_b64encode(digest).decode("ascii").rstrip("=")


def entry(doc):
    v, e = doc["version"], doc["entry"]
    w = Writer()
    w.pack("<H", (v << 8) | doc.get("low", 0))
    w.id(e["key"])
    w.pack("<i", e["storedKind"])
    if v >= 6:
        w.objectid(e["object"])
    else:
        w.id(e["object"][1])
    if v >= 2:
        w.string(e["pose"])
    if v >= 6:
        w.objectid(e["owner"])
    elif v >= 3:
        w.string(e["owner"][1])
    if v >= 6:
        w.pack("<i", e["objectsType"])
    if v >= 4:
        w.pack("<I", len(e["objects"]))
        for i in e["objects"]:
            w.id(i)
    if e["storedKind"] == 3:
        designs(w, e["sheetDesigns"])
        w.pack("<ii", e["sheetIndex"], e["sheetCount"])
    w.pack("<H", 0x0100)
    w.id(e["layout"])
    w.id(e["item"])
    w.pack("<HI", 0x0100, 1)  # one detail value, read and dropped
    w.id("7")
    w.pack("<Hi", 3, 42)  # VT_I4 42
    w.pack("<iI", e["copies"], e["status"])
    if v >= 7:
        w.id(e["compositePage"])
        w.id(e["groupPage"])
        w.objectid(e["subject"])
        w.pack("<i", e["dpi"])
        w.string(e["email"])
    if v >= 8:
        w.string(e["view"])
    return w.out


# ---- reading ----

def text(r):
    return r.string()["text"]


def objectid(r):
    kind, t = r.schema_id()
    return [kind, t]


def read_design(r):
    if r.unpack("<H") >> 8 != 1:
        raise ValueError("design schema")
    d = {"flags": r.unpack("<i"), "layout": r.read("id")}
    for name, fmt in (("across", "<h"), ("down", "<h"), ("landscape", "<B"), ("units", "<i"),
                      ("explicitSize", "<B")):
        d[name] = r.unpack(fmt)
    for name in DOUBLES:
        d[name] = r.unpack("<d")
    for name, fmt in (("flow", "<i"), ("duplicateCount", "<h"), ("duplicatePlace", "<i")):
        d[name] = r.unpack(fmt)
    return d


def read_designs(r):
    if r.unpack("<H") >> 8 != 1:
        raise ValueError("designs schema")
    value = r.unpack("<i")
    item = r.read("id")
    d = read_design(r)
    d.update({"value": value, "item": item})
    return d


def read_entry(r):
    schema = r.unpack("<H")
    if schema != 0x0800:
        raise ValueError("entry schema %04x" % schema)
    e = {"key": r.read("id"), "kind": r.unpack("<i"), "object": objectid(r), "pose": text(r),
         "owner": objectid(r), "objectsType": r.unpack("<i")}
    e["objects"] = [r.read("id") for _ in range(r.unpack("<I"))]
    if e["kind"] == 3:
        e["sheetDesigns"] = read_designs(r)
        e["sheetIndex"], e["sheetCount"] = r.unpack("<i"), r.unpack("<i")
    if r.unpack("<H") != 0x0100:
        raise ValueError("copies schema")
    e["layout"], e["item"] = r.read("id"), r.read("id")
    if r.unpack("<H") != 0x0100 or r.unpack("<I") != 0:
        raise ValueError("detail values")
    e["copies"], e["status"] = r.unpack("<i"), r.unpack("<I")
    e["compositePage"], e["groupPage"] = r.read("id"), r.read("id")
    e["subject"] = objectid(r)
    e["dpi"] = r.unpack("<i")
    e["email"], e["view"] = text(r), text(r)
    return e


EXTENSION_TEXTS = ["productCode", "productDescription", "packageCode", "packageName",
                   "featuredSubject", "image", "background", "version"]


def read_extension(r, e):
    schema = r.unpack("<H")
    if schema not in (0x0100, 0x0200):
        raise ValueError("extension schema")
    e["queueKey"], e["number"], e["customer"] = text(r), r.unpack("<i"), text(r)
    e["outputKind"], e["size1"], e["size2"] = r.unpack("<i"), r.unpack("<i"), r.unpack("<i")
    for name in EXTENSION_TEXTS:
        e[name] = text(r)
    e["source"], e["time"], e["timeStatus"] = r.unpack("<i"), r.unpack("<d"), r.unpack("<i")
    for name in ("orderKey", "orderItemKey", "orderCustomer", "deliveryCode"):
        e[name] = text(r)
    e["objectIds"] = [r.read("id") for _ in range(r.unpack("<I"))]
    for name in ("preOrderSet", "printer", "printerFamily"):
        e[name] = text(r)
    if e["kind"] != 3:
        e["sheetDesigns"] = read_designs(r)
        e["sheetIndex"], e["sheetCount"] = r.unpack("<i"), r.unpack("<i")
    e["texts"] = {}
    if schema == 0x0200:
        for _ in range(r.unpack("<I")):
            name = text(r)
            e["texts"][name] = text(r)


def pagelist(doc):
    r = Reader(bytes.fromhex(doc["hex"]))
    if r.unpack("<H") != 0x0100:
        raise ValueError("page list schema")
    entries = []
    for _ in range(r.unpack("<i")):
        e = read_entry(r)
        read_extension(r, e)
        entries.append(e)
    if r.pos != len(r.data):
        raise ValueError("bytes left over")
    return {"entries": entries}


def queues(doc):
    r = Reader(bytes.fromhex(doc["hex"]))
    if r.unpack("<H") != 0x0100:
        raise ValueError("queues schema")
    out = []
    for _ in range(r.unpack("<i")):
        if r.unpack("<H") != 0x0100:
            raise ValueError("queue schema")
        out.append([r.read("id"), text(r), r.read("id")])
    if r.pos != len(r.data):
        raise ValueError("bytes left over")
    return {"queues": out}


def sharpen(doc):
    r = Reader(bytes.fromhex(doc["hex"]))
    if r.unpack("<B") != 42 or r.unpack("<H") != 0x0100:
        raise ValueError("sharpen tag or schema")
    out = {"on": r.unpack("<B"), "kernel": r.unpack("<h"), "strength": r.unpack("<h")}
    if r.pos != len(r.data):
        raise ValueError("bytes left over")
    return out


def lut(doc):
    r = Reader(bytes.fromhex(doc["hex"]))
    out = {"id": r.read("id"), "name": text(r)}
    if r.unpack("<B") != 42:
        raise ValueError("lut marker")
    data = r.take(r.unpack("<I"))
    if r.pos != len(r.data):
        raise ValueError("bytes left over")
    # The persisted object opens with its class id in the Windows GUID byte order.
    out["clsid"] = "{%s}" % str(uuid.UUID(bytes_le=bytes(data[:16]))).upper() if len(data) >= 16 else ""
    out["data"] = bytes(data[16:]).hex()
    return out


def main():
    command = sys.argv[1]
    doc = json.load(sys.stdin)
    writers = {"packages": packages, "packset": packset, "sheetslist": sheetslist, "entry": entry}
    if command in writers:
        result = {"hex": writers[command](doc).hex()}
    elif command == "fingerprint":
        result = {"key": fingerprint(doc)}
    else:
        result = {"pagelist": pagelist, "queues": queues, "sharpen": sharpen, "lut": lut}[command](doc)
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
