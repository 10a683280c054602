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

Metafiles whose record chain is valid, drawn by the playback tests; each has a frame of 200 x 100
reference pixels (frame 2000 x 1000 hundredths of a millimetre at 10 pixels a millimetre):
  dib.emf         StretchDIBits of a 2 x 2 bottom-up 24-bit DIB (top row red, green; bottom row blue,
                  white) over the whole picture
  bitblt.emf      BitBlt of a 100 x 100 DIB in the same quadrants onto (100,0)-(200,100), after a
                  PATCOPY BitBlt without a picture filling (0,0)-(100,100) with the selected yellow
                  brush
  drawing.wmf     placeable, 3000 x 1500 units at 1000 units an inch (288 x 144 px), no pen: a white
                  rectangle over the whole box, a red rectangle (100,100)-(1400,1400) and a blue
                  diamond polygon (1600,750) (2250,100) (2900,750) (2250,1400)
  offset.wmf      placeable, box 3000 x 3000 units, no pen: only a red rectangle over its bottom right
                  quarter (1500,1500)-(3000,3000)
  huge-text.emf   a red "H" of an em 20,000 units high at (-11000, -10000): the frame shows the
                  inside of its right stem, all red
The play-bad-* files each draw a white rectangle (10,10)-(100,50) with the default brush and black
pen, then hold one damaged record:
  play-bad-object     selects object 7 of a table of 1
  play-bad-deleted    selects a brush deleted before
  play-bad-restore    restores a state never saved
  play-bad-saves      saves 300 states
  play-bad-text       ExtTextOutW of 1000 characters in a record holding 2
  play-bad-dib        StretchDIBits of a DIB declaring 1,000,000 x 1,000,000 pixels
  play-bad-points     Polygon16 of 1000 points in a record holding 2
  play-bad-polypoly   PolyPolygon16 whose polygons hold more points than it has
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
EMR_SAVEDC = 33
EMR_RESTOREDC = 34
EMR_SELECTOBJECT = 37
EMR_CREATEBRUSHINDIRECT = 39
EMR_DELETEOBJECT = 40
EMR_RECTANGLE = 43
EMR_BITBLT = 76
EMR_STRETCHDIBITS = 81
EMR_EXTCREATEFONTINDIRECTW = 82
EMR_EXTTEXTOUTW = 84
EMR_SETTEXTCOLOR = 24
EMR_POLYGON16 = 86
EMR_POLYPOLYGON16 = 91

# WMF records of drawing.wmf.
META_CREATEPENINDIRECT = 0x02FA
META_CREATEBRUSHINDIRECT = 0x02FC
META_SELECTOBJECT = 0x012D
META_POLYGON = 0x0324

SRCCOPY = 0x00CC0020
PATCOPY = 0x00F00021


def wmf_record(function, *params, size_words=None):
    """A WMF record: uint32 size in 16-bit words (6-byte header included), uint16 function, int16
    parameters."""
    words = 3 + len(params) if size_words is None else size_words
    return struct.pack("<IH", words, function) + struct.pack("<%dh" % len(params), *params)


def wmf_eof():
    return wmf_record(META_EOF)


def wmf(records, placeable=None, kind=1, header_words=9, version=0x0300, objects=0):
    """A WMF file: the optional placeable header (left, top, right, bottom, inch), the 18-byte
    META_HEADER, then the records as given."""
    body = b"".join(records)
    max_record = max([struct.unpack_from("<I", r)[0] for r in records] or [0])
    size_words = (18 + len(body)) // 2
    header = struct.pack("<HHHIHIH", kind, header_words, version, size_words, objects, max_record, 0)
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


def emf(frame, records, signature=EMF_SIGNATURE, header_size=88, declared_bytes=None, handles=1,
        device=(1920, 1080), millimetres=(508, 286)):
    """An EMF file: the EMR_HEADER record (ENHMETAHEADER without extensions) with the frame (left,
    top, right, bottom in 0.01 mm), the object table's size and the reference device's size in pixels
    and millimetres, then the records as given."""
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
        handles, 0,  # nHandles, sReserved
        0, 0,  # nDescription, offDescription
        0,  # nPalEntries
        *device,  # szlDevice
        *millimetres)  # szlMillimeters
    header = struct.pack("<II", EMR_HEADER, header_size) + fields
    header += b"\0" * (header_size - len(header))
    return header + body


def play_emf(records, handles=1):
    """A metafile of the playback fixtures: a frame of 200 x 100 reference pixels."""
    return emf((0, 0, 2000, 1000), records + [emf_eof()], handles=handles, device=(1000, 1000),
               millimetres=(100, 100))


def dib_quadrants(n):
    """BITMAPINFOHEADER and rows of a 2n x 2n bottom-up 24-bit DIB in quadrants: red, green above,
    blue, white below."""
    row_bytes = (2 * n * 3 + 3) // 4 * 4
    blue, white, red, green = b"\xff\0\0", b"\xff\xff\xff", b"\0\0\xff", b"\0\xff\0"  # BGR
    bottom = (blue * n + white * n).ljust(row_bytes, b"\0")
    top = (red * n + green * n).ljust(row_bytes, b"\0")
    rows = bottom * n + top * n
    header = struct.pack("<IiiHHIIiiII", 40, 2 * n, 2 * n, 1, 24, 0, len(rows), 0, 0, 0, 0)
    return header, rows


def dib_2x2():
    return dib_quadrants(1)


def stretch_dibits(dest, source, header, rows):
    """EMR_STRETCHDIBITS: bounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc, the offsets and sizes of
    the header and rows (right after the 80-byte record head), usage, raster operation, cxDest,
    cyDest."""
    x, y, cx, cy = dest
    sx, sy, scx, scy = source
    head = struct.pack("<4i6i4I2I2i", x, y, x + cx, y + cy, x, y, sx, sy, scx, scy,
                       80, len(header), 80 + len(header), len(rows), 0, SRCCOPY, cx, cy)
    return emf_record(EMR_STRETCHDIBITS, head + header + rows)


def bitblt(dest, rop, source=(0, 0), picture=None):
    """EMR_BITBLT: bounds, the destination, the raster operation, the source origin, an identity
    transform, a background colour, usage, then the picture's header and rows after the 100-byte
    record head (none: offsets and sizes 0)."""
    x, y, cx, cy = dest
    header, rows = picture if picture else (b"", b"")
    offsets = (100, len(header), 100 + len(header), len(rows)) if picture else (0, 0, 0, 0)
    head = struct.pack("<4i4iIii6fII4I", x, y, x + cx, y + cy, x, y, cx, cy, rop, *source,
                       1, 0, 0, 1, 0, 0, 0, 0, *offsets)
    return emf_record(EMR_BITBLT, head + header + rows)


def huge_text():
    """A red "H" whose em is 20,000 units high, its reference point far above and left of the frame,
    so that the frame shows part of its right stem."""
    face = "Liberation Sans".encode("utf-16-le").ljust(64, b"\0")
    logfont = struct.pack("<5i8B", -20000, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0) + face
    text = struct.pack("<4iiff", 0, 0, 200, 100, 1, 1, 1) + struct.pack("<iiIII4iI", -11000, -10000, 1, 76, 0, 0, 0,
                                                                         0, 0, 0) + "H".encode("utf-16-le") + b"\0\0"
    return play_emf([emf_record(EMR_EXTCREATEFONTINDIRECTW, struct.pack("<I", 1) + logfont),
                     emf_record(EMR_SELECTOBJECT, struct.pack("<I", 1)),
                     emf_record(EMR_SETTEXTCOLOR, struct.pack("<I", 0x0000FF)),
                     emf_record(EMR_EXTTEXTOUTW, text)], handles=2)


def play_bad():
    white_box = emf_record(EMR_RECTANGLE, struct.pack("<4i", 10, 10, 100, 50))
    select = lambda index: emf_record(EMR_SELECTOBJECT, struct.pack("<I", index))
    brush = emf_record(EMR_CREATEBRUSHINDIRECT, struct.pack("<IIII", 1, 0, 0x0000FF, 0))
    header, rows = dib_2x2()
    huge = struct.pack("<IiiHHIIiiII", 40, 1000000, 1000000, 1, 24, 0, 0, 0, 0, 0, 0)
    # EMRTEXT: reference point, nChars, offString, options, rectangle, offDx; the string at 76.
    text = struct.pack("<4iiff", 0, 0, 0, 0, 1, 1, 1) + struct.pack("<iiIII4iI", 10, 10, 1000, 76, 0, 0, 0, 0, 0, 0) \
        + "HI".encode("utf-16-le") + b"\0\0"
    return {
        "play-bad-object.emf": play_emf([white_box, select(7)]),
        "play-bad-deleted.emf": play_emf([white_box, brush, emf_record(EMR_DELETEOBJECT, struct.pack("<I", 1)),
                                          select(1)], handles=2),
        "play-bad-restore.emf": play_emf([white_box, emf_record(EMR_RESTOREDC, struct.pack("<i", -1))]),
        "play-bad-saves.emf": play_emf([white_box] + [emf_record(EMR_SAVEDC)] * 300),
        "play-bad-text.emf": play_emf([white_box, emf_record(EMR_EXTTEXTOUTW, text)]),
        "play-bad-dib.emf": play_emf([white_box, stretch_dibits((0, 0, 200, 100), (0, 0, 2, 2), huge, rows)]),
        "play-bad-points.emf": play_emf([white_box, emf_record(EMR_POLYGON16, struct.pack("<4iI", 0, 0, 1, 1, 1000)
                                                               + struct.pack("<4h", 0, 0, 5, 5))]),
        "play-bad-polypoly.emf": play_emf([white_box, emf_record(EMR_POLYPOLYGON16, struct.pack("<4iII", 0, 0, 1, 1, 1, 2)
                                                                 + struct.pack("<I", 7) + struct.pack("<4h", 0, 0, 5, 5))]),
    }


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

        "dib.emf": play_emf([stretch_dibits((0, 0, 200, 100), (0, 0, 2, 2), *dib_2x2())]),
        "bitblt.emf": play_emf([emf_record(EMR_CREATEBRUSHINDIRECT, struct.pack("<IIII", 1, 0, 0x00FFFF, 0)),
                                emf_record(EMR_SELECTOBJECT, struct.pack("<I", 1)),
                                bitblt((0, 0, 100, 100), PATCOPY),
                                bitblt((100, 0, 100, 100), SRCCOPY, picture=dib_quadrants(50))], handles=2),
        "drawing.wmf": wmf([wmf_record(META_SETWINDOWORG, 0, 0), wmf_record(META_SETWINDOWEXT, 1500, 3000),
                            wmf_record(META_CREATEPENINDIRECT, 5, 0, 0, 0, 0),
                            wmf_record(META_SELECTOBJECT, 0),
                            wmf_record(META_CREATEBRUSHINDIRECT, 0, -1, 0x00FF, 0),  # white: 0x00FFFFFF
                            wmf_record(META_SELECTOBJECT, 1),
                            wmf_record(META_RECTANGLE, 1500, 3000, 0, 0),
                            wmf_record(META_CREATEBRUSHINDIRECT, 0, 0x00FF, 0x0000, 0),
                            wmf_record(META_SELECTOBJECT, 2),
                            wmf_record(META_RECTANGLE, 1400, 1400, 100, 100),
                            wmf_record(META_CREATEBRUSHINDIRECT, 0, 0x0000, 0x00FF, 0),
                            wmf_record(META_SELECTOBJECT, 3),
                            wmf_record(META_POLYGON, 4, 1600, 750, 2250, 100, 2900, 750, 2250, 1400), wmf_eof()],
                           placeable=(0, 0, 3000, 1500, 1000), objects=4),
        "offset.wmf": wmf([wmf_record(META_SETWINDOWORG, 0, 0), wmf_record(META_SETWINDOWEXT, 3000, 3000),
                           wmf_record(META_CREATEPENINDIRECT, 5, 0, 0, 0, 0),
                           wmf_record(META_SELECTOBJECT, 0),
                           wmf_record(META_CREATEBRUSHINDIRECT, 0, 0x00FF, 0x0000, 0),
                           wmf_record(META_SELECTOBJECT, 1),
                           wmf_record(META_RECTANGLE, 3000, 3000, 1500, 1500), wmf_eof()],
                          placeable=(0, 0, 3000, 3000, 1000), objects=2),
        "huge-text.emf": huge_text(),
        **play_bad(),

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
