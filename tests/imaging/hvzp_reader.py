"""Reads persisted pictures ("HVZP") from their published layout alone and decodes every payload with PIL.

Usage: hvzp_reader.py FILE, or read_bytes(data) from another reader (the job file's, for instance).
The file holds records one after another, then any other bytes. Prints JSON:
{"records": [...], "rest": hex of the bytes after the last record}; each record lists its chunk tags in
order and what PIL finds in each payload.
"""
import hashlib
import io
import json
import struct
import sys

from PIL import Image

FLAGS = {1: 'grey', 2: 'mask', 4: 'source', 8: 'filemask'}


def read_record(data, pos):
    """The version, the chunks before END and the position after END of the record at pos."""
    if data[pos:pos + 4] != b'HVZP':
        raise ValueError('no magic at %d' % pos)
    (version,) = struct.unpack_from('<H', data, pos + 4)
    pos += 6
    chunks = []
    while True:
        tag, length = struct.unpack_from('<4sI', data, pos)
        payload = data[pos + 8:pos + 8 + length]
        if len(payload) != length:
            raise ValueError('chunk %r is cut short' % tag)
        pos += 8 + length
        if tag == b'END ':
            if length != 0:
                raise ValueError('END has a payload')
            return version, chunks, pos
        chunks.append((tag.decode('ascii'), payload))


def jpeg_quality(image):
    """The libjpeg quality whose tables the JPEG uses, by PIL's own encoder; None when none does."""
    for quality in range(1, 101):
        reference = io.BytesIO()
        Image.new(image.mode, (16, 16)).save(reference, 'JPEG', quality=quality)
        if Image.open(reference).quantization == image.quantization:
            return quality
    return None


def decoded(data, page=0):
    image = Image.open(io.BytesIO(data))
    image.seek(page)
    image.load()
    found = {'format': image.format, 'mode': image.mode, 'size': list(image.size),
             'pixels_md5': hashlib.md5(image.tobytes()).hexdigest()}
    if image.format == 'JPEG':
        found['quality'] = jpeg_quality(image)
    return found


def describe(chunks):
    out = {'tags': [tag for tag, _ in chunks]}
    for tag, payload in chunks:
        if tag == 'HEAD':
            width, height, flags, dpi_x, dpi_y, kind, key = struct.unpack_from('<IIHIIBI', payload)
            out['head'] = {'width': width, 'height': height,
                           'flags': [name for bit, name in sorted(FLAGS.items()) if flags & bit],
                           'dpi': [dpi_x / 1000, dpi_y / 1000], 'kind': kind, 'key': key}
        elif tag == 'PIXL':
            out['pixl'] = dict(decoded(payload[1:]), encoding=payload[0])
        elif tag in ('MASK', 'TMSK'):
            out[tag.lower()] = decoded(payload)
        elif tag == 'ICCP':
            out['iccp_md5'] = hashlib.md5(payload).hexdigest()
        elif tag == 'SRC ':
            code, flags, page = struct.unpack_from('<HHH', payload)
            data = payload[6:]
            out['src'] = dict(decoded(data, page), code=code, flags=flags, page=page,
                              bytes_md5=hashlib.md5(data).hexdigest())
    return out


def read_bytes(data):
    """{"records": [...], "rest": hex} of persisted pictures held in data; other readers call it."""
    records, pos = [], 0
    while data[pos:pos + 4] == b'HVZP':
        version, chunks, pos = read_record(data, pos)
        records.append(dict(describe(chunks), version=version))
    return {'records': records, 'rest': data[pos:].hex()}


def main(path):
    print(json.dumps(read_bytes(open(path, 'rb').read())))


if __name__ == '__main__':
    main(sys.argv[1])
