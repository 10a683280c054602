#!/usr/bin/env python3
"""Walks a stored design (HVZD) from its layout alone and prints a JSON summary.

Layout: "HVZD", uint16 version, uint32 object count, then the top object. An object is uint16 class
code, uint32 length, then that many bytes: uint32 r, r references, then the class's data. A reference
is uint16 0 (none), 0xFFFF + uint32 index (an object complete before), or an object in full. Objects
are numbered in the order they begin. Classes this walker does not know are skipped by their length;
for item classes (1 to 8, 24 to 30, 32 to 34) it also reads the common part (identity, page size,
fill mode, properties), for documents (1) the entries' names and the named objects' names, for curved
texts (24) the length of their text record ("HVZT"), their kerning and alignment, and for the colour
filters their values: black and white (32) float A, float B; sepia (33) int16 hue, float A, float B;
cross processing (34) float A, float B, float C. Layer effects (35 to 39) refer to nothing and hold
only their values, in the order of their interfaces: drop shadow (35) float opacity, float angle,
uint32 colour, int32 unit code, float distance, float size, float spread; outer glow (36) float
opacity, uint32 colour, int32 unit code, float size, float spread; inner glow (37) float opacity,
uint32 colour, int16 reserved, int32 unit code, float choke, float size; outline (38) int16 reserved,
float opacity, uint32 colour, int32 unit code, float size; bevel and emboss (39) int16 reserved,
float opacity, int16 reserved, int32 unit code, float size, float depth, float soften, uint32
highlight, uint32 shadow. Pictures (16) and graphics (17) are read by hvzp_reader.py and
hvzg_reader.py.

A print-job page stream is a stored design followed by chunks of {4-byte tag, uint32 length, payload};
the chunk "PRVW" holds the page's preview as one persisted picture. walk_page reads such a stream.

Usage: hvzd.py [--page] FILE. Exits non-zero on anything that does not fit the layout.
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hvzg_reader  # noqa: E402
import hvzp_reader  # noqa: E402

NULL, BACK = 0, 0xFFFF
CURVED_TEXT = 24
FILTERS = {32: 'ff', 33: 'hff', 34: 'fff'}
ITEM_CLASSES = list(range(1, 9)) + list(range(CURVED_TEXT, 31)) + list(FILTERS)
DOCUMENT = 1
EFFECTS = {35: 'ffIifff', 36: 'fIiff', 37: 'fIhiff', 38: 'hfIif', 39: 'hfhifffII'}
PICTURE, GRAPHIC = 16, 17


class Damaged(Exception):
    pass


class Cursor:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if n < 0 or self.at + n > len(self.data):
            raise Damaged('past the end at %d (+%d of %d)' % (self.at, n, len(self.data)))
        out = self.data[self.at:self.at + n]
        self.at += n
        return out

    def unpack(self, fmt):
        return struct.unpack('<' + fmt, self.take(struct.calcsize('<' + fmt)))

    def u16(self):
        return self.unpack('H')[0]

    def u32(self):
        return self.unpack('I')[0]

    def text(self):
        return self.take(2 * self.u32()).decode('utf-16-le')

    def left(self):
        return len(self.data) - self.at


SCALARS = {2: 'h', 3: 'i', 4: 'f', 5: 'd', 6: 'q', 7: 'd', 10: 'i', 11: 'h', 16: 'b', 17: 'B',
           18: 'H', 19: 'I', 20: 'q', 21: 'Q', 22: 'i', 23: 'I'}


def value(c, vt, refs):
    if vt in SCALARS:
        return c.unpack(SCALARS[vt])[0]
    if vt == 8:
        data = c.take(c.u32())
        return data.decode('utf-16-le', errors='surrogatepass') if len(data) % 2 == 0 else {'bytes': data.hex()}
    if vt == 14:
        scale, sign, hi, lo = c.unpack('BBIQ')
        return {'decimal': [scale, sign, hi, lo]}
    if vt == 12:
        return variant(c, refs)
    raise Damaged('value type %d' % vt)


def variant(c, refs):
    vt = c.u16()
    if vt in (0, 1):
        return None
    if vt in (9, 13):
        refs.append('object')
        return {'object': len(refs) - 1}
    if vt & 0x2000:
        dims = c.u16()
        bounds = [c.unpack('Ii') for _ in range(dims)]
        total = 1
        for count, _ in bounds:
            total *= count
        return {'array': [value(c, vt & 0xFFF, refs) for _ in range(total)]}
    return value(c, vt, refs)


def frame(c):
    units, pad, *rest = c.unpack('ii5d')
    if pad:
        raise Damaged('frame padding')
    return [units] + rest


def region(c):
    kind = c.unpack('i')[0]
    if kind == 1:
        frame(c)
    elif kind == 2:
        for _ in range(c.unpack('h')[0]):
            frame(c)
    elif kind:
        raise Damaged('region kind %d' % kind)


def item_summary(code, data):
    c = Cursor(data)
    refs = []
    summary = {'identity': c.take(16).hex()}
    units, pad, w, h, turn = c.unpack('ii3d')
    summary['size'] = [units, w, h, turn]
    c.unpack('i')
    names = []
    for _ in range(c.u32()):
        names.append(c.text())
        variant(c, refs)
    summary['properties'] = names
    if code == DOCUMENT:
        entries = []
        for _ in range(c.u32()):
            variant(c, refs)
            entries.append(c.text())
            frame(c)
            region(c)
        summary['entries'] = entries
        summary['named'] = [c.text() for _ in range(c.u32())]
    if code in FILTERS:
        summary['filter'] = list(c.unpack(FILTERS[code]))
        if c.left():
            raise Damaged('bytes after the filter values')
    elif code == CURVED_TEXT:
        record = c.take(c.u32())
        if record[:4] != b'HVZT':
            raise Damaged('a curved text without its text record')
        summary['textRecord'] = len(record)
        summary['kerning'], summary['alignment'] = c.unpack('di')
        if c.at != len(c.data):
            raise Damaged('bytes after the curved text')
    return summary


class Walker:
    def __init__(self, declared):
        self.declared = declared
        self.objects = []  # per index: summary, None while open
        self.back = []

    def reference(self, c, owner):
        code = c.u16()
        if code == NULL:
            return
        if code == BACK:
            index = c.u32()
            if index >= len(self.objects) or self.objects[index] is None:
                raise Damaged('reference to %d, not complete' % index)
            self.back.append([owner, index])
            return
        if len(self.objects) >= self.declared:
            raise Damaged('more objects than declared')
        body = Cursor(c.take(c.u32()))
        index = len(self.objects)
        self.objects.append(None)
        count = body.u32()
        for _ in range(count):
            self.reference(body, index)
        data = body.take(body.left())
        summary = {'index': index, 'code': code, 'references': count, 'data': len(data)}
        if code in ITEM_CLASSES:
            summary.update(item_summary(code, data))
        elif code == PICTURE:
            summary['picture'] = hvzp_reader.read_bytes(data)
        elif code == GRAPHIC:
            summary['graphic'] = hvzg_reader.read_bytes(data)
        elif code in EFFECTS:
            values = Cursor(data)
            summary['effect'] = list(values.unpack(EFFECTS[code]))
            if count or values.left():
                raise Damaged('an effect with references or bytes after its values')
        self.objects[index] = summary


def walk_design(c):
    if c.take(4) != b'HVZD':
        raise Damaged('magic')
    version = c.u16()
    if version != 1:
        raise Damaged('version %d' % version)
    w = Walker(c.u32())
    w.reference(c, None)
    if len(w.objects) != w.declared:
        raise Damaged('object count')
    return {'version': version, 'count': w.declared, 'objects': w.objects, 'back': w.back}


def walk(data):
    c = Cursor(data)
    design = walk_design(c)
    if c.left():
        raise Damaged('trailing bytes')
    return design


def walk_page(data):
    """The design of a page stream, its chunk tags and, under 'preview', its preview picture, whose
    persisted form starts at 'preview_at'."""
    c = Cursor(data)
    page = walk_design(c)
    page['chunks'] = []
    while c.left():
        tag = c.take(4).decode('ascii')
        payload = c.take(c.u32())
        page['chunks'].append(tag)
        if tag == 'PRVW':
            page['preview_at'] = c.at - len(payload)
            preview = hvzp_reader.read_bytes(payload)
            if len(preview['records']) != 1 or preview['rest']:
                raise Damaged('the preview is not one persisted picture')
            page['preview'] = preview['records'][0]
    return page


if __name__ == '__main__':
    page = sys.argv[1] == '--page'
    with open(sys.argv[-1], 'rb') as f:
        data = f.read()
    print(json.dumps(walk_page(data) if page else walk(data)))
