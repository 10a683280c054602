"""Makes the fixtures of the picture-file probe tests in a folder: PIL writes the pictures, exiftool
writes their Exif tags, and the expectations are read back from the files by PIL and exiftool alone.

Usage: probe_fixtures.py FOLDER
Writes FOLDER/<name> for every fixture and FOLDER/expect.json with two tables:
  probes: name -> {size (bytes), format (type code), bits, images ([[w, h], ...])}
  tags: name -> {tag number (text) -> value read back by exiftool -n, or null when it has none}
"""
import json
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image

folder = sys.argv[1]
probes = {}
tags = {}
W, H = 64, 48

JPEG, JPEG_PROGRESSIVE, JPEG_EXIF, JPEG_PROGRESSIVE_EXIF, JPEG_ADOBE, JPEG_PROGRESSIVE_ADOBE = 10, 11, 21, 22, 23, 24
TIFF, TGA, BMP, PNG, NONE = 3, 4, 6, 75, 0
TAGS = {270: 'ImageDescription', 274: 'Orientation', 282: 'XResolution', 283: 'YResolution',
        37510: 'UserComment'}


def path(name):
    return os.path.join(folder, name)


def picture(mode='RGB', size=(W, H)):
    im = Image.new('RGB', size)
    im.putdata([((x * 7 + y * 13) % 256, (x * 31) % 256, (y * 17 + x) % 256)
                for y in range(size[1]) for x in range(size[0])])
    return im.convert(mode)


def probe(name, fmt, bits, images=None):
    """The probe a reader must give; sizes by PIL (every frame it can seek to)."""
    if images is None:
        im = Image.open(path(name))
        images = []
        for i in range(getattr(im, 'n_frames', 1)):
            im.seek(i)
            images.append(list(im.size))
    probes[name] = {'size': os.path.getsize(path(name)), 'format': fmt, 'bits': bits, 'images': images}


def exif_tags(name, *assignments, order=None):
    """Writes the tags with exiftool, then records what exiftool reads back from the file."""
    args = ['exiftool', '-q', '-overwrite_original']
    if order:
        args.append('-ExifByteOrder=' + order)
    if assignments:
        subprocess.run(args + list(assignments) + [path(name)], check=True)
    read = json.loads(subprocess.run(['exiftool', '-j', '-n'] + ['-EXIF:' + t for t in TAGS.values()] + [path(name)],
                                     check=True, capture_output=True).stdout)[0]
    tags[name] = {str(number): read.get(tag) for number, tag in TAGS.items()}


def ico_sizes(name):
    """The entries of an ICO directory, in file order, from the format's layout."""
    data = open(path(name), 'rb').read()
    count = struct.unpack_from('<H', data, 4)[0]
    return [[data[6 + 16 * i] or 256, data[7 + 16 * i] or 256] for i in range(count)]


# JPEG: the plain, Exif and Adobe kinds, baseline and progressive; grey.
picture().save(path('baseline.jpg'), quality=90)
probe('baseline.jpg', JPEG, 24)
picture().save(path('progressive.jpg'), quality=90, progressive=True)
probe('progressive.jpg', JPEG_PROGRESSIVE, 24)
picture('L').save(path('grey.jpg'))
probe('grey.jpg', JPEG, 8)
exif = Image.Exif()
exif[305] = 'a test'
picture().save(path('exif.jpg'), exif=exif.tobytes())
probe('exif.jpg', JPEG_EXIF, 24)
picture().save(path('exif-progressive.jpg'), exif=exif.tobytes(), progressive=True)
probe('exif-progressive.jpg', JPEG_PROGRESSIVE_EXIF, 24)
picture('CMYK').save(path('cmyk.jpg'))
probe('cmyk.jpg', JPEG_ADOBE, 24)
picture('CMYK').save(path('cmyk-progressive.jpg'), progressive=True)
probe('cmyk-progressive.jpg', JPEG_PROGRESSIVE_ADOBE, 24)

# PNG: colour, grey, palette (colour).
picture().save(path('colour.png'))
probe('colour.png', PNG, 24)
picture('L').save(path('grey.png'))
probe('grey.png', PNG, 8)
picture('P').save(path('palette.png'))
probe('palette.png', PNG, 24)

# TIFF: the three pages of the import's example, and a grey page.
pages = [picture(size=s) for s in [(640, 480), (1600, 1200), (1200, 1600)]]
pages[0].save(path('pages.tif'), save_all=True, append_images=pages[1:], compression='tiff_lzw')
probe('pages.tif', TIFF, 24)
picture('L').save(path('grey.tif'))
probe('grey.tif', TIFF, 8)

# GIF frames, ICO entries, and the formats of one picture.
frames = [picture('P'), picture('P').rotate(180)]
frames.append(picture('P').transpose(Image.FLIP_LEFT_RIGHT))
frames[0].save(path('frames.gif'), save_all=True, append_images=frames[1:], duration=100)
probe('frames.gif', NONE, 24)
picture('RGBA', (48, 48)).save(path('icons.ico'), sizes=[(16, 16), (32, 32), (48, 48)])
probe('icons.ico', NONE, 24, ico_sizes('icons.ico'))
picture().save(path('colour.bmp'))
probe('colour.bmp', BMP, 24)
picture().save(path('colour.tga'))
probe('colour.tga', TGA, 24)
picture().save(path('colour.webp'), lossless=True)
probe('colour.webp', NONE, 24)

# Exif tags written by exiftool: the import's UserComment and ImageDescription examples, a UNICODE
# comment in both byte orders, Orientation and resolution; in JPEG, PNG (eXIf) and TIFF files.
COMMENTS = {
    'comment-ascii.jpg': ('-UserComment=  A123, B456; C789', None),
    'comment-unicode-mm.jpg': ('-UserComment=Ü123; Zoë', 'Big-endian'),
    'comment-unicode-ii.jpg': ('-UserComment=Ü123; Zoë', 'Little-endian'),
    'description.jpg': ('-ImageDescription=Model=X; Auxiliary=F0042(Class 4),extra;', None),
    'description-bare.jpg': ('-ImageDescription=auxiliary=(x)', None),
}
for name, (assignment, order) in COMMENTS.items():
    picture().save(path(name))
    exif_tags(name, assignment, order=order)
picture().save(path('orientation.jpg'))
exif_tags('orientation.jpg', '-Orientation#=6', '-XResolution=300', '-YResolution=150', '-ResolutionUnit=inches')
picture().save(path('tags.png'))
exif_tags('tags.png', '-UserComment=P0042', '-ImageDescription=Auxiliary=P7', '-Orientation#=3')
picture().save(path('tags.tif'))
exif_tags('tags.tif', '-UserComment=T0042', '-ImageDescription=Auxiliary=T7', '-Orientation#=8',
          '-XResolution=240', '-YResolution=120')
picture().save(path('plain.jpg'))
exif_tags('plain.jpg')

# Tags of the wrong type, an Exif block written by hand: a text Orientation (ASCII "six") and a
# number as ImageDescription (SHORT 5). A reader must not give them.
entries = struct.pack('<HHI4s', 270, 3, 1, struct.pack('<HH', 5, 0)) + struct.pack('<HHI4s', 274, 2, 4, b'six\0')
wrong = b'Exif\0\0' + b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', 2) + entries + struct.pack('<I', 0)
picture().save(path('wrong-types.jpg'), exif=wrong)
tags['wrong-types.jpg'] = {'274': None, '270': None}

# A PNG eXIf chunk above 64 KiB, holding an ImageDescription: refused, though the file is read.
description = b'Auxiliary=BIG\0'
ifd = struct.pack('<H', 1) + struct.pack('<HHII', 270, 2, len(description), 26) + struct.pack('<I', 0)
block = b'II*\0' + struct.pack('<I', 8) + ifd + description
block += bytes(70 * 1024 - len(block))
png = open(path('colour.png'), 'rb').read()
chunk = struct.pack('>I', len(block)) + b'eXIf' + block + struct.pack('>I', zlib.crc32(b'eXIf' + block))
with open(path('big-exif.png'), 'wb') as f:
    f.write(png[:33] + chunk + png[33:])
probe('big-exif.png', PNG, 24)
tags['big-exif.png'] = {'270': None}

with open(path('expect.json'), 'w') as f:
    json.dump({'probes': probes, 'tags': tags}, f, indent=1, ensure_ascii=False)
