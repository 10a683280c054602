#!/usr/bin/env python3
"""Writes the photographs of the barcode reading tests: symbols made by the zint CLI and composited
by ImageMagick into a photograph-like picture (scaling_fixtures.py), turned, scaled and with low
contrast, saved as JPEG files as a camera writes them. The same bytes on every run.

Usage: barcode_fixtures.py <folder> [<name> ...]   (every photograph when no name is given)
"""
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from scaling_fixtures import photograph  # noqa: E402

# The photographs: 2400 x 1800 (4.3 MP) for the reading table, 4000 x 3000 (12 MP) for the passes.
READING_SIZE = (2400, 1800)
PASSES_SIZE = (4000, 3000)
JPEG_QUALITY = 90

# Each symbol: zint's symbology, data and X-dimension scale (1 is 2 pixels a module), then the
# ImageMagick operators applied to the symbol alone, and where its top-left corner goes.

READING = {
    'code128': [('CODE128', 'TS-4711', 2, [], (300, 400))],
    'qr-turned-90': [('QRCODE', '/%FClass 4A', 4, ['-rotate', '90'], (900, 700))],
    'code39-turned-7': [('CODE39', 'F0042', 2, ['-rotate', '7'], (1200, 300))],
    'ean13-scaled': [('EANX', '590123412345', 1, ['-resize', '160%'], (500, 1100))],
    'upca-turned-270': [('UPCA', '03600029145', 2, ['-rotate', '270'], (1700, 500))],
    'itf': [('C25INTER', '12345678', 2, [], (200, 200))],
    'codabar-scaled': [('CODABAR', 'A40156B', 2, ['-resize', '70%'], (1500, 1300))],
    # zxing-cpp 1.4 finds a Data Matrix symbol only where a centre line of the picture crosses it.
    'datamatrix-low-contrast': [('DATAMATRIX', '/%K00417', 6, ['+level', '38%,62%'], (1100, 820))],
    'code128-low-contrast': [('CODE128', 'Class 4A', 2, ['+level', '35%,65%'], (600, 800))],
    # Two symbols in one picture, different or the same.
    'two-qr-and-code128': [('QRCODE', 'FIRST-A', 4, [], (250, 200)), ('CODE128', 'SECOND-A', 2, [], (1300, 1200))],
    'two-code128-alike': [('CODE128', 'SAME-1', 2, [], (200, 300)), ('CODE128', 'SAME-1', 2, [], (1300, 1100))],
    'none': [],
}

PASSES = {
    'passes-large-code128': [('CODE128', 'GROUP-7B', 4, [], (1200, 900))],
    'passes-small-code128': [('CODE128', 'GROUP-7C', 1, [], (1200, 900))],
    'passes-small-qr': [('QRCODE', 'F0099', 1, [], (2000, 1500))],
}


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(folder, work, base, name, symbols):
    command = ['convert', base]
    for index, (kind, data, scale, operators, (x, y)) in enumerate(symbols):
        symbol = os.path.join(work, f'{name}-{index}.png')
        run(['zint', '-b', kind, '-d', data, f'--scale={scale}', '--notext', '--quietzones', '-o', symbol])
        command += ['(', symbol, '-background', 'white'] + operators + [')', '-geometry', f'+{x}+{y}',
                                                                         '-composite']
    run(command + ['-quality', str(JPEG_QUALITY), '-sampling-factor', '2x2', os.path.join(folder, name + '.jpg')])


def main(folder, names):
    with tempfile.TemporaryDirectory() as work:
        photo = os.path.join(work, 'photo.png')
        photograph(1600, 1200).save(photo)
        for size, table in ((READING_SIZE, READING), (PASSES_SIZE, PASSES)):
            wanted = [name for name in table if not names or name in names]
            if not wanted:
                continue
            base = os.path.join(work, f'photo-{size[0]}.ppm')  # uncompressed: read at once by each composite
            run(['convert', photo, '-resize', f'{size[0]}x{size[1]}!', base])
            for name in wanted:
                write(folder, work, base, name, table[name])
        unknown = set(names) - set(READING) - set(PASSES)
        if unknown:
            sys.exit(f'no such photograph: {sorted(unknown)}')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2:])
