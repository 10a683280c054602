"""A bitmap device for the tests: connects to the program's socket and sends the steps given as JSON,
printing the one-byte replies as a JSON list (-1 when the connection ended instead of a reply).

Steps: {"number": n} sends "BNO1" with n; {"bmp": kind, "w": w, "h": h} sends "BMP1" with a memfd
holding a packed DIB that PIL wrote (its BMP file less the 14-byte file header), or built from PIL's
pixels where PIL writes no such BMP (4 bits, 16 and 32-bit bit fields, top-down); the picture's
pixels are saved as <out>/<step>.png for the test to compare. {"lie": kind, ...} sends a header that
claims more rows than the memfd holds; {"cut": ...} the same picture less its last byte;
{"raw": hex} a datagram of those bytes.
"""
import io
import json
import os
import socket
import struct
import sys

from PIL import Image

path, out, steps = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])


def picture(w, h, mode, seed):
    """A picture whose colours every kind represents exactly."""
    image = Image.new('RGB', (w, h))
    for y in range(h):
        for x in range(w):
            v = (x * 7 + y * 13 + seed) % 8
            image.putpixel((x, y), (255 * (v & 1), 255 * ((v >> 1) & 1), 255 * ((v >> 2) & 1)))
    if mode == '1':
        return image.convert('L').point(lambda p: 255 if p > 100 else 0).convert('1')
    if mode == 'P':
        return image.quantize(colors=8)
    return image


def pil_dib(image):
    data = io.BytesIO()
    image.save(data, 'BMP')
    return data.getvalue()[14:]


def header(w, h, bits, compression=0, used=0):
    return struct.pack('<IiiHHIIiiII', 40, w, h, 1, bits, compression, 0, 2835, 2835, used, 0)


def rows_of(w, h, bits, pixel_bytes):
    stride = (bits * w + 31) // 32 * 4
    return b''.join(pixel_bytes(y).ljust(stride, b'\0') for y in range(h))


def dib(kind, w, h, seed):
    """The packed DIB of `kind` and the RGB picture it shows."""
    if kind == '1':
        image = picture(w, h, '1', seed)
        return pil_dib(image), image.convert('RGB')
    if kind == '8':
        image = picture(w, h, 'P', seed)
        return pil_dib(image), image.convert('RGB')
    if kind == '24':
        image = picture(w, h, 'RGB', seed)
        return pil_dib(image), image
    if kind == '24-top-down':
        image = picture(w, h, 'RGB', seed)
        bottom_up = pil_dib(image)
        stride = (24 * w + 31) // 32 * 4
        rows = [bottom_up[40 + i * stride:40 + (i + 1) * stride] for i in range(h)]
        return header(w, -h, 24) + b''.join(reversed(rows)), image
    if kind == '4':
        image = picture(w, h, 'P', seed)
        palette = image.getpalette()[:16 * 3]
        palette += [0] * (48 - len(palette))
        table = b''.join(bytes((palette[i * 3 + 2], palette[i * 3 + 1], palette[i * 3], 0)) for i in range(16))

        def row(y):
            line = [image.getpixel((x, h - 1 - y)) for x in range(w)] + [0]
            return bytes(line[x] << 4 | line[x + 1] for x in range(0, w, 2))
        return header(w, h, 4) + table + rows_of(w, h, 4, row), image.convert('RGB')
    if kind == '16-bitfields':
        image = picture(w, h, 'RGB', seed)

        def row(y):
            px = [image.getpixel((x, h - 1 - y)) for x in range(w)]
            return b''.join(struct.pack('<H', (r >> 3) << 11 | (g >> 2) << 5 | b >> 3) for r, g, b in px)
        masks = struct.pack('<III', 0xF800, 0x07E0, 0x001F)
        return header(w, h, 16, 3) + masks + rows_of(w, h, 16, row), image
    if kind == '32-bitfields':
        image = picture(w, h, 'RGB', seed)

        def row(y):
            px = [image.getpixel((x, h - 1 - y)) for x in range(w)]
            return b''.join(struct.pack('<I', r << 24 | g << 16 | b << 8) for r, g, b in px)
        masks = struct.pack('<III', 0xFF000000, 0x00FF0000, 0x0000FF00)
        return header(w, h, 32, 3) + masks + rows_of(w, h, 32, row), image
    raise ValueError(kind)


peer = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
peer.connect(path)


def exchange(data, fds=()):
    try:
        if fds:
            socket.send_fds(peer, [data], list(fds))
        else:
            peer.send(data)
        reply = peer.recv(1)
    except OSError:
        return -1
    return reply[0] if reply else -1


def send_memfd(data):
    fd = os.memfd_create('dib')
    os.write(fd, data)
    reply = exchange(b'BMP1', [fd])
    os.close(fd)
    return reply


replies = []
for index, step in enumerate(steps):
    if 'number' in step:
        replies.append(exchange(b'BNO1' + struct.pack('<i', step['number'])))
    elif 'bmp' in step:
        data, image = dib(step['bmp'], step['w'], step['h'], index)
        image.save(os.path.join(out, '%d.png' % index))
        replies.append(send_memfd(data))
    elif 'lie' in step:
        data, _ = dib(step['lie'], step['w'], step['h'], index)
        w, h = struct.unpack('<ii', data[4:12])
        replies.append(send_memfd(data[:8] + struct.pack('<i', h * 2) + data[12:]))
    elif 'cut' in step:
        data, _ = dib(step['cut'], step['w'], step['h'], index)
        replies.append(send_memfd(data[:-1]))
    elif 'raw' in step:
        replies.append(exchange(bytes.fromhex(step['raw'])))
print(json.dumps(replies))
