#!/usr/bin/env python3
"""Reads a print-job file (".bzx") from its published layout alone and prints a JSON summary.

The file is an OLE compound file. "@Header", all integers little-endian:
  "@kqx@" (5 bytes, no prefix); string "<print>"; uint16 schema 0x0400; the run's GUID (16 bytes,
  Data1 to Data3 little-endian, then 8 bytes); strings user, computer; double creation time (OLE
  date); strings application, job; the colour-space block: int32 N, then N times {int32 key, int32
  space, and for space -2 an int32 length L and L bytes of ICC profile}; int32 page count; then one
  page record per page: uint16 schema (0x0300 layout page, 0x0200 other), int32 layout flag,
  strings title and item name, int32 copies, doubles width and height (inches), the cut marks
  (uint16 schema 0x0100, byte, int32, int32 count, count times {double, byte}), int32 alignment,
  int32 0, and an empty VARIANT (uint16 0).
A string: a length byte below 0xFF and that many 8-bit bytes; else 0xFF and a uint16: 0xFFFE marks
UTF-16 text (a length in this same form, in units, then the units), 0xFFFF a uint32 byte length
follows, any other value is the byte length.
"@Cutter", when present: strings type name and header line, int32 0.

Usage: printjob.py FILE. The summary holds the container's version and sector size, its entries,
the parsed header (ICC profiles as their MD5) and the cutter stream. Exits non-zero on anything that
does not fit the layout.
"""
import datetime
import hashlib
import json
import struct
import sys
import uuid

import olefile


class Damaged(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise Damaged('past the end at %d (+%d of %d)' % (self.at, n, len(self.data)))
        out = self.data[self.at:self.at + n]
        self.at += n
        return out

    def unpack(self, fmt):
        return struct.unpack('<' + fmt, self.take(struct.calcsize('<' + fmt)))[0]

    def length(self):
        n = self.unpack('B')
        if n < 0xFF:
            return n, False
        n = self.unpack('H')
        if n == 0xFFFE:
            units, wide = self.length()
            if wide:
                raise Damaged('two UTF-16 markers')
            return units, True
        if n == 0xFFFF:
            return self.unpack('I'), False
        return n, False

    def string(self):
        n, wide = self.length()
        if wide:
            return self.take(2 * n).decode('utf-16-le')
        data = self.take(n)
        if any(b > 0x7F for b in data):
            raise Damaged('8-bit text with a byte above 0x7F')
        return data.decode('ascii')


def ole_date(value):
    return (datetime.datetime(1899, 12, 30) + datetime.timedelta(days=value)).isoformat()


def space_record(r):
    space = r.unpack('i')
    record = {'space': space}
    if space == -2:
        record['icc_md5'] = hashlib.md5(r.take(r.unpack('i'))).hexdigest()
    return record


def cut_marks(r):
    schema = r.unpack('H')
    if schema != 0x0100:
        raise Damaged('cut marks schema %#x' % schema)
    flag, extra, count = r.unpack('B'), r.unpack('i'), r.unpack('i')
    return {'flag': flag, 'extra': extra, 'cuts': [[r.unpack('d'), r.unpack('B')] for _ in range(count)]}


def page_record(r):
    schema = r.unpack('H')
    if schema not in (0x0200, 0x0300):
        raise Damaged('page schema %#x' % schema)
    page = {'schema': schema, 'layout': r.unpack('i'), 'title': r.string(), 'item': r.string(),
            'copies': r.unpack('i'), 'width': r.unpack('d'), 'height': r.unpack('d'), 'cuts': cut_marks(r),
            'align': r.unpack('i'), 'reserved': r.unpack('i'), 'variant': r.unpack('H')}
    if page['variant'] != 0:
        raise Damaged('a VARIANT that is not empty')
    return page


def header(data):
    r = Reader(data)
    if r.take(5) != b'@kqx@':
        raise Damaged('marker')
    out = {'kind': r.string(), 'schema': r.unpack('H')}
    run = uuid.UUID(bytes_le=r.take(16))
    out.update({'guid': str(run), 'guid_version': run.version, 'user': r.string(), 'computer': r.string()})
    date = r.unpack('d')
    out.update({'date': ole_date(date), 'date_seconds': round(date * 86400, 6), 'application': r.string(),
                'job': r.string()})
    out['spaces'] = [[r.unpack('i'), space_record(r)] for _ in range(r.unpack('i'))]
    out['count'] = r.unpack('i')
    out['pages'] = []
    while r.at < len(r.data):
        out['pages'].append(page_record(r))
    return out


def cutter(data):
    r = Reader(data)
    out = {'type': r.string(), 'line': r.string(), 'zero': r.unpack('i')}
    if r.at != len(data):
        raise Damaged('bytes after the cutter record')
    return out


def read(path):
    ole = olefile.OleFileIO(path)
    out = {'version': ole.dll_version, 'sector': ole.sector_size,
           'entries': sorted('/'.join(e) for e in ole.listdir(streams=True, storages=True)),
           'header': header(ole.openstream('@Header').read())}
    if ole.exists('@Cutter'):
        out['cutter'] = cutter(ole.openstream('@Cutter').read())
    return out


if __name__ == '__main__':
    print(json.dumps(read(sys.argv[1])))
