"""An ICC colour profile written from the format's layout alone, for fixtures that need a sound
profile of a chosen size."""
import struct


def matrix_rgb_profile(curve_points):
    """A v2 RGB display profile with sRGB's D50 primaries and a tone curve of curve_points points per
    channel, written from the ICC layout."""
    def s15(v):
        return struct.pack('>i', round(v * 65536))

    def xyz(x, y, z):
        return b'XYZ ' + bytes(4) + s15(x) + s15(y) + s15(z)

    def curve(gamma):
        return b'curv' + bytes(4) + struct.pack('>I', curve_points) + b''.join(
            struct.pack('>H', round(65535 * (i / (curve_points - 1)) ** gamma)) for i in range(curve_points))

    text = b'Long curve RGB\0'
    desc = b'desc' + bytes(4) + struct.pack('>I', len(text)) + text + bytes(4 + 4 + 2 + 1 + 67)
    tags = [(b'desc', desc), (b'wtpt', xyz(0.9642, 1.0, 0.8249)), (b'rXYZ', xyz(0.4361, 0.2225, 0.0139)),
            (b'gXYZ', xyz(0.3851, 0.7169, 0.0971)), (b'bXYZ', xyz(0.1431, 0.0606, 0.7141)),
            (b'cprt', b'text' + bytes(4) + b'No copyright\0'), (b'rTRC', curve(2.2)), (b'gTRC', curve(2.0)),
            (b'bTRC', curve(2.4))]
    offset = 128 + 4 + 12 * len(tags)
    entries, data = b'', b''
    for sig, body in tags:
        entries += sig + struct.pack('>II', offset + len(data), len(body))
        data += body + bytes(-len(body) % 4)
    size = offset + len(data)
    header = (struct.pack('>I', size) + bytes(4) + bytes([2, 0x10, 0, 0]) + b'mntrRGB XYZ ' + bytes(12) + b'acsp' +
              bytes(4 * 4 + 8) + struct.pack('>I', 0) + s15(0.9642) + s15(1.0) + s15(0.8249) + bytes(4 + 16 + 28))
    assert len(header) == 128
    return header + struct.pack('>I', len(tags)) + entries + data
