#!/usr/bin/python3
"""An independent reader and writer of job files for the tests, written from the layout: olefile
lists and reads the compound file, gsf writes one, and the streams are decoded and encoded here.

  jobfile.py list FILE     -> {"streams": {name: hex}, "storages": [names]} of the root
  jobfile.py decode FILE   -> the file-level streams decoded (absent ones left out)
  jobfile.py details FILE  -> the "@Details" tree: its elements and every stream decoded
  jobfile.py images FILE   -> the image storages: each "@List" head and every per-image storage with
                              its picture streams, each picture checked and decoded (hvzp_reader.py)
  jobfile.py digests FILE  -> {path: md5 of the stream} of every stream at any depth, and the storages
  jobfile.py patch FILE PATH OFFSET HEX
                           -> overwrites bytes of the stream at PATH ("a/b/c") in place (olefile)
  jobfile.py damage FILE PATH KIND
                           -> damages the stream at PATH in place, where the compound file's layout
                              puts it: KIND "size-ones" or "size-2^31" sets the size field of its
                              directory entry, "zero-first-sector" zeroes its first (mini) sector
  jobfile.py build OUT     <- stdin {path: [[kind, value], ...]}: each stream encoded from its values,
                              then the file made by `gsf createole`; "a/b" is stream b of storage a
  jobfile.py rebuild OUT FROM <- stdin as build: every stream of FROM, the given ones replacing
                              theirs (null removes a stream or a storage), made anew at OUT
  jobfile.py orders FILE   -> the "@Orders2" and "@Orders" storages: {"elements": [paths],
                              "streams": {path: decoded}}
  jobfile.py pages FILE    -> the background, graphic, mask, group-page and composite storages
                              (pages_decoder.py)
  jobfile.py queues FILE   -> "@Queues" and "#Packs*" (jobfile_queues.py)
  jobfile.py sales FILE    -> customers, packages, payments, item sheets and "@ICM" (jobfile_queues.py)

Encoder kinds: raw (hex), byte, word, dword, double, schema, string, id (a bare id), and the record
forms fields ([{id, name, type, special}]), tags ([[flag, text] x 4]), values ({id: text}),
details (an empty field list and values), links ([[a, b], ...]), folders ([{id, name}]),
items ([{id, label}]), families ([{id, name}]), match ({locked, entries: [{id, number, type,
target, text, flags, poses}]}: the match table without the store word), orders ({version, orders}: the orders record of
tests/model/orders/order_records.py, order and item fields not given at their defaults) and
preorders ([kind, record]: a record of tests/model/orders/preorder_records.py), queuedefs and
queueentry (jobfile_queues.py).
"""
import getpass
import hashlib
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", folder) for folder in ("foundation", "imaging", os.path.join("model", "orders"))]
from archive_decoder import Reader  # noqa: E402
from hvzp_reader import read_bytes as read_pictures  # noqa: E402
import jobfile_queues  # noqa: E402
import order_records  # noqa: E402
import preorder_records  # noqa: E402
from pages_decoder import decode_pages  # noqa: E402

import olefile  # noqa: E402


def text(reader):
    return reader.string()["text"]


def schema_version(reader):
    return reader.unpack("<H") >> 8


def usage_record(r):
    schema = r.unpack("<H")
    record = {"schema": schema, "title": text(r), "build": text(r), "reserved": r.unpack("<I"),
              "user": text(r), "computer": text(r), "time": r.unpack("<d")}
    r.take(16)
    return record


def aspect_ratios(r):
    version = schema_version(r)
    guides = []
    for _ in range(r.unpack("<i")):
        r.unpack("<H")
        guides.append({"id": r.schema_id()[1], "description": text(r), "x": r.unpack("<i"),
                       "y": r.unpack("<i"), "color": r.unpack("<I"), "on": r.unpack("<B")})
    out = {"version": version, "guides": guides}
    if version >= 2:
        r.unpack("<H")
        out["trim"] = [r.unpack("<B"), r.unpack("<i"), r.unpack("<i")]
    if version >= 3:
        r.unpack("<H")
        out["head"] = [r.unpack("<B"), r.unpack("<f"), r.unpack("<f"), r.unpack("<f"), r.unpack("<i"), r.unpack("<i")]
    return out


def header(r):
    return {"magic": r.take(6).hex(), "version": r.unpack("<H"), "gid": r.take(16).hex(),
            "key": text(r), "openCount": r.unpack("<I")}


def usage(r):
    return {"schema": r.unpack("<H"), "created": usage_record(r), "saved": usage_record(r)}


def attributes(r):
    schema = r.unpack("<H")
    version = schema >> 8
    out = {"version": version, "primaryIsFirst": schema & 0xFF}
    if version >= 2:
        out["workspaceCode"], out["workspaceText2"] = text(r), text(r)
    if version >= 3:
        out["workspaceText3"], out["templateFolder"], out["spare"] = text(r), text(r), text(r)
    out["keepImageNumbers"] = r.unpack("<B")
    out["finalImageSize"] = r.unpack("<I")
    out["draftSize"] = r.unpack("<I")
    out["aspectRatios"] = aspect_ratios(r)
    return out


def aspect_stream(r):
    return {"schema": r.unpack("<H"), "settings": aspect_ratios(r)}


def image_views(r):
    schema = r.unpack("<H")
    return {"schema": schema, "views": [[text(r), r.schema_id()[1]] for _ in range(r.unpack("<I"))]}


def heights(r):
    return {"schema": r.unpack("<H"), "code1": r.unpack("<H"), "height1": text(r),
            "code2": r.unpack("<H"), "height2": text(r)}


def notes(r):
    return {"schema": r.unpack("<H"), "notes": text(r)}


# ---- The records below "@Details" ----

def bare_id(r):
    return r.schema_id()[1]


def detail_fields(r):
    schema = r.unpack("<H")
    out = []
    for _ in range(r.unpack("<i")):
        r.unpack("<H")
        out.append({"id": bare_id(r), "name": text(r), "type": r.unpack("<i"), "extra1": text(r),
                    "extra2": text(r), "special": r.unpack("<i")})
    return {"schema": schema, "fields": out}


def detail_tags(r):
    schema = r.unpack("<H")
    slots = []
    for _ in range(4):
        r.unpack("<H")
        slots.append([r.unpack("<B"), text(r)])
    return {"schema": schema, "slots": slots}


def detail_values(r):
    schema = r.unpack("<H")
    values = {}
    for _ in range(r.unpack("<I")):
        key = bare_id(r)
        values[key] = r.variant()
    return {"schema": schema, "values": values}


def details_record(r):
    return {"schema": r.unpack("<H"), "fields": detail_fields(r), "values": detail_values(r)}


def folders_list(r):
    schema, out = r.unpack("<H"), []
    for _ in range(r.unpack("<i")):
        version = r.unpack("<H") >> 8
        folder = {"version": version, "id": bare_id(r), "name": text(r), "details": detail_values(r),
                  "extras": details_record(r)}
        if version == 2:
            folder["key"], folder["tags"] = text(r), text(r)
        out.append(folder)
    return {"schema": schema, "folders": out}


def items_list(r):
    schema, out = r.unpack("<H"), []
    for _ in range(r.unpack("<i")):
        word = r.unpack("<H")
        item = {"version": word >> 8, "retouch": word & 1, "id": bare_id(r), "label": text(r),
                "values": detail_values(r), "details": details_record(r)}
        if word >> 8 >= 2:
            item["key"], item["flags"] = text(r), r.unpack("<I")
        if word >> 8 == 3:
            item["dropped"] = text(r)
        out.append(item)
    return {"schema": schema, "items": out}


def families_list(r):
    schema, out = r.unpack("<H"), []
    for _ in range(r.unpack("<i")):
        version = r.unpack("<H") >> 8
        family = {"version": version, "id": bare_id(r), "name": text(r), "details": detail_values(r),
                  "extras": details_record(r)}
        if version >= 2:
            family["key"], family["tags"] = text(r), text(r)
        if version == 3:
            family["label"], family["flag"] = text(r), r.unpack("<B")
        out.append(family)
    return {"schema": schema, "families": out}


def family_sets(r):
    schema, out = r.unpack("<H"), []
    for _ in range(r.unpack("<i")):
        r.unpack("<H")
        out.append({"id": bare_id(r), "name": text(r), "key": text(r), "extra": text(r), "number": r.unpack("<i")})
    return {"schema": schema, "sets": out}


def member_attributes(r):
    schema, out = r.unpack("<H"), []
    for _ in range(r.unpack("<i")):
        family = bare_id(r)
        for _ in range(r.unpack("<i")):
            item = bare_id(r)
            r.unpack("<H")
            out.append([family, item, text(r), r.unpack("<H")])
    return {"schema": schema, "members": out}


def link_pairs(r):
    schema = r.unpack("<H")
    count = r.unpack("<i")
    return {"schema": schema, "count": count, "pairs": [[bare_id(r), bare_id(r)] for _ in range(count)]}


def relationships(r):
    schema, out = r.unpack("<H"), []
    for _ in range(r.unpack("<i")):
        folder = bare_id(r)
        for _ in range(r.unpack("<i")):
            item = bare_id(r)
            out.append([item, folder, text(r)])
    return {"schema": schema, "relationships": out}


def details_attributes(r):
    version = r.unpack("<H") >> 8
    out = {"version": version}
    for name in ("jobFields", "folderFields", "itemFields", "imageFields"):
        out[name] = detail_fields(r)
    out["folderTags"], out["itemTags"] = detail_tags(r), detail_tags(r)
    if version >= 2:
        out["imageTags"] = detail_tags(r)
    if version == 3:
        out["familyFields"], out["familyTags"] = detail_fields(r), detail_tags(r)
    return out


def details_file(r):
    version = r.unpack("<H") >> 8
    out = {"version": version, "values": detail_values(r), "record": details_record(r)}
    if version == 2:
        out["tags"] = text(r)
    return out


# The match table: schema word, lock byte, count, then per entry a schema word, the bare id, the image
# number, an object part (schema word, type, the bare target id for folders (1), subjects (2) and
# families (4) only), the text, the flags and the pose text.
MATCH_TARGETS_WITH_ID = (1, 2, 4)


def match_table(r):
    schema = r.unpack("<H")
    locked = r.unpack("<B")
    entries = []
    for _ in range(r.unpack("<I")):
        entry_schema = r.unpack("<H")
        entry = {"schema": entry_schema, "id": bare_id(r), "number": r.unpack("<i")}
        entry["objectSchema"] = r.unpack("<H")
        entry["type"] = r.unpack("<i")
        entry["target"] = bare_id(r) if entry["type"] in MATCH_TARGETS_WITH_ID else ""
        entry["text"], entry["flags"], entry["poses"] = text(r), r.unpack("<I"), text(r)
        entries.append(entry)
    return {"schema": schema, "locked": locked, "entries": entries}


def exclude_online(r):
    return {"flags": {bare_id(r): r.unpack("<I") for _ in range(r.unpack("<I"))}}


def with_store_word(decoder):
    def decode_stream(r):
        word = r.unpack("<H")
        out = decoder(r)
        out["store"] = word
        return out
    return decode_stream


DETAILS_DECODERS = {
    "@Attributes": details_attributes, "@File": details_file,
    "@Folders/@List": with_store_word(folders_list),
    "@Folders/@Links#SubjectsRelationships": with_store_word(relationships),
    "@Folders/@ExcludeOnline": with_store_word(exclude_online),
    "@Subjects/@List": with_store_word(items_list), "@Subjects/@List_2": with_store_word(items_list),
    "@Families/@Sets": with_store_word(family_sets), "@Families/@List": with_store_word(families_list),
    "@Families/@Subjects#Atts": with_store_word(member_attributes),
    "@Match/@Table": with_store_word(match_table),
}


def decode_details(path):
    ole = olefile.OleFileIO(path)
    elements, out = {}, {}
    for entry in ole.listdir(streams=True, storages=True):
        if entry[0] != "@Details" or len(entry) == 1:
            continue
        name = "/".join(entry[1:])
        is_stream = ole.get_type(entry) == olefile.STGTY_STREAM
        elements[name] = "stream" if is_stream else "storage"
        if not is_stream:
            continue
        data = ole.openstream(entry).read()
        decoder = DETAILS_DECODERS.get(name)
        if decoder is None and "@Links" in entry[-1]:
            decoder = with_store_word(link_pairs)
        if decoder is None:
            out[name] = {"hex": data.hex()}
            continue
        r = Reader(data)
        out[name] = decoder(r)
        out[name]["left"] = len(data) - r.pos
        out[name]["hex"] = data.hex()
    ole.close()
    return {"elements": elements, "streams": out}


DECODERS = {"@Header": header, "@Usage": usage, "@Attributes": attributes, "@AspectRatios": aspect_stream,
            "@ImageViews": image_views, "@HeightSettings": heights, "@Notes": notes}


def root_entries(path):
    ole = olefile.OleFileIO(path)
    streams, storages = {}, []
    for entry in ole.listdir(streams=True, storages=True):
        if len(entry) != 1:
            continue
        if ole.get_type(entry[0]) == olefile.STGTY_STREAM:
            streams[entry[0]] = ole.openstream(entry[0]).read()
        else:
            storages.append(entry[0])
    ole.close()
    return streams, storages


def decode(path):
    streams, _ = root_entries(path)
    out = {}
    for name, decoder in DECODERS.items():
        if name in streams:
            r = Reader(streams[name])
            out[name] = decoder(r)
            out[name]["left"] = len(r.data) - r.pos
    out["host"] = {"user": getpass.getuser(), "computer": socket.gethostname()}
    return out


PICTURE_SIGNATURE = b"<hvz>\x00"


def picture_stream(data):
    """An image picture stream: the 6-byte signature, the version word, then the persisted picture."""
    out = {"signature_ok": data[:6] == PICTURE_SIGNATURE, "size": len(data)}
    if len(data) >= 8:
        out["version"] = struct.unpack_from("<H", data, 6)[0]
    if out["signature_ok"] and out.get("version", 0) >> 8 == 1:
        out["picture"] = read_pictures(data[8:])
    return out


def images_list_head(data):
    """The store word, then the list's own schema word, two reserved values and the record count."""
    if len(data) < 14:
        return {"store_word": struct.unpack_from("<H", data)[0] if len(data) >= 2 else None, "size": len(data)}
    store_word, schema, _, _, count = struct.unpack_from("<HHIIi", data)
    return {"store_word": store_word, "schema": schema, "count": count, "size": len(data)}


def decode_images(path):
    """{storage: {"list": head or None, "images": {element: {stream: picture}}, "other": [names]}}."""
    ole = olefile.OleFileIO(path)
    out = {}
    for entry in ole.listdir(streams=True, storages=True):
        if not entry[0].startswith("@Images-"):
            continue
        storage = out.setdefault(entry[0], {"list": None, "images": {}, "other": []})
        if len(entry) == 1:
            continue
        if entry[1] == "@List" and len(entry) == 2:
            storage["list"] = images_list_head(ole.openstream(entry).read())
        elif entry[1].startswith("-") and len(entry) == 3:
            storage["images"].setdefault(entry[1], {})[entry[2]] = picture_stream(ole.openstream(entry).read())
        elif entry[1].startswith("-") and len(entry) == 2:
            storage["images"].setdefault(entry[1], {})
        else:
            storage["other"].append("/".join(entry[1:]))
    ole.close()
    return out


def digests(path):
    ole = olefile.OleFileIO(path)
    out = {}
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(entry)
        out[name] = hashlib.md5(ole.openstream(entry).read()).hexdigest() \
            if ole.get_type(entry) == olefile.STGTY_STREAM else "storage"
    ole.close()
    return out


def patch_stream(path, stream, offset, data):
    """Overwrites data at offset in one stream, keeping its size (what olefile can write)."""
    ole = olefile.OleFileIO(path, write_mode=True)
    entry = stream.split("/")
    content = bytearray(ole.openstream(entry).read())
    content[offset:offset + len(data)] = data
    ole.write_stream(entry, bytes(content))
    ole.close()


def _chain(ole, start):
    out = []
    while start not in (olefile.ENDOFCHAIN, olefile.FREESECT) and len(out) <= len(ole.fat):
        out.append(start)
        start = ole.fat[start]
    return out


def _file_offset(ole, chain, offset):
    """The file offset of `offset` bytes into a stream of regular sectors whose chain is given."""
    size = ole.sectorsize
    return (chain[offset // size] + 1) * size + offset % size


def damage_stream(path, stream, kind):
    """Overwrites bytes of the file where the layout puts a stream's directory entry or data."""
    ole = olefile.OleFileIO(path)
    sid = ole._find(stream.split("/"))
    entry = ole.direntries[sid]
    if kind in ("size-ones", "size-2^31"):
        at = _file_offset(ole, _chain(ole, ole.first_dir_sector), sid * 128) + 120
        data = b"\xff" * 8 if kind == "size-ones" else struct.pack("<Q", 1 << 31)
    elif kind == "zero-first-sector":
        if entry.size < ole.minisectorcutoff:
            at = _file_offset(ole, _chain(ole, ole.root.isectStart), entry.isectStart * ole.minisectorsize)
            data = bytes(ole.minisectorsize)
        else:
            at = (entry.isectStart + 1) * ole.sectorsize
            data = bytes(ole.sectorsize)
    else:
        raise SystemExit("unknown damage " + kind)
    ole.close()
    with open(path, "r+b") as f:
        f.seek(at)
        f.write(data)


def encode_string(value):
    if all(ord(c) < 128 for c in value):
        n = len(value)
        prefix = bytes([n]) if n < 0xFF else b"\xff" + struct.pack("<H", n)
        return prefix + value.encode("ascii")
    units = value.encode("utf-16-le")
    return b"\xff\xfe\xff" + bytes([len(units) // 2]) + units


def encode_id(value):
    return struct.pack("<H", 0x0100) + encode_string(value)


def encode_values(values):
    out = struct.pack("<HI", 0x0100, len(values))
    for key, value in sorted(values.items()):
        units = value.encode("utf-16-le")
        out += encode_id(key) + struct.pack("<HI", 8, len(units)) + units
    return out


def encode_fields(fields):
    out = struct.pack("<Hi", 0x0100, len(fields))
    for f in fields:
        out += struct.pack("<H", 0x0100) + encode_id(f["id"]) + encode_string(f["name"])
        out += struct.pack("<i", f.get("type", 0)) + encode_string("") + encode_string("")
        out += struct.pack("<i", f.get("special", 0))
    return out


def encode_tags(slots):
    out = struct.pack("<H", 0x0100)
    for flag, slot_text in slots:
        out += struct.pack("<HB", 0x0100, flag) + encode_string(slot_text)
    return out


EMPTY_DETAILS = struct.pack("<H", 0x0100) + encode_fields([]) + encode_values({})


def encode_records(records, name_key, tail=b""):
    out = struct.pack("<Hi", 0x0100, len(records))
    for record in records:
        out += struct.pack("<H", 0x0100) + encode_id(record["id"]) + encode_string(record[name_key])
        out += encode_values({}) + EMPTY_DETAILS + tail
    return out


def encode_match(table):
    out = struct.pack("<HBI", 0x0100, table.get("locked", 0), len(table["entries"]))
    for e in table["entries"]:
        out += struct.pack("<H", 0x0100) + encode_id(e["id"]) + struct.pack("<iHi", e.get("number", 0), 0x0100, e.get("type", 0))
        if e.get("type", 0) in MATCH_TARGETS_WITH_ID:
            out += encode_id(e.get("target", ""))
        out += encode_string(e.get("text", "")) + struct.pack("<I", e.get("flags", 0)) + encode_string(e.get("poses", ""))
    return out


def encode_links(pairs):
    out = struct.pack("<Hi", 0x0100, len(pairs))
    for a, b in pairs:
        out += encode_id(a) + encode_id(b)
    return out


# ---- Orders and pre-orders ----

ORDER_DEFAULTS = dict(order_records.DEFAULTS, key="", customerKey="", productsCost=0.0, discount=0.0,
                      postage=0.0, tax=0.0, currency="", address="", city="", state="", postalCode="",
                      country="", countryCode="", notes="", paid=0, paymentMethod="", paymentReference="",
                      cardType="", cardNumber="", paymentAmount=0.0, paymentCurrency="",
                      paymentFailureReason="")
ITEM_DEFAULTS = {"preOrder": "", "key": "", "targetType": -1, "targetKey": "", "packageKey": "",
                 "packageCode": "", "packageName": "", "packageQualifier": "", "packageOptions": "",
                 "copies": 1, "cost": 0.0, "components": [], "texts": [], "identifyStatus": -1,
                 "contact": None, "identification": {"type": 0, "fields": []}}


def encode_orders(request):
    orders = [dict(ORDER_DEFAULTS, **{k: v for k, v in o.items() if k != "items"},
                   items=[dict(ITEM_DEFAULTS, **i) for i in o.get("items", [])]) for o in request["orders"]]
    return bytes.fromhex(order_records.encode(dict(request, orders=orders))["bytes"])


def object_tables(r):
    """The object tables record (schema 0x0100, per object its pre-orders) read from r."""
    preorder_records.schema1(r)
    return [[r.read("id"), preorder_records.read_entries(r)] for _ in range(r.unpack("<i"))]


def other_sets(r):
    count = r.unpack("<I")
    return {"count": count, "entries": [[r.read("id"), r.read("id"), object_tables(r)] for _ in range(count)]}


def item_identifies(r):
    count = r.unpack("<I")
    return {"count": count, "entries": [[text(r), r.read("id"), r.unpack("<h")] for _ in range(count)]}


def whole(kind):
    def decode_rest(r):
        rest = r.data[r.pos:]
        r.pos = len(r.data)
        return preorder_records.decode(kind, rest)
    return decode_rest


def orders_table(r):
    rest = r.data[r.pos:]
    r.pos = len(r.data)
    return order_records.decode(rest)


ORDERS_DECODERS = {
    "@Orders2/@Table": with_store_word(orders_table), "@Orders2/@ItemIdentifies": with_store_word(item_identifies),
    "@Orders/@Sets": whole("setnames"),
    "@Orders/@Table": with_store_word(whole("table")), "@Orders/@Table2": with_store_word(whole("objects")),
    "@Orders/@TableX": with_store_word(other_sets),
    "@Orders/@TableFamilies": with_store_word(whole("table")),
    "@Orders/@TableFamilies2": with_store_word(whole("objects")),
    "@Orders/@TableFamiliesX": with_store_word(other_sets),
    "@Orders/@TableFolders1": with_store_word(whole("table")),
    "@Orders/@TableFolders2": with_store_word(whole("objects")),
    "@Orders/@TableFoldersX": with_store_word(other_sets),
}


def decode_orders(path):
    ole = olefile.OleFileIO(path)
    elements, out = [], {}
    for entry in ole.listdir(streams=True, storages=True):
        if entry[0] not in ("@Orders2", "@Orders"):
            continue
        name = "/".join(entry)
        elements.append(name)
        if ole.get_type(entry) != olefile.STGTY_STREAM:
            continue
        data = ole.openstream(entry).read()
        r = Reader(data)
        out[name] = ORDERS_DECODERS[name](r) if name in ORDERS_DECODERS else {}
        out[name]["left"] = len(data) - r.pos
    ole.close()
    return {"elements": sorted(elements), "streams": out}


RECORD_ENCODERS = {
    "id": encode_id, "values": encode_values, "fields": encode_fields, "tags": encode_tags,
    "details": lambda _: EMPTY_DETAILS, "links": encode_links, "match": encode_match,
    "folders": lambda records: encode_records(records, "name"),
    "items": lambda records: encode_records(records, "label"),
    "families": lambda records: encode_records(records, "name"),
    "orders": encode_orders,
    "preorders": lambda value: preorder_records.encode(value[0], value[1]),
    **jobfile_queues.ENCODERS,
}


def encode(values):
    out = b""
    for kind, value in values:
        if kind in RECORD_ENCODERS:
            out += RECORD_ENCODERS[kind](value)
        elif kind == "raw":
            out += bytes.fromhex(value)
        elif kind == "string":
            out += encode_string(value)
        else:
            out += struct.pack({"byte": "<B", "word": "<H", "schema": "<H", "dword": "<I", "double": "<d"}[kind], value)
    return out


def build(out_path, spec, kept=None):
    """Makes the file from the encoded streams of spec and the stream bytes of kept ({path: bytes})."""
    streams = dict(kept or {})
    for name, values in spec.items():
        if values is None:
            streams = {k: v for k, v in streams.items() if k != name and not k.startswith(name + "/")}
    for name, values in spec.items():
        if values is not None:
            streams[name] = encode(values)
    with tempfile.TemporaryDirectory() as folder:
        items = set()
        for name, data in streams.items():
            item = os.path.join(folder, *name.split("/"))
            os.makedirs(os.path.dirname(item), exist_ok=True)
            with open(item, "wb") as f:
                f.write(data)
            items.add(os.path.join(folder, name.split("/")[0]))
        if os.path.exists(out_path):
            os.remove(out_path)
        subprocess.run(["gsf", "createole", out_path] + sorted(items), check=True, stdout=subprocess.DEVNULL)


def main():
    command, path = sys.argv[1], sys.argv[2]
    if command == "list":
        streams, storages = root_entries(path)
        json.dump({"streams": {k: v.hex() for k, v in streams.items()}, "storages": storages}, sys.stdout)
    elif command == "decode":
        json.dump(decode(path), sys.stdout)
    elif command == "details":
        json.dump(decode_details(path), sys.stdout)
    elif command == "images":
        json.dump(decode_images(path), sys.stdout)
    elif command == "digests":
        json.dump(digests(path), sys.stdout, sort_keys=True)
    elif command == "patch":
        patch_stream(path, sys.argv[3], int(sys.argv[4]), bytes.fromhex(sys.argv[5]))
    elif command == "damage":
        damage_stream(path, sys.argv[3], sys.argv[4])
    elif command == "build":
        build(path, json.load(sys.stdin))
    elif command == "rebuild":
        ole = olefile.OleFileIO(sys.argv[3])
        kept = {"/".join(e): ole.openstream(e).read() for e in ole.listdir(streams=True, storages=False)}
        ole.close()
        build(path, json.load(sys.stdin), kept)
    elif command == "orders":
        json.dump(decode_orders(path), sys.stdout)
    elif command == "pages":
        json.dump(decode_pages(path), sys.stdout)
    elif command == "queues":
        json.dump(jobfile_queues.decode_queues(path), sys.stdout)
    elif command == "sales":
        json.dump(jobfile_queues.decode_sales(path), sys.stdout)
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
