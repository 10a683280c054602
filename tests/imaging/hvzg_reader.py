#!/usr/bin/env python3
"""Reads a stored vector graphic ("HVZG") from its published layout alone, and the metafile inside
from the WMF and EMF layouts.

Layout: "HVZG", uint16 version, uint8 format (0 the empty graphic, 1 WMF, 2 EMF), uint32 length, then
the metafile's bytes. Usage: hvzg_reader.py FILE, or read_bytes(data) from another reader. Prints
JSON: {"version", "format", "length", "rest": hex of the bytes after the record, "metafile": {...}}
where the metafile part gives the WMF placeable box and units per inch (or the plain header's size in
words) and the EMF frame in 0.01 mm, each with the size in pixels at 96 dpi.
"""
import hashlib
import json
import struct
import sys

FORMATS = {0: 'empty', 1: 'WMF', 2: 'EMF'}
PLACEABLE_KEY = 0x9AC6CDD7
EMR_HEADER = 1
EMF_SIGNATURE = 0x464D4520
SCREEN_DPI = 96


def wmf(data):
    out = {}
    if struct.unpack_from('<I', data)[0] == PLACEABLE_KEY:
        _, _, left, top, right, bottom, inch, _, checksum = struct.unpack_from('<IHhhhhHIH', data)
        words = struct.unpack_from('<10H', data)
        expected = 0
        for w in words:
            expected ^= w
        out['placeable'] = {'box': [left, top, right, bottom], 'inch': inch, 'checksum_ok': checksum == expected}
        out['pixels'] = [round((right - left) * SCREEN_DPI / inch), round((bottom - top) * SCREEN_DPI / inch)]
        data = data[22:]
    kind, header_words, version, size_words = struct.unpack_from('<HHHI', data)
    out.update(kind=kind, header_words=header_words, version=version, size_words=size_words,
               whole=size_words * 2 == len(data))
    return out


def emf(data):
    kind, size = struct.unpack_from('<II', data)
    if kind != EMR_HEADER:
        raise ValueError('the first EMF record is not the header')
    bounds = struct.unpack_from('<4i', data, 8)
    frame = struct.unpack_from('<4i', data, 24)
    signature, version, total = struct.unpack_from('<III', data, 40)
    return {'header_size': size, 'bounds': list(bounds), 'frame': list(frame),
            'signature_ok': signature == EMF_SIGNATURE, 'whole': total == len(data),
            # The frame is inclusive, in 0.01 mm.
            'pixels': [round((frame[2] - frame[0]) * SCREEN_DPI / 2540), round((frame[3] - frame[1]) * SCREEN_DPI / 2540)]}


def read_bytes(data):
    if data[:4] != b'HVZG':
        raise ValueError('no magic')
    version, fmt, length = struct.unpack_from('<HBI', data, 4)
    body = data[11:11 + length]
    if len(body) != length:
        raise ValueError('the metafile is cut short')
    out = {'version': version, 'format': FORMATS.get(fmt, fmt), 'length': length,
           'md5': hashlib.md5(body).hexdigest(), 'rest': data[11 + length:].hex()}
    if fmt == 1:
        out['metafile'] = wmf(body)
    elif fmt == 2:
        out['metafile'] = emf(body)
    return out


if __name__ == '__main__':
    with open(sys.argv[1], 'rb') as f:
        print(json.dumps(read_bytes(f.read())))
