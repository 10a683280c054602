"""Decodes a stored text item written by OleSaveToStream: a 16-byte class id (Data1, Data2, Data3
little-endian, then Data4), then the "HVZT" record: uint16 version, chunks {tag, uint32 length,
payload} up to "END ". Written from the record's description alone; prints the content as JSON.

usage: textitem_decoder.py FILE
"""
import json
import struct
import sys
import uuid


def char_format(b):
    size, mask, font_size, effects, colour, code_page, charset, pitch, flags, opacity = struct.unpack_from(
        '<iIdIIHBBHH', b, 0)
    face = b[32:96].decode('utf-16-le').split('\0')[0]
    return {'size': size, 'mask': mask, 'fontSize': font_size, 'effects': effects, 'colour': colour,
            'codePage': code_page, 'charset': charset, 'pitch': pitch, 'flags': flags, 'opacity': opacity,
            'face': face}


def entries(payload, width):
    (n,) = struct.unpack_from('<I', payload, 0)
    assert len(payload) == 4 + n * width, 'entry count and chunk length disagree'
    return [payload[4 + i * width:4 + (i + 1) * width] for i in range(n)]


def decode(data):
    out = {'classId': '{%s}' % str(uuid.UUID(bytes_le=data[:16])).upper()}
    at = 16
    assert data[at:at + 4] == b'HVZT', 'not a text record'
    (out['version'],) = struct.unpack_from('<H', data, at + 4)
    at += 6
    chunks = {}
    while True:
        tag, length = data[at:at + 4].decode('ascii'), struct.unpack_from('<I', data, at + 4)[0]
        at += 8
        if tag == 'END ':
            assert length == 0
            break
        chunks[tag] = data[at:at + length]
        assert len(chunks[tag]) == length, 'record ends early'
        at += length
    out['trailing'] = len(data) - at

    (units,) = struct.unpack_from('<I', chunks['TEXT'], 0)
    out['text'] = chunks['TEXT'][4:4 + 2 * units].decode('utf-16-le')
    out['runs'] = [dict(position=struct.unpack_from('<i', e)[0], **char_format(e[4:]))
                   for e in entries(chunks['RUNS'], 100)]
    out['paragraphs'] = [dict(zip(('position', 'size', 'mask', 'alignment', 'value'), struct.unpack('<5i', e)))
                         for e in entries(chunks['PARA'], 20)]
    caret, start, end = struct.unpack_from('<3i', chunks['EDIT'], 0)
    out['edit'] = {'caret': caret, 'selStart': start, 'selEnd': end, 'insertion': char_format(chunks['EDIT'][12:])}
    flags, unit, value, scale, valign, wrap, multi = struct.unpack('<BiddiiI', chunks['LAYT'])
    out['layout'] = {'fitToFrame': bool(flags & 1), 'layoutFixed': bool(flags & 2), 'unit': unit, 'value': value,
                     'scale': scale, 'verticalAlignment': valign, 'wrapMode': wrap, 'multipleSource': multi}
    fit_mode, minimum_scale = struct.unpack('<id', chunks['FIT ']) if 'FIT ' in chunks else (0, 0.0)
    out['layout'].update(fitMode=fit_mode, minimumScale=minimum_scale)
    out['labels'] = []
    if 'LABL' in chunks:
        payload = chunks['LABL']
        (n,) = struct.unpack_from('<I', payload, 0)
        at = 4
        for _ in range(n):
            start, length, units = struct.unpack_from('<iiI', payload, at)
            name = payload[at + 12:at + 12 + 2 * units].decode('utf-16-le')
            out['labels'].append({'start': start, 'length': length, 'name': name})
            at += 12 + 2 * units
        assert at == len(payload), 'labels chunk length disagrees'
    return out


if __name__ == '__main__':
    with open(sys.argv[1], 'rb') as f:
        print(json.dumps(decode(f.read())))
