"""The picture and page storages of a job file ("@Backgrounds", "@Graphics", "@Masks", "#Group",
"#Composite"), read with olefile and decoded from their published layout: list and links streams,
paired picture streams and graphic streams (each picture handed to hvzp_reader), and the tweaks.

decode_pages(path) -> {storage: {"elements": [names], stream name: decoded}}; absent storages are
left out. Every picture and graphic stream also tells whether its lengths add up to its size.
"""
import base64
import hashlib
import struct

import olefile

from archive_decoder import Reader
from hvzp_reader import read_bytes as read_pictures, read_record

STORAGES = ("@Backgrounds", "@Graphics", "@Masks", "#Group", "#Composite")


def content_key(data):
    """The 22-character key of bytes: base64 of their MD5 without padding, "/" written "-"."""
    return base64.b64encode(hashlib.md5(data).digest()).decode().rstrip("=").replace("/", "-")


def text(r):
    return r.string()["text"]


def coded_list(r):
    schema, count = r.unpack("<H"), r.unpack("<i")
    entries = []
    for _ in range(count):
        entries.append({"id": r.schema_id()[1], "schema": r.unpack("<H"), "code": text(r), "extra": text(r),
                        "flags": r.unpack("<I"), "reserved": r.unpack("<I")})
    return {"schema": schema, "entries": entries}


def links(r):
    schema, count = r.unpack("<H"), r.unpack("<I")
    return {"schema": schema, "pairs": [[r.schema_id()[1], r.schema_id()[1]] for _ in range(count)]}


def frames(r):
    out = {}
    for _ in range(r.unpack("<I")):
        name = text(r)
        units = r.unpack("<i")
        out[name] = [units] + [r.unpack("<d") for _ in range(5)]
    return out


def tweaks(r):
    schema, count = r.unpack("<H"), r.unpack("<I")
    entries = [{"page": r.schema_id()[1], "version": text(r), "static": frames(r), "rotated": frames(r)}
               for _ in range(count)]
    return {"schema": schema, "entries": entries}


def picture(data):
    """One persisted picture that must fill its bytes exactly."""
    out = read_pictures(data)
    out["whole"] = len(out["records"]) == 1 and out["rest"] == ""
    out["md5"] = hashlib.md5(data).hexdigest()
    out["key"] = content_key(data)
    return out


def paired(data, pos=0):
    """A paired picture stream from pos: {"word", "draft", "full"} and the position after it."""
    word, = struct.unpack_from("<H", data, pos)
    pos += 2
    out = {"word": word}
    for form in ("draft", "full"):
        length, = struct.unpack_from("<I", data, pos)
        pos += 4
        out[form] = picture(data[pos:pos + length]) if length else None
        out[form + "_length"] = length
        pos += length
    return out, pos


def paired_stream(data):
    if len(data) < 10:
        return {"size": len(data)}
    out, end = paired(data)
    out["adds_up"] = end == len(data)
    return out


def graphic_stream(data):
    if len(data) < 10:
        return {"size": len(data)}
    word, kind, colour = struct.unpack_from("<HII", data)
    out = {"word": word, "kind": kind, "colour": colour, "key": content_key(data)}
    pos = 10
    if word >> 8 == 2:
        _, _, end = read_record(data, pos)
        out["mask"] = picture(data[pos:end])
        pos = end
    if kind == 1:
        out["pictures"], pos = paired(data, pos)
    elif kind == 2:
        drawing_word, length = struct.unpack_from("<HI", data, pos)
        pos += 6
        body = data[pos:pos + length]
        out["drawing"] = {"word": drawing_word, "length": length, "magic": body[:4].decode("latin-1")}
        pos += length
    out["adds_up"] = pos == len(data)
    return out


def with_store_word(decoder, data):
    r = Reader(data)
    out = {"store_word": r.unpack("<H")}
    if out["store_word"] >> 8 == 1:
        out.update(decoder(r))
        out["rest"] = len(data) - r.pos
    return out


def decode_pages(path):
    ole = olefile.OleFileIO(path)
    out = {}
    for entry in ole.listdir(streams=True, storages=True):
        if entry[0] not in STORAGES or len(entry) < 2:
            continue
        storage = out.setdefault(entry[0], {"elements": []})
        storage["elements"].append(entry[1])
        if len(entry) != 2:
            continue
        data = ole.openstream(entry).read()
        name = entry[1]
        if name == "@List" and entry[0] in ("@Backgrounds", "@Graphics", "@Masks"):
            storage[name] = with_store_word(coded_list, data)
        elif name == "@Links":
            storage[name] = with_store_word(links, data)
        elif name == "@Tweaks":
            storage[name] = with_store_word(tweaks, data)
        elif name == "@List":
            storage[name] = {"store_word": struct.unpack_from("<H", data)[0], "size": len(data)}
        elif name.startswith("-"):
            storage[name] = graphic_stream(data) if entry[0] == "@Graphics" else paired_stream(data)
    for name in STORAGES:
        if ole.exists(name):
            out.setdefault(name, {"elements": []})
    ole.close()
    for storage in out.values():
        storage["elements"].sort()
    return out
