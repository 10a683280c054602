#!/usr/bin/env python3
"""Writes bad picture files into a folder, each of which a reader must refuse: headers declaring
pictures far above the limits, files cut at 10, 50 and 99 % of their length, and files with one byte
of their compressed data changed where PIL finds the damage. The good files are PIL's (ImageMagick's
for RLE BMP, cjpeg's for arithmetic-coded JPEG and tiffcp's for the CMYK TIFF whose profile comes
last) of a photograph-like picture.
Also writes cases.json: name -> how the file was made.

Usage: damage_fixtures.py <folder> <test source folder>
"""
import io
import json
import os
import struct
import subprocess
import sys

from PIL import Image

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[2])
from scaling_fixtures import photograph  # noqa: E402

folder = sys.argv[1]
W, H = 240, 160
CMYK_PROFILE = '/usr/share/color/icc/ghostscript/default_cmyk.icc'
cases = {}


def at(name):
    return os.path.join(folder, name)


def write(name, data, how):
    with open(at(name), 'wb') as f:
        f.write(data)
    cases[name] = how


def pil_refuses(data):
    try:
        with Image.open(io.BytesIO(data)) as im:
            im.load()
        return False
    except Exception:  # noqa: BLE001 - any refusal counts
        return True


photo = photograph(W, H)


def saved(fmt, image=photo, **options):
    out = io.BytesIO()
    image.save(out, fmt, **options)
    return out.getvalue()


photo.save(at('photo.png'))
quantised = photo.quantize(256)
quantised.save(at('photo-p.png'))
subprocess.run(['convert', at('photo-p.png'), '-compress', 'RLE', 'BMP3:' + at('photo-rle.bmp')], check=True)
with open(at('photo-rle.bmp'), 'rb') as f:
    rle_bmp = f.read()
cmyk = photo.convert('CMYK')
cmyk.save(at('cmyk-pil.tif'), icc_profile=open(CMYK_PROFILE, 'rb').read())
subprocess.run(['tiffcp', at('cmyk-pil.tif'), at('cmyk-last.tif')], check=True)
with open(at('cmyk-last.tif'), 'rb') as f:
    cmyk_last = f.read()
os.remove(at('cmyk-pil.tif'))
photo.save(at('photo.ppm'))
arithmetic = subprocess.run(['cjpeg', '-arithmetic', '-quality', '90', at('photo.ppm')], check=True,
                            stdout=subprocess.PIPE).stdout
os.remove(at('photo.ppm'))

good = {
    'png': saved('PNG'),
    'jpeg': saved('JPEG', quality=90),
    'progressive.jpeg': saved('JPEG', quality=90, progressive=True),
    'arithmetic.jpeg': arithmetic,
    'gif': saved('GIF', image=quantised),
    'lzw.tiff': saved('TIFF', compression='tiff_lzw'),
    'cmyk-profile-last.tiff': cmyk_last,
    'bmp': saved('BMP'),
    'rle.bmp': rle_bmp,
    'tga': saved('TGA'),
    'rle.tga': saved('TGA', compression='tga_rle'),
    'ico': saved('ICO', sizes=[(64, 64)]),
    'webp': saved('WEBP', lossless=True),
    'lossy.webp': saved('WEBP', quality=80),
}
for name in ('photo.png', 'photo-p.png', 'photo-rle.bmp', 'cmyk-last.tif'):
    os.remove(at(name))

# Cut files.
for kind, data in good.items():
    for percent in (10, 50, 99):
        write('cut%d-%s' % (percent, kind), data[:len(data) * percent // 100], 'cut at %d %%' % percent)

# One byte changed in the compressed data, at the first place from the middle on where PIL finds the
# damage (most changes in most formats decode to other pixels without a sign). Formats without
# compression or a check have no such place.
for kind in ('png', 'jpeg', 'progressive.jpeg', 'arithmetic.jpeg', 'gif', 'lzw.tiff', 'rle.bmp', 'rle.tga', 'webp'):
    data = good[kind]
    for offset in range(len(data) // 2, len(data) * 9 // 10, max(1, len(data) // 200)):
        for bits in (0xFF, 0x10):
            damaged = bytearray(data)
            damaged[offset] ^= bits
            if pil_refuses(bytes(damaged)):
                write('flip-%s' % kind, bytes(damaged), 'byte %d xor 0x%02x, refused by PIL' % (offset, bits))
                break
        else:
            continue
        break


# Headers declaring 100,000 x 100,000 pixels (or the largest their fields hold) with little behind.
def le16(v):
    return struct.pack('<H', v)


def le32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


small = photo.resize((13, 7))
gif = bytearray(saved('GIF', image=small.quantize(16)))
gif[6:10] = le16(11500) + le16(23303)  # the logical screen; the frame stays 13 x 7
write('bomb-gif-screen', bytes(gif), 'GIF logical screen 11500 x 23303, frame 13 x 7')
gif = bytearray(saved('GIF', image=small.quantize(16)))
frame = gif.index(b'\x2C', 13)
gif[frame + 5:frame + 9] = le16(65535) + le16(65535)
write('bomb-gif-frame', bytes(gif), 'GIF frame 65535 x 65535 in a screen of 13 x 7')
write('bomb-bmp', b'BM' + le32(54) + le32(0) + le32(54) + le32(40) + le32(100000) + le32(100000) + le16(1) +
      le16(24) + le32(0) * 6, 'BMP header 100000 x 100000')
write('bomb-bmp-topdown', b'BM' + le32(54) + le32(0) + le32(54) + le32(40) + le32(100000) + le32(-100000) + le16(1) +
      le16(24) + le32(0) * 6, 'BMP header 100000 x -100000')
write('bomb-bmp-rle', b'BM' + le32(0) + le32(0) + le32(54 + 1024) + le32(40) + le32(100000) + le32(100000) +
      le16(1) + le16(8) + le32(1) + le32(0) * 5 + bytes(1024) + b'\x00\x01', 'RLE8 BMP header 100000 x 100000')
write('bomb-tga', struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, 65535, 65535, 24, 0) + bytes(64),
      'TGA header 65535 x 65535')
write('bomb-tga-rle', struct.pack('<BBBHHBHHHHBB', 0, 0, 10, 0, 0, 0, 0, 0, 65535, 65535, 24, 0) +
      b'\xFF\x00\x00\x00' * 16, 'RLE TGA header 65535 x 65535')
ico = bytearray(saved('ICO', image=small, sizes=[(13, 7)]))
image_at = struct.unpack_from('<I', ico, 6 + 12)[0]
if ico[image_at:image_at + 4] == b'\x89PNG':
    ico[image_at + 16:image_at + 24] = struct.pack('>II', 100000, 100000)
else:
    ico[image_at + 4:image_at + 12] = le32(100000) + le32(200000)
write('bomb-ico', bytes(ico), 'ICO entry whose own header says 100000 x 100000')
vp8x = b'VP8X' + le32(10) + le32(0) + le32(100000 - 1)[:3] + le32(100000 - 1)[:3]
webp_image = saved('WEBP', image=small, lossless=True)[12:]
write('bomb-webp', b'RIFF' + le32(4 + len(vp8x) + len(webp_image)) + b'WEBP' + vp8x + webp_image,
      'WebP canvas 100000 x 100000')

with open(at('cases.json'), 'w') as f:
    json.dump(cases, f, indent=1)
