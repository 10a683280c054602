"""Makes the TIFF fixtures of the TIFF tests in a folder, with what a correct reader must give for
each. PIL writes the plain layouts and tiffcp (libtiff-tools) turns them into compressed, tiled,
separate-plane and BigTIFF files; layouts neither writes (16-bit RGB, 2- and 4-bit grey, 4-bit
palettes, min-is-white, big-endian) are written here from the format's layout alone. The expected
pixels are PIL's reading, except for those hand-written files and 16-bit samples, whose 8-bit values
are computed here by rounding.

Usage: tiff_fixtures.py FOLDER
Writes FOLDER/<name> for every fixture and FOLDER/expect.json: "files": name -> {width, height,
grey (as stored), dpi1000 [x, y], kind, rgb (hex), mask (hex of 255 - alpha, or null)}, or
{"loads": false, "why": a part of the refusal's text} for the files that are not read; "pages": the
sizes of pages.tif's pages and the MD5 of PIL's RGB bytes of each.
"""
import hashlib
import json
import struct
import subprocess
import sys

from PIL import Image

W, H = 13, 7
folder = sys.argv[1]
expect = {}


def path(name):
    return folder + '/' + name


def colours():
    return [((x * 37 + y * 11) % 256, (x * 19 + 200 * y) % 256, (x * y * 7 + 60) % 256)
            for y in range(H) for x in range(W)]


def alphas():
    return [(x * 20 + y * 3) % 256 for y in range(H) for x in range(W)]


def record(name, grey=False, dpi1000=(96000, 96000), mask=False, rgb=None, alpha=None):
    """Expectations for a file; rgb and alpha default to what PIL reads from it."""
    if rgb is None or alpha is None:
        rgba = Image.open(path(name)).convert('RGBA')
        rgb = rgb if rgb is not None else [p[:3] for p in rgba.getdata()]
        alpha = alpha if alpha is not None else [p[3] for p in rgba.getdata()]
    expect[name] = {
        'width': W, 'height': H, 'grey': grey, 'dpi1000': list(dpi1000), 'kind': 3 if mask else 0,
        'rgb': bytes(c for p in rgb for c in p).hex(),
        'mask': bytes(255 - a for a in alpha).hex() if mask else None,
    }


def refused(name, why):
    """A file that is not read, with the text its refusal gives."""
    expect[name] = {'loads': False, 'why': why}


def tiffcp(source, name, *options):
    subprocess.run(['tiffcp', *options, path(source), path(name)], check=True)


def rgb_image():
    im = Image.new('RGB', (W, H))
    im.putdata(colours())
    return im


def rgba_image():
    im = rgb_image().convert('RGBA')
    im.putalpha(Image.frombytes('L', (W, H), bytes(alphas())))
    return im


def write_tiff(name, photometric, bits, samples, data, extra=(), colormap=None, big_endian=False, compression=1):
    """A one-strip TIFF of W x H from the layout alone; data is the strip's bytes (uncompressed
    unless the compression says otherwise)."""
    e = '>' if big_endian else '<'
    entries = {256: (4, [W]), 257: (4, [H]), 258: (3, [bits] * samples), 259: (3, [compression]),
               262: (3, [photometric]),
               277: (3, [samples]), 278: (4, [H]), 279: (4, [len(data)]), 273: (4, [0]), 284: (3, [1])}
    if extra:
        entries[338] = (3, list(extra))
    if colormap:
        entries[320] = (3, colormap)
    ifd_at = 8
    values_at = ifd_at + 2 + 12 * len(entries) + 4
    values = b''
    body = []
    for tag in sorted(entries):
        kind, items = entries[tag]
        packed = b''.join(struct.pack(e + ('H' if kind == 3 else 'I'), v) for v in items)
        body.append((tag, kind, len(items), packed))
    strip_at = values_at + sum(len(p) for _, _, _, p in body if len(p) > 4)
    ifd = struct.pack(e + 'H', len(body))
    for tag, kind, count, packed in body:
        if tag == 273:
            packed = struct.pack(e + 'I', strip_at)
        if len(packed) > 4:
            ifd += struct.pack(e + 'HHII', tag, kind, count, values_at + len(values))
            values += packed
        else:
            ifd += struct.pack(e + 'HHI', tag, kind, count) + packed.ljust(4, b'\0')
    ifd += b'\0\0\0\0'
    header = (b'MM\0*' if big_endian else b'II*\0') + struct.pack(e + 'I', ifd_at)
    with open(path(name), 'wb') as f:
        f.write(header + ifd + values + data)


def packed_rows(rows, bits):
    """Rows of samples packed MSB first, each row padded to a byte."""
    out = b''
    for row in rows:
        acc, n = 0, 0
        line = b''
        for v in row:
            acc, n = acc << bits | v, n + bits
            if n == 8:
                line, acc, n = line + bytes([acc]), 0, 0
        if n:
            line += bytes([acc << (8 - n)])
        out += line
    return out


# 16-bit values whose rounding differs from dropping the low byte (0x01FF -> 2, not 1).
SIXTEEN = [0x0000, 0x00FF, 0x01FF, 0x8000, 0x80FF, 0xFF7F, 0xFFFF, 0x1234]


def to8(v):
    return (v * 255 + 32767) // 65535


# Plain layouts by PIL, then compressed, tiled, separate and BigTIFF copies by tiffcp.
rgb_image().save(path('rgb.tif'))
record('rgb.tif')
for name, options in [('rgb-lzw.tif', ['-c', 'lzw']), ('rgb-zip.tif', ['-c', 'zip']),
                      ('rgb-packbits.tif', ['-c', 'packbits']), ('rgb-predictor.tif', ['-c', 'lzw:2']),
                      ('rgb-tiles.tif', ['-c', 'lzw', '-t', '-w', '16', '-l', '16']),
                      ('rgb-separate.tif', ['-c', 'zip', '-p', 'separate', '-r', '3']),
                      ('rgb-tiles-separate.tif', ['-t', '-w', '16', '-l', '16', '-p', 'separate']),
                      ('rgb-big.tif', ['-8', '-c', 'lzw'])]:
    tiffcp('rgb.tif', name, *options)
    record(name)
# JPEG in TIFF (YCbCr 4:2:0) decodes as PIL decodes it, through the same libjpeg.
tiffcp('rgb.tif', 'rgb-jpeg.tif', '-c', 'jpeg')
record('rgb-jpeg.tif')
rgb_image().save(path('rgb-300dpi.tif'), dpi=(300, 300))
record('rgb-300dpi.tif', dpi1000=(300000, 300000))
rgb_image().save(path('rgb-cm.tif'), resolution_unit=3, x_resolution=118.11, y_resolution=59.055)
record('rgb-cm.tif', dpi1000=(round(118.11 * 2.54 * 1000), round(59.055 * 2.54 * 1000)))
rgb_image().save(path('rgb-nounit.tif'), resolution_unit=1, x_resolution=72, y_resolution=72)
record('rgb-nounit.tif')
rgb_image().convert('L').save(path('grey.tif'))
record('grey.tif', grey=True)
rgb_image().convert('1').save(path('bilevel.tif'))
record('bilevel.tif', grey=True)
tiffcp('bilevel.tif', 'bilevel-tiles.tif', '-c', 'packbits', '-t', '-w', '16', '-l', '16')
record('bilevel-tiles.tif', grey=True)
palette = Image.new('P', (W, H))
palette.putpalette([v for i in range(16) for v in ((i * 53) % 256, (i * 97) % 256, (i * 29 + 7) % 256)])
palette.putdata([(x + 2 * y) % 16 for y in range(H) for x in range(W)])
palette.save(path('palette.tif'))
record('palette.tif')
tiffcp('palette.tif', 'palette-lzw.tif', '-c', 'lzw')
record('palette-lzw.tif')

# Alpha: unassociated (the mask), and associated (PIL writes RGBA; the ExtraSamples value is turned
# to 1 below, so the colours it wrote are read as premultiplied ones).
rgba_image().save(path('rgba.tif'))
record('rgba.tif', mask=True)
rgba_image().convert('LA').save(path('grey-alpha.tif'))
record('grey-alpha.tif', grey=True, mask=True)
premultiplied = Image.frombytes('RGBA', (W, H), rgba_image().convert('RGBa').tobytes())
premultiplied.save(path('rgba-associated.tif'))
data = bytearray(open(path('rgba-associated.tif'), 'rb').read())
ifd = struct.unpack('<I', data[4:8])[0]
for i in range(struct.unpack('<H', data[ifd:ifd + 2])[0]):
    at = ifd + 2 + 12 * i
    if struct.unpack('<H', data[at:at + 2])[0] == 338:
        data[at + 8:at + 10] = struct.pack('<H', 1)
open(path('rgba-associated.tif'), 'wb').write(data)
assert Image.open(path('rgba-associated.tif')).tag_v2[338] == (1,)
record('rgba-associated.tif', mask=True)

# Raw YCbCr: read through libtiff's RGBA-image interface, as tiff2rgba converts it (PIL cannot).
rgb_image().convert('YCbCr').save(path('ycbcr.tif'))
subprocess.run(['tiff2rgba', '-c', 'none', path('ycbcr.tif'), path('ycbcr-rgba.tif')], check=True)
converted = Image.open(path('ycbcr-rgba.tif')).convert('RGB')
record('ycbcr.tif', rgb=list(converted.getdata()), alpha=[255] * (W * H))

# 16 bits: rounded, not cut.
grey16 = [SIXTEEN[(x + 3 * y) % 8] for y in range(H) for x in range(W)]
im16 = Image.new('I;16', (W, H))
im16.putdata(grey16)
im16.save(path('grey16.tif'))
record('grey16.tif', grey=True, rgb=[(to8(v),) * 3 for v in grey16], alpha=[255] * (W * H))
rgb16 = [tuple(SIXTEEN[(x + 3 * y + c) % 8] for c in range(3)) for y in range(H) for x in range(W)]
write_tiff('rgb16.tif', 2, 16, 3, b''.join(struct.pack('<3H', *p) for p in rgb16))
record('rgb16.tif', rgb=[tuple(to8(v) for v in p) for p in rgb16], alpha=[255] * (W * H))
write_tiff('rgb16-be.tif', 2, 16, 3, b''.join(struct.pack('>3H', *p) for p in rgb16), big_endian=True)
record('rgb16-be.tif', rgb=[tuple(to8(v) for v in p) for p in rgb16], alpha=[255] * (W * H))

# Few bits: 2- and 4-bit grey, min-is-white, and a 4-bit palette.
for bits in (2, 4):
    values = [[(x + y) % (1 << bits) for x in range(W)] for y in range(H)]
    scale = 255 // ((1 << bits) - 1)
    write_tiff('grey%d.tif' % bits, 1, bits, 1, packed_rows(values, bits))
    record('grey%d.tif' % bits, grey=True, rgb=[(v * scale,) * 3 for row in values for v in row], alpha=[255] * (W * H))
    write_tiff('grey%d-miniswhite.tif' % bits, 0, bits, 1, packed_rows(values, bits))
    record('grey%d-miniswhite.tif' % bits, grey=True, rgb=[(255 - v * scale,) * 3 for row in values for v in row],
           alpha=[255] * (W * H))
indices = [[(x * 3 + y) % 16 for x in range(W)] for y in range(H)]
entries = [((i * 53) % 256, (i * 97) % 256, (i * 29 + 7) % 256) for i in range(16)]
write_tiff('palette4.tif', 3, 4, 1, packed_rows(indices, 4),
           colormap=[e[c] * 257 for c in range(3) for e in entries])
record('palette4.tif', rgb=[entries[i] for row in indices for i in row], alpha=[255] * (W * H))

# CMYK without a profile becomes RGB by (255 - C)(255 - K) / 255, rounded (Lab pages and CMYK with
# profiles: colour_fixtures.py).
cmyk = rgb_image().convert('CMYK')
cmyk.save(path('cmyk.tif'))
record('cmyk.tif', rgb=[tuple((2 * (255 - p[c]) * (255 - p[3]) + 255) // 510 for c in range(3)) for p in cmyk.getdata()],
       alpha=[255] * (W * H))

# Pages that are refused say why: by our reader's text for what it does not read, by libtiff's own
# for what libtiff fails on (an LZW strip of codes its table never held).
write_tiff('itulab.tif', 10, 8, 3, bytes(W * H * 3))
refused('itulab.tif', 'ITU Lab pages are not read.')
write_tiff('icclab16.tif', 9, 16, 3, bytes(W * H * 6))
refused('icclab16.tif', 'Lab pages of 16 bits in this encoding are not read.')
write_tiff('lzw-codes.tif', 2, 8, 3, b'\xff' * (W * H * 3), compression=5)
refused('lzw-codes.tif', 'Using code not yet in table')

# Three pages of different sizes and content.
made = []
for k, (w, h) in enumerate([(640, 480), (1600, 1200), (1200, 1600)]):
    page = Image.linear_gradient('L').resize((w, h)).convert('RGB')
    page = Image.merge('RGB', (page.getchannel(0), Image.new('L', (w, h), 60 * k + 20),
                               page.getchannel(0).transpose(Image.Transpose.ROTATE_180)))
    made.append(page)
made[0].save(path('pages.tif'), save_all=True, append_images=made[1:], compression='tiff_lzw')
pages = [{'width': p.width, 'height': p.height, 'md5': hashlib.md5(p.tobytes()).hexdigest()}
                   for p in made]

with open(path('expect.json'), 'w') as f:
    json.dump({'files': expect, 'pages': pages}, f)
