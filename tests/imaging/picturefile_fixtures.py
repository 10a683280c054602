"""Makes the picture-file fixtures of the picture-file tests in a folder, with what a correct reader
must give for each, worked out here from the makers' own data: PIL and ImageMagick write the files,
PIL reads them back for the expected pixels, and 16-bit files are written by hand with their
expected 8-bit samples computed by rounding.

Usage: picturefile_fixtures.py FOLDER
Writes FOLDER/<name> for every fixture and FOLDER/expect.json: name -> {width, height, grey (as
stored), dpi1000, kind, colour (COLORREF or -1), rgb (hex), mask (hex of 255 - alpha, or null)}.
"""
import json
import struct
import subprocess
import sys
import zlib

from PIL import Image

W, H = 13, 7
folder = sys.argv[1]
expect = {}


def path(name):
    return folder + '/' + name


def colours():
    return [((x * 37 + y * 11) % 256, (x * 19 + 200 * y) % 256, (x * y * 7 + 60) % 256)
            for y in range(H) for x in range(W)]


def record(name, grey=False, dpi1000=96000, kind=0, colour=-1, mask=False, rgb=None, alpha=None):
    """Expectations for a file; rgb and alpha default to what PIL reads from it."""
    if rgb is None or alpha is None:
        rgba = Image.open(path(name)).convert('RGBA')
        rgb = rgb if rgb is not None else [p[:3] for p in rgba.getdata()]
        alpha = alpha if alpha is not None else [p[3] for p in rgba.getdata()]
    expect[name] = {
        'width': W, 'height': H, 'grey': grey, 'dpi1000': dpi1000, 'kind': kind, 'colour': colour,
        'rgb': bytes(c for p in rgb for c in p).hex(),
        'mask': bytes(255 - a for a in alpha).hex() if mask else None,
    }


def colourref(rgb):
    return rgb[0] | rgb[1] << 8 | rgb[2] << 16


def rgb_image():
    im = Image.new('RGB', (W, H))
    im.putdata(colours())
    return im


def palette_image():
    im = Image.new('P', (W, H))
    im.putpalette([v for i in range(16) for v in ((i * 53) % 256, (i * 97) % 256, (i * 29 + 7) % 256)])
    im.putdata([(x + 2 * y) % 16 for y in range(H) for x in range(W)])
    return im


def write_png16(name, colour_type, samples):
    """A 16-bit PNG of the samples (rows of tuples), filter 0, from the format's layout alone."""
    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data))
    raw = b''.join(b'\0' + b''.join(struct.pack('>%dH' % len(p), *p) for p in row) for row in samples)
    with open(path(name), 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 16, colour_type, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw)))
        f.write(chunk(b'IEND', b''))


# 16-bit values whose rounding differs from dropping the low byte (0x01FF -> 2, not 1).
SIXTEEN = [0x0000, 0x00FF, 0x01FF, 0x8000, 0x80FF, 0xFF7F, 0xFFFF, 0x1234]


def to8(v):
    return (v * 255 + 32767) // 65535


def sixteen(channels):
    return [[tuple(SIXTEEN[(x + 3 * y + c) % 8] for c in range(channels)) for x in range(W)] for y in range(H)]


def flat(rows):
    return [p for row in rows for p in row]


# PNG through PIL.
rgb_image().save(path('rgb.png'))
record('rgb.png')
rgb_image().save(path('rgb-300dpi.png'), dpi=(300, 300))  # pHYs 11811 px/m
record('rgb-300dpi.png', dpi1000=300000)
rgb_image().save(path('rgb-11812ppm.png'), dpi=(11812 * 0.0254, 11812 * 0.0254))
record('rgb-11812ppm.png', dpi1000=round(11812 * 0.0254 * 1000))
key = colours()[5]
rgb_image().save(path('rgb-trns.png'), transparency=key)
record('rgb-trns.png', kind=2, colour=colourref(key), mask=True)
rgba = rgb_image().convert('RGBA')
rgba.putalpha(Image.frombytes('L', (W, H), bytes((x * 20 + y * 3) % 256 for y in range(H) for x in range(W))))
rgba.save(path('rgba.png'))
record('rgba.png', kind=3, mask=True)
grey = rgb_image().convert('L')
grey.save(path('grey.png'))
record('grey.png', grey=True)
grey.save(path('grey-trns.png'), transparency=grey.getpixel((3, 2)))
g = grey.getpixel((3, 2))
record('grey-trns.png', grey=True, kind=2, colour=colourref((g, g, g)), mask=True)
rgba.convert('LA').save(path('grey-alpha.png'))
record('grey-alpha.png', grey=True, kind=3, mask=True)
rgb_image().convert('1').save(path('bilevel.png'))
record('bilevel.png', grey=True)
palette_image().save(path('palette.png'))
record('palette.png')
palette_image().save(path('palette-trns.png'), transparency=3)
record('palette-trns.png', kind=2, colour=colourref(palette_image().getpalette()[9:12]), mask=True)
palette_image().save(path('palette-alpha.png'), transparency=bytes([255, 0, 128] + [255] * 13))
record('palette-alpha.png', kind=3, mask=True)

# 16-bit PNG by hand.
write_png16('rgb16.png', 2, sixteen(3))
record('rgb16.png', rgb=[tuple(to8(v) for v in p) for p in flat(sixteen(3))], alpha=[255] * (W * H))
write_png16('rgba16.png', 6, sixteen(4))
record('rgba16.png', kind=3, mask=True, rgb=[tuple(to8(v) for v in p[:3]) for p in flat(sixteen(4))],
       alpha=[to8(p[3]) for p in flat(sixteen(4))])
write_png16('grey16.png', 0, sixteen(1))
record('grey16.png', grey=True, rgb=[(to8(p[0]),) * 3 for p in flat(sixteen(1))], alpha=[255] * (W * H))

# Interlaced PNG through ImageMagick.
subprocess.run(['convert', path('rgba.png'), '-interlace', 'PNG', 'PNG32:' + path('interlaced.png')], check=True)
record('interlaced.png', kind=3, mask=True)

# BMP: PIL for 1, 8 and 24 bits, ImageMagick for 4 bits and for 32 bits with alpha.
rgb_image().convert('1').save(path('bilevel.bmp'))
record('bilevel.bmp', grey=True)
palette_image().save(path('palette8.bmp'))
record('palette8.bmp')
subprocess.run(['convert', path('palette.png'), '-type', 'Palette', 'BMP3:' + path('palette4.bmp')], check=True)
record('palette4.bmp')
rgb_image().save(path('rgb.bmp'), dpi=(300, 300))
record('rgb.bmp', dpi1000=300000)
subprocess.run(['convert', path('rgba.png'), 'BMP:' + path('rgba.bmp')], check=True)
record('rgba.bmp', kind=3, mask=True)

# GIF with a transparent index, ICO, TGA and WebP.
palette_image().save(path('trns.gif'), transparency=3)
record('trns.gif', kind=2, colour=colourref(palette_image().getpalette()[9:12]), mask=True)
rgb_image().save(path('pil.ico'), sizes=[(W, H)])
record('pil.ico')
# Qt's ICO plugin premultiplies alpha, so only opaque pixels keep their colour exactly: this icon's
# transparent pixels are black.
cutout = rgb_image().convert('RGBA')
cutout.putdata([(0, 0, 0, 0) if (i % W + i // W) % 4 == 0 else p for i, p in enumerate(cutout.getdata())])
cutout.save(path('cutout.png'))
subprocess.run(['convert', path('cutout.png'), path('magick.ico')], check=True)
record('magick.ico', kind=3, mask=True)
rgb_image().save(path('rgb.tga'))
record('rgb.tga')
rgb_image().save(path('rgb.webp'), lossless=True)
record('rgb.webp')
rgba.save(path('rgba.webp'), lossless=True)
record('rgba.webp', kind=3, mask=True)

# The BMP variants users have, written by hand from the format's layout (PIL writes none of them)
# and read back by PIL for the expected pixels.
def write_bmp(name, bits, rows, top_down=False, compression=0, masks=(), palette=(), header=40):
    """rows: the pixel bytes of each row, top row first; palette: (r, g, b) entries."""
    stride = (W * bits + 31) // 32 * 4
    data = b''.join(r + b'\0' * (stride - len(r)) for r in (rows if top_down else rows[::-1]))
    if header == 40:
        extra = b''.join(struct.pack('<I', m) for m in masks)
        info = struct.pack('<IiiHHIIiiII', 40, W, -H if top_down else H, 1, bits, compression, len(data),
                           0, 0, len(palette), 0)
    else:  # a V4 header with the masks (red, green, blue, alpha) inside it
        extra = b''
        info = struct.pack('<IiiHHIIiiII', header, W, -H if top_down else H, 1, bits, compression, len(data),
                           0, 0, len(palette), 0) + struct.pack('<4I', *masks)
        info += b'\0' * (header - len(info))
    colours = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + len(info) + len(extra) + len(colours)
    with open(path(name), 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + info + extra + colours + data)


def packed16(rgb, layout):
    """A colour as a 16-bit pixel: 565 or 555."""
    r, g, b = rgb
    if layout == 565:
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
    return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3


pixels = colours()
grid = [pixels[y * W:(y + 1) * W] for y in range(H)]
write_bmp('topdown24.bmp', 24, [b''.join(bytes((b, g, r)) for r, g, b in row) for row in grid], top_down=True)
record('topdown24.bmp')
indices = [[(x + 2 * y) % 16 for x in range(W)] for y in range(H)]
pal = [((i * 53) % 256, (i * 97) % 256, (i * 29 + 7) % 256) for i in range(16)]
write_bmp('topdown8.bmp', 8, [bytes(row) for row in indices], top_down=True, palette=pal)
record('topdown8.bmp')
write_bmp('rgb565.bmp', 16, [b''.join(struct.pack('<H', packed16(p, 565)) for p in row) for row in grid],
          compression=3, masks=(0xF800, 0x07E0, 0x001F))
record('rgb565.bmp')
white = [[(255, 255, 255)] * W for _ in range(H)]
write_bmp('white565.bmp', 16, [b''.join(struct.pack('<H', packed16(p, 565)) for p in row) for row in white],
          compression=3, masks=(0xF800, 0x07E0, 0x001F))
record('white565.bmp')
write_bmp('rgb555.bmp', 16, [b''.join(struct.pack('<H', packed16(p, 555)) for p in row) for row in grid])
record('rgb555.bmp')
write_bmp('topdown555.bmp', 16, [b''.join(struct.pack('<H', packed16(p, 555)) for p in row) for row in grid],
          top_down=True)
record('topdown555.bmp')
# Bit fields with alpha in the low byte (PIL's "ABGR"), in a V4 header.
alpha_of = [(x * 20 + y * 3) % 256 for y in range(H) for x in range(W)]
write_bmp('abgr-fields.bmp', 32, [b''.join(bytes((alpha_of[y * W + x], b, g, r)) for x, (r, g, b) in enumerate(row))
                                  for y, row in enumerate(grid)],
          compression=3, masks=(0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF), header=108)
record('abgr-fields.bmp', kind=3, mask=True)
subprocess.run(['convert', path('palette.png'), '-compress', 'RLE', 'BMP3:' + path('rle8.bmp')], check=True)
record('rle8.bmp')

# The TGA variants: PIL's run-length, grey, colour-mapped, top-down and bottom-up files, and a
# 15-bit one by hand.
rgb_image().save(path('rle.tga'), compression='tga_rle')
record('rle.tga')
rgba.save(path('rle-rgba.tga'), compression='tga_rle')
record('rle-rgba.tga', kind=3, mask=True)
grey.save(path('grey.tga'))
record('grey.tga', grey=True)
grey.save(path('grey-rle.tga'), compression='tga_rle')
record('grey-rle.tga', grey=True)
palette_image().save(path('mapped.tga'))
record('mapped.tga')
palette_image().save(path('mapped-rle.tga'), compression='tga_rle')
record('mapped-rle.tga')
rgb_image().save(path('topdown.tga'), orientation=1)
record('topdown.tga')
rgb_image().save(path('topdown-rle.tga'), orientation=1, compression='tga_rle')
record('topdown-rle.tga')
rgb_image().save(path('bottomup.tga'), orientation=-1)
record('bottomup.tga')
with open(path('rgb555.tga'), 'wb') as f:
    f.write(struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, W, H, 16, 0))
    f.write(b''.join(struct.pack('<H', packed16(p, 555)) for row in grid[::-1] for p in row))
record('rgb555.tga')

with open(path('expect.json'), 'w') as f:
    json.dump(expect, f)
