#!/usr/bin/python3
"""A second, independent reader and writer of the job file's pre-order records, for the tests.

Usage: preorder_records.py COMMAND KIND, with bytes or JSON on stdin:
  decode KIND   bytes -> JSON of the record as stored
  encode KIND   JSON -> bytes
KIND is one of:
  items     {"schema", "items": [{"packageCode", "auxText", "options", "copies", "selections"}]};
            aux text, options text and copies are null in version 1; selections are
            [type, key, copies].
  table     {"entries": [[id, items]]}
  objects   {"objects": [[object id, [[pre-order id, items]]]]}
  setnames  {"sets": [[id, name]]}
Every record but the item list opens with schema word 0x0100; ids are bare ids (0x0100, string).
"""
import json
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "foundation")]
from archive_decoder import Reader  # noqa: E402
from order_records import Writer  # noqa: E402


def text(r):
    return r.string()["text"]


def schema1(r):
    word = r.unpack("<H")
    if word >> 8 != 1:
        raise ValueError("schema %04x" % word)


def read_items(r):
    schema = r.unpack("<H")
    v = schema >> 8
    if v not in (1, 2):
        raise ValueError("schema %04x" % schema)
    items = []
    for _ in range(r.unpack("<i")):
        item = {"packageCode": text(r), "auxText": None, "options": None, "copies": None}
        if v == 2:
            item["auxText"] = text(r)
            item["options"] = text(r)
            item["copies"] = r.unpack("<h")
        item["selections"] = [[r.unpack("<i"), text(r), r.unpack("<i")] for _ in range(r.unpack("<i"))]
        items.append(item)
    return {"schema": schema, "items": items}


def read_entries(r):
    return [[r.read("id"), read_items(r)] for _ in range(r.unpack("<i"))]


def decode(kind, data):
    r = Reader(data)
    if kind == "items":
        out = read_items(r)
    else:
        schema1(r)
        if kind == "table":
            out = {"entries": read_entries(r)}
        elif kind == "objects":
            out = {"objects": [[r.read("id"), read_entries(r)] for _ in range(r.unpack("<i"))]}
        elif kind == "setnames":
            out = {"sets": [[r.read("id"), text(r)] for _ in range(r.unpack("<i"))]}
        else:
            raise ValueError("unknown kind " + kind)
    if r.pos != len(data):
        raise ValueError("%d bytes left over" % (len(data) - r.pos))
    return out


def write_items(w, record):
    w.pack("<H", record["schema"])
    v = record["schema"] >> 8
    w.pack("<i", len(record["items"]))
    for item in record["items"]:
        w.string(item["packageCode"])
        if v == 2:
            w.string(item["auxText"])
            w.string(item["options"])
            w.pack("<h", item["copies"])
        w.pack("<i", len(item["selections"]))
        for kind, key, copies in item["selections"]:
            w.pack("<i", kind)
            w.string(key)
            w.pack("<i", copies)


def write_entries(w, entries):
    w.pack("<i", len(entries))
    for ident, items in entries:
        w.id(ident)
        write_items(w, items)


def encode(kind, record):
    w = Writer()
    if kind == "items":
        write_items(w, record)
        return bytes(w.out)
    w.pack("<H", 0x0100)
    if kind == "table":
        write_entries(w, record["entries"])
    elif kind == "objects":
        w.pack("<i", len(record["objects"]))
        for ident, entries in record["objects"]:
            w.id(ident)
            write_entries(w, entries)
    elif kind == "setnames":
        w.pack("<i", len(record["sets"]))
        for ident, name in record["sets"]:
            w.id(ident)
            w.string(name)
    else:
        raise ValueError("unknown kind " + kind)
    return bytes(w.out)


def main():
    command, kind = sys.argv[1], sys.argv[2]
    if command == "decode":
        json.dump(decode(kind, sys.stdin.buffer.read()), sys.stdout)
    elif command == "encode":
        sys.stdout.buffer.write(encode(kind, json.load(sys.stdin)))
    else:
        raise ValueError("unknown command " + command)


if __name__ == "__main__":
    main()
