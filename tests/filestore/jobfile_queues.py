"""The print queue, item sheet, sales and colour profile storages of a job file, decoded from the
layout for jobfile.py (commands "queues" and "sales"), and the encoders of hand-built legacy queue
streams ("queueentry", "queuedefs").

  queues FILE -> {"elements": [paths], "queues": {"@List": {...}, "-key": {...}} of "@Queues",
                  "legacy": [paths of "#Packs*"]}
  sales FILE  -> {"customers", "packages", "payments", "sheets", "icm": {path: {code, profile}}}
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "model", "packs"))
import packs_records  # noqa: E402
from archive_decoder import Reader  # noqa: E402

import olefile  # noqa: E402


def text(r):
    return r.string()["text"]


def store_word(r):
    word = r.unpack("<H")
    if word != 0x0100:
        raise ValueError("store word %04x" % word)


def rest_hex(r):
    rest = r.data[r.pos:]
    r.pos = len(r.data)
    return rest.hex()


def queue_list(data):
    r = Reader(data)
    store_word(r)
    out = {"openCount": r.unpack("<I"), "flag": r.unpack("<B"), "selected": r.read("id")}
    out.update(packs_records.queues({"hex": rest_hex(r)}))
    return out


def queue_pages(data):
    r = Reader(data)
    store_word(r)
    return packs_records.pagelist({"hex": rest_hex(r)})


def decode_queues(path):
    ole = olefile.OleFileIO(path)
    elements, queues, legacy = [], {}, []
    for entry in ole.listdir(streams=True, storages=True):
        name = "/".join(entry)
        if entry[0] == "#Packs*":
            legacy.append(name)
        if entry[0] != "@Queues":
            continue
        elements.append(name)
        if len(entry) == 2:
            data = ole.openstream(entry).read()
            queues[entry[1]] = queue_list(data) if entry[1] == "@List" else queue_pages(data)
    ole.close()
    return {"elements": sorted(elements), "queues": queues, "legacy": sorted(legacy)}


def customer(r):
    version = r.unpack("<H") >> 8
    c = {}
    for name in ("id", "key", "username", "firstname", "lastname", "password", "address", "city", "state",
                 "postal", "country"):
        c[name] = text(r)
    if version >= 2:
        c["countryCode"] = text(r)
    c["phone"] = text(r)
    text(r)
    c["email"] = text(r)
    text(r), text(r)
    c["notes"] = text(r)
    r.unpack("<H"), r.unpack("<H"), r.unpack("<B")
    text(r), text(r)
    return c


def customers(data):
    r = Reader(data)
    store_word(r)
    if r.unpack("<H") != 0x0100:
        raise ValueError("customer list schema")
    out = [customer(r) for _ in range(r.unpack("<I"))]
    if r.pos != len(r.data):
        raise ValueError("bytes left over")
    return out


def payments(data):
    r = Reader(data)
    store_word(r)
    if r.unpack("<H") != 0x0100:
        raise ValueError("payments schema")
    out = {"prePaid": r.unpack("<B")}
    out["paid"] = {r.read("id"): r.unpack("<B") for _ in range(r.unpack("<I"))}
    out["comments"] = {r.read("id"): text(r) for _ in range(r.unpack("<I"))}
    if r.pos != len(r.data):
        raise ValueError("bytes left over")
    return out


def after_store_word(data):
    r = Reader(data)
    store_word(r)
    return rest_hex(r)


def icm(data):
    code = struct.unpack("<i", data[:4])[0] if len(data) >= 4 else None
    return {"code": code, "profile": data[4:].hex()}


def decode_sales(path):
    ole = olefile.OleFileIO(path)

    def stream(*names):
        return ole.openstream(list(names)).read() if ole.exists("/".join(names)) else None

    out = {}
    for key, names, decoder in (("customers", ("@Customers2", "@List"), customers),
                                ("packages", ("@Packages", "@Table"), after_store_word),
                                ("payments", ("@Payments", "@Table"), payments),
                                ("sheets", ("#Sheet", "@List"), after_store_word)):
        data = stream(*names)
        if data is not None:
            out[key] = decoder(data)
    out["icm"] = {}
    for names in (("@ICM",), ("@Images-Individual", "@ICM"), ("@Images-Group", "@ICM")):
        data = stream(*names)
        if data is not None:
            out["icm"]["/".join(names)] = icm(data)
    ole.close()
    return out


def encode_queue_defs(queues):
    """The queue definitions record: [[key, description, pack set key], ...]."""
    w = packs_records.Writer()
    w.pack("<Hi", 0x0100, len(queues))
    for key, description, pack_set in queues:
        w.pack("<H", 0x0100)
        w.id(key)
        w.string(description)
        w.id(pack_set)
    return bytes(w.out)


def encode_queue_entry(doc):
    """One stored queue entry: {"version", "entry"} as packs_records.entry takes it."""
    return bytes(packs_records.entry(doc))


ENCODERS = {"queuedefs": encode_queue_defs, "queueentry": encode_queue_entry}
