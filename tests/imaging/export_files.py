"""The export file tests' independent side: PIL and ImageMagick make the source pictures and PCX
fixtures, and read back every PCX, TGA, BMP and PICT file we write.

Usage:
  export_files.py make FOLDER
      FOLDER/source.png (151 x 37, 300 dpi, runs longer than a PCX run and bytes of 0xC0 and above),
      FOLDER/source-rgba.png (the same with a varying alpha), and PCX fixtures with the RGB pixels
      their maker reads from them as FOLDER/<name>.rgb: pil-1.pcx, pil-l.pcx, pil-p.pcx, pil-rgb.pcx
      (PIL), im-rgb.pcx, im-p.pcx, im-mono.pcx (ImageMagick), planes-4.pcx (1 bit in 4 planes) and
      packed-4.pcx (4 bits in 1 plane), written here and read by ImageMagick.
  export_files.py ramp FOLDER WIDTH
      FOLDER/ramp.png: WIDTH x 5 pixels of colour ramps, 300 dpi.
  export_files.py check WRITTEN REFERENCE FORMAT BITS DPI
      Asserts that PIL (not for pict) and ImageMagick read WRITTEN with the size, depth, resolution
      (where the format keeps one) and pixels of REFERENCE: its RGB, or its luma at 8 bits, and for a
      masked TGA its alpha. Prints ok.
"""
import struct
import subprocess
import sys

from PIL import Image

W, H = 151, 37
CONVERT = '/usr/bin/convert-im6.q16'


def source_pixels():
    pixels = []
    for y in range(H):
        for x in range(W):
            if x < 100 and y % 3:
                pixels.append((200, 201, 202) if y % 2 else (255, 255, 255))
            else:
                pixels.append(((x * 7 + y * 13) % 256, (x * 31) % 256, (y * 17 + x) % 256))
    return pixels


def rgb_of(image):
    return image.convert('RGB').tobytes()


def im_rgb(path):
    return subprocess.run([CONVERT, path, '-depth', '8', 'rgb:-'], check=True, capture_output=True).stdout


def pcx_rle(line):
    out, i = bytearray(), 0
    while i < len(line):
        run = 1
        while i + run < len(line) and run < 63 and line[i + run] == line[i]:
            run += 1
        if run > 1 or line[i] >= 0xC0:
            out.append(0xC0 | run)
        out.append(line[i])
        i += run
    return bytes(out)


def pcx_header(w, h, bits, planes, bytes_per_line, palette16):
    head = struct.pack('<BBBBHHHHHH48sBBHH', 10, 5, 1, bits, 0, 0, w - 1, h - 1, 72, 72, palette16, 0, planes,
                       bytes_per_line, 1)
    return head + bytes(128 - len(head))


def make_sixteen(folder, indices, w, h):
    palette = [(i * 16, 255 - i * 16, (i * 80) % 256) for i in range(16)]
    palette16 = bytes(c for p in palette for c in p)
    bpl = (w + 7) // 8 + ((w + 7) // 8) % 2
    data = bytearray()
    for y in range(h):
        line = bytearray()
        for plane in range(4):
            bits = bytearray(bpl)
            for x in range(w):
                if indices[y * w + x] >> plane & 1:
                    bits[x // 8] |= 0x80 >> (x % 8)
            line += bits
        data += pcx_rle(line)
    open(folder + '/planes-4.pcx', 'wb').write(pcx_header(w, h, 1, 4, bpl, palette16) + data)
    bpl = (w + 1) // 2 + ((w + 1) // 2) % 2
    data = bytearray()
    for y in range(h):
        line = bytearray(bpl)
        for x in range(w):
            line[x // 2] |= indices[y * w + x] << (0 if x % 2 else 4)
        data += pcx_rle(line)
    open(folder + '/packed-4.pcx', 'wb').write(pcx_header(w, h, 4, 1, bpl, palette16) + data)


def make(folder):
    image = Image.new('RGB', (W, H))
    image.putdata(source_pixels())
    image.save(folder + '/source.png', dpi=(300, 300))
    rgba = image.copy()
    rgba.putalpha(Image.frombytes('L', (W, H), bytes((x * 3 + y * 5) % 256 for y in range(H) for x in range(W))))
    rgba.save(folder + '/source-rgba.png', dpi=(300, 300))

    made = {
        'pil-1.pcx': image.convert('1'),
        'pil-l.pcx': image.convert('L'),
        'pil-p.pcx': image.convert('P', palette=Image.ADAPTIVE, colors=200),
        'pil-rgb.pcx': image,
    }
    for name, im in made.items():
        im.save(folder + '/' + name)
        open(folder + '/' + name + '.rgb', 'wb').write(rgb_of(Image.open(folder + '/' + name)))
    for name, args in {'im-rgb.pcx': ['-type', 'TrueColor'], 'im-p.pcx': ['-colors', '50'],
                       'im-mono.pcx': ['-monochrome']}.items():
        subprocess.run([CONVERT, folder + '/source.png'] + args + ['pcx:' + folder + '/' + name], check=True)
        open(folder + '/' + name + '.rgb', 'wb').write(im_rgb(folder + '/' + name))
    make_sixteen(folder, [(x // 10 + y) % 16 for y in range(H) for x in range(W)], W, H)
    for name in ('planes-4.pcx', 'packed-4.pcx'):
        open(folder + '/' + name + '.rgb', 'wb').write(im_rgb(folder + '/' + name))


def pict_pixels(data):
    """The RGB pixels of a PICT file we write, decoded by the format's own rules: a line of the
    pixel map under 8 bytes is unpacked, over 250 bytes gives its packed length in two bytes."""
    at = 564
    assert data[at:at + 2] == b'\x00\x9a', data[at:at + 2].hex()
    row_bytes = struct.unpack('>H', data[at + 6:at + 8])[0] & 0x3FFF
    top, left, bottom, right = struct.unpack('>4h', data[at + 8:at + 16])
    pack_type, pixel_type, pixel_size, components = struct.unpack('>2x H 12x 3H', data[at + 16:at + 38])
    assert (pack_type, pixel_type, pixel_size, components) == (4, 16, 32, 3)
    width, height = right - left, bottom - top
    at += 2 + 4 + 2 + 8 + 36 + 18
    pixels = []
    for _ in range(height):
        if row_bytes < 8:
            pixels += [tuple(data[at + 4 * x + 1:at + 4 * x + 4]) for x in range(width)]
            at += row_bytes
            continue
        size = 2 if row_bytes > 250 else 1
        length = int.from_bytes(data[at:at + size], 'big')
        at += size
        packed, line, i = data[at:at + length], bytearray(), 0
        at += length
        while i < len(packed):
            n = packed[i]
            if n < 128:
                line += packed[i + 1:i + 2 + n]
                i += 2 + n
            else:
                line += bytes([packed[i + 1]]) * (257 - n)
                i += 2
        assert len(line) == 3 * width, (len(line), width)
        pixels += [(line[x], line[width + x], line[2 * width + x]) for x in range(width)]
    assert data[at + at % 2:] == b'\x00\xff', data[at:].hex()
    return (width, height), pixels


def check(written, reference, fmt, bits, dpi):
    ref = Image.open(reference).convert('RGBA')
    grey = bits == 8
    masked = fmt == 'tga' and not grey and Image.open(reference).mode == 'RGBA'
    rgb = [p[:3] for p in ref.getdata()]
    luma = [(77 * r + 150 * g + 29 * b + 128) >> 8 for r, g, b in rgb]
    expected = [(v, v, v) for v in luma] if grey else rgb
    alpha = [p[3] for p in ref.getdata()]

    # PIL 9 cannot read back its own PCX files 1 or 3 pixels wide.
    if fmt != 'pict' and not (fmt == 'pcx' and ref.size[0] in (1, 3)):
        im = Image.open(written)
        assert im.format == fmt.upper(), im.format
        assert im.size == ref.size, im.size
        if grey:
            assert im.mode in ('L', 'P'), im.mode
        else:
            assert im.mode == ('RGBA' if masked else 'RGB'), im.mode
        got = list(im.convert('RGBA').getdata())
        assert [p[:3] for p in got] == expected, 'PIL pixels'
        if masked:
            assert [p[3] for p in got] == alpha, 'PIL alpha'
        if fmt in ('pcx', 'bmp'):
            assert all(abs(d - dpi) < 0.5 for d in im.info['dpi']), im.info['dpi']

    if fmt == 'pict':
        size, pixels = pict_pixels(open(written, 'rb').read())
        assert size == ref.size and pixels == expected, 'PICT pixels by the format'
        if ref.size[0] <= 2 or 63 <= ref.size[0] <= 66:
            # ImageMagick 6 judges a line by 3 x its width (under 8 unpacked, over 200 a two-byte
            # length) rather than by the pixel map's 4 x width against 8 and 250.
            print('ok')
            return

    magick = {'pcx': 'PCX', 'tga': 'TGA', 'bmp': 'BMP3', 'pict': 'PICT'}[fmt]
    ident = subprocess.run(['/usr/bin/identify', '-format', '%m %w %h %z %[channels] %x %y %U', written],
                           check=True, capture_output=True, text=True).stdout.split()
    assert ident[0] in (magick, 'BMP'), ident
    assert (int(ident[1]), int(ident[2])) == ref.size, ident
    assert ident[3] == '8', ident
    if fmt == 'pict':
        # ImageMagick skips the version 2 header, which holds the resolution as 16.16 fixed point.
        data = open(written, 'rb').read()
        assert data[522:532] == bytes.fromhex('001102ff0c00fffe0000'), data[522:532].hex()
        assert struct.unpack('>II', data[532:540]) == (int(dpi * 65536),) * 2
    elif fmt in ('pcx', 'bmp'):
        per_cm = ident[7] == 'PixelsPerCentimeter'
        for value in ident[5:7]:
            assert abs(float(value) * (2.54 if per_cm else 1) - dpi) < 0.5, ident
    raw = subprocess.run([CONVERT, written, '-depth', '8', 'rgba:-'], check=True, capture_output=True).stdout
    quads = [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]
    assert [q[:3] for q in quads] == expected, 'ImageMagick pixels'
    if masked:
        assert [q[3] for q in quads] == alpha, 'ImageMagick alpha'
    print('ok')


def ramp(folder, width):
    image = Image.new('RGB', (width, 5))
    image.putdata([((x * 37 + y) % 256, (x * 11) % 256, (y * 50 + x) % 256) for y in range(5) for x in range(width)])
    image.save(folder + '/ramp.png', dpi=(300, 300))


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2])
    elif sys.argv[1] == 'ramp':
        ramp(sys.argv[2], int(sys.argv[3]))
    else:
        check(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), float(sys.argv[6]))
