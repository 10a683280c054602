#!/usr/bin/python3
"""An independent reader and writer of job files for the tests, written from the layout: olefile
lists and reads the compound file, gsf writes one, and the streams are decoded and encoded here.

  jobfile.py list FILE     -> {"streams": {name: hex}, "storages": [names]} of the root
  jobfile.py decode FILE   -> the file-level streams decoded (absent ones left out)
  jobfile.py build OUT     <- stdin {name: [[kind, value], ...]}: each stream encoded from its values,
                              then the file made by `gsf createole`

Encoder kinds: raw (hex), byte, word, dword, double, schema, string.
"""
import getpass
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "foundation"))
from archive_decoder import Reader  # noqa: E402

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


def encode_string(value):
    if all(ord(c) < 128 for c in value):
        n = len(value)
        prefix = bytes([n]) if n < 0xFF else b"\xff" + struct.pack("<H", n)
        return prefix + value.encode("ascii")
    units = value.encode("utf-16-le")
    return b"\xff\xfe\xff" + bytes([len(units) // 2]) + units


def encode(values):
    out = b""
    for kind, value in values:
        if kind == "raw":
            out += bytes.fromhex(value)
        elif kind == "string":
            out += encode_string(value)
        else:
            out += struct.pack({"byte": "<B", "word": "<H", "schema": "<H", "dword": "<I", "double": "<d"}[kind], value)
    return out


def build(out_path, spec):
    with tempfile.TemporaryDirectory() as folder:
        items = []
        for name, values in spec.items():
            item = os.path.join(folder, name)
            with open(item, "wb") as f:
                f.write(encode(values))
            items.append(item)
        if os.path.exists(out_path):
            os.remove(out_path)
        subprocess.run(["gsf", "createole", out_path] + items, check=True)


def main():
    command, path = sys.argv[1], sys.argv[2]
    if command == "list":
        streams, storages = root_entries(path)
        json.dump({"streams": {k: v.hex() for k, v in streams.items()}, "storages": storages}, sys.stdout)
    elif command == "decode":
        json.dump(decode(path), sys.stdout)
    elif command == "build":
        build(path, json.load(sys.stdin))
    else:
        raise SystemExit("unknown command " + command)


if __name__ == "__main__":
    main()
