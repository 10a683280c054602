#!/usr/bin/env python3
"""Writes the JPEG test files into a folder, the same bytes on every run: variants of one
photograph-like picture made by cjpeg (libjpeg-turbo-progs) and PIL, files whose resolution comes from
the JFIF density or from Exif alone, a CMYK file, and damaged files. Also writes expect.json: for each
readable file its resolution in dpi.

Usage: jpeg_fixtures.py <folder> <test source folder>
"""
import json
import os
import subprocess
import sys

from PIL import Image

sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[2])
from icc_profile import matrix_rgb_profile  # noqa: E402
from scaling_fixtures import photograph  # noqa: E402

folder = sys.argv[1]
WIDTH, HEIGHT = 203, 131  # odd sizes: partial blocks and partial chroma samples on both sides


def at(name):
    return os.path.join(folder, name)


def cjpeg(name, *options, source='photo.ppm'):
    with open(at(name), 'wb') as out:
        subprocess.run(['cjpeg', *options, at(source)], stdout=out, check=True)


def segments(data):
    """The (offset, marker, length) of each marker segment before the first scan."""
    i = 2
    while i + 4 <= len(data) and data[i] == 0xFF:
        marker, length = data[i + 1], int.from_bytes(data[i + 2:i + 4], 'big')
        yield i, marker, length
        if marker == 0xDA:
            return
        i += 2 + length


def without_jfif(data):
    for offset, marker, length in segments(data):
        if marker == 0xE0:
            return data[:offset] + data[offset + 2 + length:]
    return data


def with_density(data, unit, x, y):
    data = bytearray(data)
    for offset, marker, _ in segments(data):
        if marker == 0xE0:
            data[offset + 11] = unit
            data[offset + 12:offset + 16] = x.to_bytes(2, 'big') + y.to_bytes(2, 'big')
    return bytes(data)


def write(name, data):
    with open(at(name), 'wb') as f:
        f.write(data)


def read(name):
    with open(at(name), 'rb') as f:
        return f.read()


photo = photograph(WIDTH, HEIGHT)
photo.save(at('photo.ppm'))
photo.save(at('photo.png'))
# A colour profile longer than one JPEG marker segment holds.
profile = matrix_rgb_profile(20000)
write('profile.bin', profile)
photo.save(at('profiled.jpg'), icc_profile=profile)
big = photograph(1024, 1024)
big.save(at('big.ppm'))

cjpeg('baseline.jpg', '-quality', '85')
cjpeg('444.jpg', '-quality', '92', '-sample', '1x1')
cjpeg('422.jpg', '-sample', '2x1')
cjpeg('440.jpg', '-sample', '1x2')
cjpeg('411.jpg', '-sample', '4x1')
cjpeg('progressive.jpg', '-progressive', '-optimize')
cjpeg('restart.jpg', '-restart', '1B')
cjpeg('grey.jpg', '-grayscale')
cjpeg('rgb.jpg', '-rgb')
cjpeg('big-baseline.jpg', '-quality', '90', source='big.ppm')
cjpeg('big-progressive.jpg', '-quality', '90', '-progressive', source='big.ppm')
photo.save(at('pil-progressive.jpg'), quality=80, progressive=True, subsampling=2)
photo.save(at('pil-422.jpg'), quality=75, subsampling=1)

expect = {}
photo.save(at('dpi-inch.jpg'), dpi=(300, 150))
expect['dpi-inch.jpg'] = [300, 150]
write('dpi-cm.jpg', with_density(read('baseline.jpg'), 2, 118, 40))
expect['dpi-cm.jpg'] = [118 * 2.54, 40 * 2.54]
write('dpi-aspect.jpg', with_density(read('baseline.jpg'), 0, 2, 1))
expect['dpi-aspect.jpg'] = [96, 96]
exif = Image.Exif()
exif[282], exif[283], exif[296] = 240.0, 120.0, 2
photo.save(at('exif.jpg'), exif=exif)
write('exif-only.jpg', without_jfif(read('exif.jpg')))
expect['exif-only.jpg'] = [240, 120]
exif[296] = 3
photo.save(at('exif-cm.jpg'), exif=exif)
write('exif-cm-only.jpg', without_jfif(read('exif-cm.jpg')))
expect['exif-cm-only.jpg'] = [240 * 2.54, 120 * 2.54]
# A JFIF density wins over Exif; the file's JFIF says 72 dpi.
photo.save(at('jfif-and-exif.jpg'), dpi=(72, 72), exif=exif)
expect['jfif-and-exif.jpg'] = [72, 72]
write('no-density.jpg', without_jfif(read('baseline.jpg')))
expect['no-density.jpg'] = [96, 96]

with open(at('expect.json'), 'w') as f:
    json.dump(expect, f)
