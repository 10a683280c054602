#!/usr/bin/env python3
"""Writes the metafile fixtures of the graphic tests, byte by byte from the record layouts of the
Windows Metafile (WMF, with and without the placeable header) and Enhanced Metafile (EMF) formats.

Usage: graphic_fixtures.py <folder>
Every file is <name>.wmf or <name>.emf. The good files:
  placeable.wmf   bounding box 3000 x 1500 units at 1000 units per inch: 288 x 144 px at 96 dpi;
                  its window extent (400 x 300) must not count
  placeable-twips.wmf  box (-720, -360)-(2160, 1080) at 1440 units per inch: 192 x 96 px
  placeable-odd.wmf    box 1000 x 700 at 576 units per inch: 166.7 x 116.7, so 167 x 117 px
  plain.wmf       window extent x 200, y 120 (a second one, 999 x 999, must not count)
  no-extent.wmf   no window extent: no natural size
  trailing.wmf    plain.wmf with bytes after its end-of-file record
  frame.emf       frame (1000, 500)-(6080, 3040) in 0.01 mm: 192 x 96 px at 96 dpi
  flipped.emf     the same frame with left/right and top/bottom swapped
The damaged files are named bad-*; none of them is a valid metafile.
"""
import struct
import sys
from pathlib import Path

PLACEABLE_KEY = 0x9AC6CDD7
EMF_SIGNATURE = 0x464D4520  # " EMF"

# WMF record functions.
META_EOF = 0x0000
META_SETMAPMODE = 0x0103
META_SETWINDOWORG = 0x020B
META_SETWINDOWEXT = 0x020C
META_RECTANGLE = 0x041B

# EMF record types.
EMR_HEADER = 1
EMR_EOF = 14
EMR_RECTANGLE = 43


def wmf_record(function, *params, size_words=None):
    """A WMF record: uint32 size in 16-bit words (6-byte header included), uint16 function, int16
    parameters."""
    words = 3 + len(params) if size_words is None else size_words
    return struct.pack("<IH", words, function) + struct.pack("<%dh" % len(params), *params)


def wmf_eof():
    return wmf_record(META_EOF)


def wmf(records, placeable=None, kind=1, header_words=9, version=0x0300):
    """A WMF file: the optional placeable header (left, top, right, bottom, inch), the 18-byte
    META_HEADER, then the records as given."""
    body = b"".join(records)
    max_record = max([struct.unpack_from("<I", r)[0] for r in records] or [0])
    size_words = (18 + len(body)) // 2
    header = struct.pack("<HHHIHIH", kind, header_words, version, size_words, 0, max_record, 0)
    out = header + body
    if placeable is not None:
        left, top, right, bottom, inch = placeable
        head = struct.pack("<IHhhhhHI", PLACEABLE_KEY, 0, left, top, right, bottom, inch, 0)
        checksum = 0
        for (word,) in struct.iter_unpack("<H", head):
            checksum ^= word
        out = head + struct.pack("<H", checksum) + out
    return out


def emf_record(kind, payload=b"", size=None):
    """An EMF record: uint32 type, uint32 size in bytes (8-byte header included), payload."""
    return struct.pack("<II", kind, 8 + len(payload) if size is None else size) + payload


def emf_eof():
    # nPalEntries, offPalEntries, nSizeLast
    return emf_record(EMR_EOF, struct.pack("<III", 0, 16, 20))


def emf(frame, records, signature=EMF_SIGNATURE, header_size=88, declared_bytes=None):
    """An EMF file: the EMR_HEADER record (ENHMETAHEADER without extensions) with the frame (left,
    top, right, bottom in 0.01 mm), then the records as given."""
    body = b"".join(records)
    total = header_size + len(body)
    fields = struct.pack(
        "<4i4iIIIIHHIIIiiii",
        0, 0, 191, 95,  # rclBounds, device pixels
        *frame,  # rclFrame
        signature,
        0x10000,  # nVersion
        total if declared_bytes is None else declared_bytes,  # nBytes
        1 + len(records),  # nRecords
        1, 0,  # nHandles, sReserved
        0, 0,  # nDescription, offDescription
        0,  # nPalEntries
        1920, 1080,  # szlDevice
        508, 286)  # szlMillimeters
    header = struct.pack("<II", EMR_HEADER, header_size) + fields
    header += b"\0" * (header_size - len(header))
    return header + body


def fixtures():
    rectangle = wmf_record(META_RECTANGLE, 100, 150, 10, 20)  # bottom, right, top, left
    drawing = [wmf_record(META_SETMAPMODE, 8), wmf_record(META_SETWINDOWORG, 0, 0),
               wmf_record(META_SETWINDOWEXT, 120, 200), rectangle,
               wmf_record(META_SETWINDOWEXT, 999, 999), wmf_eof()]
    plain = wmf(drawing)
    emf_rectangle = emf_record(EMR_RECTANGLE, struct.pack("<4i", 10, 10, 100, 50))
    frame = (1000, 500, 6080, 3040)

    files = {
        "placeable.wmf": wmf([wmf_record(META_SETWINDOWORG, 0, 0), wmf_record(META_SETWINDOWEXT, 300, 400),
                              rectangle, wmf_eof()], placeable=(100, 50, 3100, 1550, 1000)),
        "placeable-twips.wmf": wmf([rectangle, wmf_eof()], placeable=(-720, -360, 2160, 1080, 1440)),
        "placeable-odd.wmf": wmf([rectangle, wmf_eof()], placeable=(0, 0, 1000, 700, 576)),
        "plain.wmf": plain,
        "no-extent.wmf": wmf([rectangle, wmf_eof()]),
        "trailing.wmf": plain + b"\x07" * 10,
        "frame.emf": emf(frame, [emf_rectangle, emf_eof()]),
        "flipped.emf": emf((6080, 3040, 1000, 500), [emf_rectangle, emf_eof()]),

        "bad-wmf-truncated.wmf": plain[:-6],
        "bad-wmf-past-end.wmf": wmf([rectangle, wmf_record(META_RECTANGLE, 1, 2, 3, 4, size_words=50), wmf_eof()]),
        "bad-wmf-zero-record.wmf": wmf([rectangle, wmf_record(META_RECTANGLE, size_words=0), wmf_eof()]),
        "bad-wmf-short-record.wmf": wmf([rectangle, wmf_record(META_RECTANGLE, size_words=2), wmf_eof()]),
        "bad-wmf-huge-record.wmf": wmf([rectangle, wmf_record(META_RECTANGLE, size_words=0xFFFFFFFF), wmf_eof()]),
        "bad-wmf-short-extent.wmf": wmf([wmf_record(META_SETWINDOWEXT, 120, size_words=4), wmf_eof()]),
        "bad-wmf-type.wmf": wmf(drawing, kind=3),
        "bad-wmf-header-size.wmf": wmf(drawing, header_words=10),
        "bad-wmf-version.wmf": wmf(drawing, version=0x0200),
        "bad-wmf-header-only.wmf": plain[:18],
        "bad-placeable-inch.wmf": wmf(drawing, placeable=(0, 0, 100, 100, 0)),
        "bad-placeable-cut.wmf": wmf(drawing, placeable=(0, 0, 100, 100, 1000))[:30],
        "bad-emf-signature.emf": emf(frame, [emf_eof()], signature=0x464D4521),
        "bad-emf-truncated.emf": emf(frame, [emf_rectangle, emf_eof()])[:-4],
        "bad-emf-zero-record.emf": emf(frame, [emf_record(EMR_RECTANGLE, size=0), emf_eof()]),
        "bad-emf-past-end.emf": emf(frame, [emf_record(EMR_RECTANGLE, b"\0" * 16, size=4000), emf_eof()]),
        "bad-emf-no-eof.emf": emf(frame, [emf_rectangle]),
        "bad-emf-small-header.emf": emf(frame, [emf_eof()], header_size=80)[:80] + emf_eof(),
        "bad-emf-declared-size.emf": emf(frame, [emf_eof()], declared_bytes=0x7FFFFFFF),
    }
    return files


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = Path(argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in fixtures().items():
        (folder / name).write_bytes(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
