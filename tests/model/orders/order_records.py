#!/usr/bin/python3
"""A second, independent reader and writer of the job file's orders record, for the tests.

Usage: order_records.py COMMAND, with JSON or bytes on stdin:
  decode      bytes of an orders record -> JSON {"schema", "orders"}; fields the record's version
              lacks get their defaults, and before version 7 the item's images go to every
              component, as the reader of the program does.
  encode      JSON {"version", "orders"} -> JSON {"bytes": hex, "expected": orders as a reader of
              that version must give them back}.
  signatures  JSON list of identifications {"type", "fields"} -> JSON list of their signatures.
  marks       bytes of an orders record -> JSON {"sub": offsets of the sub-record words,
              "id": offsets of the bare ids' schema words}.

An order or item is a JSON object keyed by the field names of the tests (see DEFAULTS); texts are
[name, value] pairs, a contact an object or null, an identification {"type", "fields"}.
"""
import base64
import copy
import hashlib
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "foundation"))
from archive_decoder import Reader  # noqa: E402

SUB = 0x0100
# Where the sub-record words and bare ids of the last decoded record stand.
MARKS = {"sub": [], "id": []}

# Each order field: name, form, lowest version that stores it (the legacy version 1 fields are
# handled apart). Stream order.
ORDER_FIELDS = [
    ("kind", "i", 1), ("date", "d", 1), ("key", "s", 1), ("customerKey", "s", 1),
    ("language", "s", 9), ("productsCost", "d", 1), ("discount", "d", 1),
    ("optionsCost", "d", 8), ("deductions", "d", 8), ("postage", "d", 1), ("surcharge", "d", 9),
    ("tax", "d", 1), ("taxIncluded", "d", 9), ("cardSurcharge", "d", 3), ("currency", "s", 1),
    ("reserved", "i", 1), ("firstName", "s", 2), ("lastName", "s", 2), ("address", "s", 1),
    ("city", "s", 1), ("state", "s", 1), ("postalCode", "s", 1), ("country", "s", 1),
    ("countryCode", "s", 1), ("deliveryOptionCode", "s", 4), ("notes", "s", 1),
    ("legacy", "legacy", 1), ("paid", "h", 1), ("paymentMethod", "s", 1),
    ("paymentReference", "s", 1), ("cardType", "s", 1), ("cardNumber", "s", 1),
    ("legacyString", "legacyString", 1), ("paymentAmount", "d", 1), ("paymentCurrency", "s", 1),
    ("paymentFailureReason", "s", 1), ("preOrderSet", "id", 6), ("existence", "h", 10),
]

DEFAULTS = {"kind": -1, "date": 0.0, "language": "", "optionsCost": 0.0, "deductions": 0.0,
            "surcharge": 0.0, "taxIncluded": 0.0, "cardSurcharge": 0.0, "firstName": "",
            "lastName": "", "deliveryOptionCode": "", "preOrderSet": "", "existence": 0,
            "surcharges": [], "taxes": [], "items": []}

ID_FIELDS = {1: 4, 2: 5, 4: 5}


# ---- reading ----

def text(r):
    return r.string()["text"]


def bare_id(r):
    MARKS["id"].append(r.pos)
    return r.read("id")


def sub(r):
    MARKS["sub"].append(r.pos)
    word = r.unpack("<H")
    if word != SUB:
        raise ValueError("sub-schema %04x" % word)


def read_images(r):
    images = []
    for _ in range(r.unpack("<i")):
        sub(r)
        images.append({"sequence": r.unpack("<i"), "imageKey": text(r), "backgroundKey": text(r)})
    return images


def read_item(r, v):
    item = {"preOrder": bare_id(r), "key": text(r), "targetType": r.unpack("<h"), "targetKey": text(r)}
    for name in ("packageKey", "packageCode", "packageName", "packageQualifier", "packageOptions"):
        item[name] = text(r)
    item["copies"] = r.unpack("<i")
    item["cost"] = r.unpack("<d")
    components = []
    for _ in range(r.unpack("<i")):
        sub(r)
        c = {"productKey": text(r), "productOptions": text(r), "templateCode": text(r),
             "copies": r.unpack("<i"), "digitalDpi": r.unpack("<i"), "images": []}
        if v >= 7:
            c["images"] = read_images(r)
        components.append(c)
    if v < 7:
        images = read_images(r)
        for c in components:
            c["images"] = copy.deepcopy(images)
    item["components"] = components
    texts = []
    for _ in range(r.unpack("<i")):
        sub(r)
        texts.append([text(r), text(r)])
    item["texts"] = texts
    item["identifyStatus"] = r.unpack("<h")
    item["contact"] = None
    if r.unpack("<h") != 0:
        sub(r)
        item["contact"] = {"name": text(r), "phone": text(r), "email": text(r), "notes": text(r)}
    sub(r)
    kind = r.unpack("<h")
    fields = [text(r) for _ in range(ID_FIELDS.get(kind, 0))]
    item["identification"] = {"type": kind if kind in ID_FIELDS else 0, "fields": fields}
    return item


def read_order(r, v):
    order = dict(DEFAULTS)
    for name, form, since in ORDER_FIELDS:
        if form == "legacy":
            if v == 1:
                text(r), text(r), r.unpack("<h"), r.unpack("<h"), text(r), text(r), text(r)
                order["cardSurcharge"] = r.unpack("<d")
            continue
        if form == "legacyString":
            if v == 1:
                text(r)
            continue
        if v < since:
            continue
        value = {"i": lambda: r.unpack("<i"), "d": lambda: r.unpack("<d"), "h": lambda: r.unpack("<h"),
                 "s": lambda: text(r), "id": lambda: bare_id(r)}[form]()
        if name != "reserved":
            order[name] = value
    if v >= 9:
        order["surcharges"] = []
        for _ in range(r.unpack("<i")):
            sub(r)
            order["surcharges"].append({"name": text(r), "amount": r.unpack("<d")})
        order["taxes"] = []
        for _ in range(r.unpack("<i")):
            sub(r)
            order["taxes"].append({"name": text(r), "rate": r.unpack("<d"),
                                   "amountWithoutTax": r.unpack("<d"), "taxAmount": r.unpack("<d")})
    if v >= 5:
        order["items"] = [read_item(r, v) for _ in range(r.unpack("<i"))]
    return order


def decode(data):
    r = Reader(data)
    schema = r.unpack("<H")
    v = schema >> 8
    if not (v == 1 or (schema & 0xFF == 0 and 2 <= v <= 10)):
        raise ValueError("schema %04x" % schema)
    orders = [read_order(r, v) for _ in range(max(r.unpack("<i"), 0))]
    if r.pos != len(data):
        raise ValueError("%d bytes left over" % (len(data) - r.pos))
    return {"schema": schema, "orders": orders}


# ---- writing ----

class Writer:
    def __init__(self):
        self.out = bytearray()

    def pack(self, fmt, value):
        self.out += struct.pack(fmt, value)

    def string(self, s):
        # 8-bit form for 7-bit ASCII, else the UTF-16 marker, the length in units and the units.
        if all(ord(ch) < 128 for ch in s):
            data, n = s.encode("ascii"), len(s)
            self.length(n)
        else:
            data = s.encode("utf-16-le")
            n = len(data) // 2
            self.out += b"\xff\xfe\xff"
            self.length(n)
        self.out += data

    def length(self, n):
        if n < 0xFF:
            self.pack("<B", n)
        elif n < 0xFFFE:
            self.out += b"\xff"
            self.pack("<H", n)
        else:
            self.out += b"\xff\xff\xff"
            self.pack("<I", n)

    def id(self, s):
        self.pack("<H", SUB)
        self.string(s)

    def images(self, images):
        self.pack("<i", len(images))
        for image in images:
            self.pack("<H", SUB)
            self.pack("<i", image["sequence"])
            self.string(image["imageKey"])
            self.string(image["backgroundKey"])


def write_item(w, v, item):
    w.id(item["preOrder"])
    w.string(item["key"])
    w.pack("<h", item["targetType"])
    for name in ("targetKey", "packageKey", "packageCode", "packageName", "packageQualifier", "packageOptions"):
        w.string(item[name])
    w.pack("<i", item["copies"])
    w.pack("<d", item["cost"])
    w.pack("<i", len(item["components"]))
    for c in item["components"]:
        w.pack("<H", SUB)
        for name in ("productKey", "productOptions", "templateCode"):
            w.string(c[name])
        w.pack("<i", c["copies"])
        w.pack("<i", c["digitalDpi"])
        if v >= 7:
            w.images(c["images"])
    if v < 7:
        w.images(item["components"][0]["images"] if item["components"] else [])
    w.pack("<i", len(item["texts"]))
    for name, value in item["texts"]:
        w.pack("<H", SUB)
        w.string(name)
        w.string(value)
    w.pack("<h", item["identifyStatus"])
    contact = item["contact"]
    w.pack("<h", 1 if contact is not None else 0)
    if contact is not None:
        w.pack("<H", SUB)
        for name in ("name", "phone", "email", "notes"):
            w.string(contact[name])
    w.pack("<H", SUB)
    ident = item["identification"]
    w.pack("<h", ident["type"])
    for field in ident["fields"]:
        w.string(field)


def write_order(w, v, order):
    for name, form, since in ORDER_FIELDS:
        if form == "legacy":
            if v == 1:
                for s in ("old1", "old2"):
                    w.string(s)
                w.pack("<h", 7)
                w.pack("<h", -7)
                for s in ("old3", "old4", "old5"):
                    w.string(s)
                w.pack("<d", order["cardSurcharge"])
            continue
        if form == "legacyString":
            if v == 1:
                w.string("old6")
            continue
        if v < since:
            continue
        value = 12345 if name == "reserved" else order[name]
        if form == "s":
            w.string(value)
        elif form == "id":
            w.id(value)
        else:
            w.pack("<" + form, value)
    if v >= 9:
        w.pack("<i", len(order["surcharges"]))
        for s in order["surcharges"]:
            w.pack("<H", SUB)
            w.string(s["name"])
            w.pack("<d", s["amount"])
        w.pack("<i", len(order["taxes"]))
        for t in order["taxes"]:
            w.pack("<H", SUB)
            w.string(t["name"])
            for name in ("rate", "amountWithoutTax", "taxAmount"):
                w.pack("<d", t[name])
    if v >= 5:
        w.pack("<i", len(order["items"]))
        for item in order["items"]:
            write_item(w, v, item)


def expected_order(v, order):
    """What a reader of version v gives back: missing fields at their defaults."""
    out = copy.deepcopy(order)
    for name, form, since in ORDER_FIELDS:
        if form not in ("legacy", "legacyString") and name in out and v < since:
            out[name] = DEFAULTS[name]
    if v == 1:
        out["cardSurcharge"] = order["cardSurcharge"]
    if v < 9:
        out["surcharges"], out["taxes"] = [], []
    if v < 5:
        out["items"] = []
    if v < 7:
        for item in out["items"]:
            shared = item["components"][0]["images"] if item["components"] else []
            for c in item["components"]:
                c["images"] = copy.deepcopy(shared)
    return out


def encode(request):
    v = request["version"]
    w = Writer()
    w.pack("<H", request.get("schema", v << 8))
    w.pack("<i", len(request["orders"]))
    for order in request["orders"]:
        write_order(w, v, order)
    return {"bytes": w.out.hex(), "expected": [expected_order(v, o) for o in request["orders"]]}


# ---- signatures ----

PREFIXES = {1: b"orderitem-folder/", 2: b"orderitem-subject/", 4: b"orderitem-family/"}
TAGS = {1: ["name", "id", "folder", "extra"], 2: ["lastname", "firstname", "id", "folder", "extra"],
        4: ["name", "members", "id", "folder", "extra"]}
# The folder feeds extra before folder.
SIGNATURE_ORDER = {1: [0, 1, 3, 2], 2: [0, 1, 2, 3, 4], 4: [0, 1, 2, 3, 4]}


def signature(ident):
    kind, fields = ident["type"], ident["fields"]
    if kind not in PREFIXES or not any(fields):
        return ""
    data = PREFIXES[kind] + b"\0"
    for i in SIGNATURE_ORDER[kind]:
        if fields[i]:
            data += TAGS[kind][i].encode("ascii") + b":" + fields[i].encode("utf-16-le")
    return base64.urlsafe_b64encode(hashlib.md5(data).digest()).decode("ascii").rstrip("=")


def main():
    command = sys.argv[1]
    if command == "decode":
        json.dump(decode(sys.stdin.buffer.read()), sys.stdout)
    elif command == "encode":
        json.dump(encode(json.load(sys.stdin)), sys.stdout)
    elif command == "marks":
        decode(sys.stdin.buffer.read())
        json.dump(MARKS, sys.stdout)
    elif command == "signatures":
        json.dump([signature(i) for i in json.load(sys.stdin)], sys.stdout)
    else:
        raise ValueError("unknown command " + command)


if __name__ == "__main__":
    main()
