"""Makes the colour-profile fixtures of the colour tests in a folder, with what a correct reader must
give for each, worked out by tools we did not write: PIL (its decoders and ImageCms), numpy, and
Little CMS's own tificc and jpgicc. The CMYK profile is Ghostscript's default one (libgs-common), the
RGB one icc-profiles-free's Adobe RGB (1998) compatible profile.

Usage: colour_fixtures.py FOLDER
Writes FOLDER/<name> for every fixture and FOLDER/expect.json:
  "converted": name -> {"width", "height", "references": {tool: RGB bytes as hex}, "profile": true when
      the picture keeps sRGB (converted through the embedded profile)}
  "unconverted": name -> {"rgb": PIL's RGB bytes as hex, "profile": the profile file's name}
  "badprofile": name -> {"rgb": PIL's RGB bytes as hex}: files whose embedded profile must be left out
  "keptprofile": name -> profile file name: files whose (unusual but sound) profile must be kept
"""
import io
import json
import os
import struct
import subprocess
import sys

import numpy
from PIL import Image, ImageCms

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from icc_profile import matrix_rgb_profile  # noqa: E402

W, H = 61, 37
folder = sys.argv[1]
CMYK_PROFILE = '/usr/share/color/icc/ghostscript/default_cmyk.icc'
ADOBE_PROFILE = '/usr/share/color/icc/compatibleWithAdobeRGB1998.icc'
GREY_PROFILE = '/usr/share/color/icc/ghostscript/default_gray.icc'
MAX_PROFILE = 4 << 20


def at(name):
    return os.path.join(folder, name)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(name, data):
    with open(at(name), 'wb') as f:
        f.write(data)


def rgb_hex(im):
    return im.convert('RGB').tobytes().hex()


def with_size(profile, size):
    """The profile padded (or cut) to size bytes, its header's size field saying so."""
    body = (profile + bytes(max(0, size - len(profile))))[:size]
    return struct.pack('>I', size) + body[4:]


def cmyk_image():
    rng = numpy.random.default_rng(7)
    samples = rng.integers(0, 256, (H, W, 4), dtype=numpy.uint8)
    samples[0, :, :] = 0  # paper white
    samples[1, :, :3] = 0  # black ink alone, all levels
    samples[1, :, 3] = numpy.linspace(0, 255, W).astype(numpy.uint8)
    samples[2, :, :] = 255  # every ink full
    return Image.fromarray(samples, 'CMYK')


def formula(cmyk):
    """(255 - C)(255 - K) / 255, rounded, from PIL's CMYK samples."""
    s = numpy.asarray(cmyk, dtype=numpy.int64)
    k = 255 - s[:, :, 3:4]
    rgb = numpy.floor((255 - s[:, :, :3]) * k / 255 + 0.5).astype(numpy.uint8)
    return rgb.tobytes().hex()


def tool(program, source, target, *flags):
    subprocess.run([program, *flags, at(source), at(target)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return rgb_hex(Image.open(at(target)))


expect = {'converted': {}, 'unconverted': {}, 'badprofile': {}, 'keptprofile': {}}
cmyk_profile = read(CMYK_PROFILE)
srgb = ImageCms.createProfile('sRGB')
bpc = ImageCms.FLAGS['BLACKPOINTCOMPENSATION']


def converted(name, references, profile):
    expect['converted'][name] = {'width': W, 'height': H, 'references': references, 'profile': profile}


def plain_tiff16(photometric, samples):
    """An uncompressed one-strip little-endian TIFF of 16-bit samples (H x W x n), from the layout alone."""
    n = samples.shape[2]
    ifd = [(256, 4, [W]), (257, 4, [H]), (258, 3, [16] * n), (259, 3, [1]), (262, 3, [photometric]), (273, 4, [0]),
           (277, 3, [n]), (278, 4, [H]), (279, 4, [samples.nbytes])]
    data_at = 8 + 2 + 12 * len(ifd) + 4
    values = struct.pack('<%dH' % n, *([16] * n))
    pixels_at = data_at + len(values)
    tiff = b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', len(ifd))
    for tag, kind, vals in ifd:
        if tag == 258:
            tiff += struct.pack('<HHII', tag, kind, n, data_at)
        elif tag == 273:
            tiff += struct.pack('<HHII', tag, kind, 1, pixels_at)
        else:
            tiff += struct.pack('<HHI', tag, kind, 1) + (struct.pack('<HH', vals[0], 0) if kind == 3
                                                         else struct.pack('<I', vals[0]))
    return tiff + bytes(4) + values + samples.astype('<u2').tobytes()


def pil_cms(im, source):
    return rgb_hex(ImageCms.profileToProfile(im, source, srgb, renderingIntent=0, outputMode='RGB', flags=bpc))


# CMYK through Ghostscript's profile: TIFF and JPEG (PIL writes JPEG's CMYK inverted, with Adobe's marker).
cmyk = cmyk_image()
cmyk.save(at('cmyk-profiled.tif'), icc_profile=cmyk_profile)
cmyk.save(at('cmyk-profiled.jpg'), quality=95, icc_profile=cmyk_profile)
cms_profile = ImageCms.ImageCmsProfile(io.BytesIO(cmyk_profile))
converted('cmyk-profiled.tif', {
    'tificc': tool('tificc', 'cmyk-profiled.tif', 'tificc.tif', '-t0', '-b'),
    'PIL ImageCms': pil_cms(cmyk, cms_profile)}, True)
decoded = Image.open(at('cmyk-profiled.jpg'))
decoded.load()
# jpgicc writes its result as a JPEG (at quality 100 here, lossy still); tificc converts the same
# CMYK samples PIL decoded.
decoded.save(at('cmyk-decoded.tif'), icc_profile=cmyk_profile)
converted('cmyk-profiled.jpg', {
    'jpgicc': tool('jpgicc', 'cmyk-profiled.jpg', 'jpgicc.jpg', '-t0', '-b', '-q100'),
    'tificc on the decoded samples': tool('tificc', 'cmyk-decoded.tif', 'tificc-jpeg.tif', '-t0', '-b'),
    'PIL ImageCms': pil_cms(decoded, cms_profile)}, True)

# CMYK without a profile: the formula on PIL's decoded samples.
cmyk.save(at('cmyk-plain.tif'))
cmyk.save(at('cmyk-plain.jpg'), quality=95)
converted('cmyk-plain.tif', {'numpy': formula(Image.open(at('cmyk-plain.tif')))}, False)
converted('cmyk-plain.jpg', {'numpy': formula(Image.open(at('cmyk-plain.jpg')))}, False)
# 16-bit CMYK TIFF samples are their high byte, rounded: written here as v * 257.
write('cmyk16-plain.tif', plain_tiff16(5, numpy.asarray(cmyk, dtype=numpy.uint16) * 257))
converted('cmyk16-plain.tif', {'numpy': formula(cmyk)}, False)

# CIELab (a* and b* signed in the file) through the Lab profile.
rng = numpy.random.default_rng(11)
lab_samples = rng.integers(0, 256, (H, W, 3), dtype=numpy.uint8)
lab = Image.fromarray(lab_samples, 'LAB')
lab.save(at('lab.tif'))
converted('lab.tif', {
    'tificc': tool('tificc', 'lab.tif', 'tificc-lab.tif', '-i*Lab', '-t0', '-b'),
    'PIL ImageCms': rgb_hex(ImageCms.profileToProfile(Image.open(at('lab.tif')), ImageCms.createProfile('LAB'), srgb,
                                                       renderingIntent=0, outputMode='RGB', flags=bpc))}, True)
# The same colours as 16-bit CIELab (L* scaled by 257, a* and b* signed in steps of 1/256), through
# tificc's own 16-bit Lab reading, and against the 8-bit page they round to.
lab16 = lab_samples.astype(numpy.int32)
lab16[..., 0] *= 257
lab16[..., 1:] = lab_samples[..., 1:].view(numpy.int8).astype(numpy.int32) * 256
write('lab16.tif', plain_tiff16(8, (lab16 & 0xFFFF).astype(numpy.uint16)))
converted('lab16.tif', {
    'tificc': tool('tificc', 'lab16.tif', 'tificc-lab16.tif', '-i*Lab', '-t0', '-b'),
    'the 8-bit page': expect['converted']['lab.tif']['references']['PIL ImageCms']}, True)

# Adobe RGB pictures: never converted, the profile kept.
photo = Image.fromarray(numpy.random.default_rng(3).integers(0, 256, (H, W, 3), dtype=numpy.uint8), 'RGB')
adobe = read(ADOBE_PROFILE)
for name, options in [('adobe.jpg', {'quality': 95}), ('adobe.png', {}), ('adobe.tif', {})]:
    photo.save(at(name), icc_profile=adobe, **options)
    expect['unconverted'][name] = {'rgb': rgb_hex(Image.open(at(name))), 'profile': ADOBE_PROFILE}
grey = photo.convert('L')
grey_profile = read(GREY_PROFILE)
for name in ['grey.png', 'grey.tif', 'grey.jpg']:
    grey.save(at(name), icc_profile=grey_profile)
    expect['unconverted'][name] = {'rgb': rgb_hex(Image.open(at(name))), 'profile': GREY_PROFILE}
# A profile longer than one JPEG marker segment holds: two APP2 segments.
long_profile = matrix_rgb_profile(20000)
write('long.icc', long_profile)
photo.save(at('long.jpg'), quality=95, icc_profile=long_profile)
expect['unconverted']['long.jpg'] = {'rgb': rgb_hex(Image.open(at('long.jpg'))), 'profile': at('long.icc')}
# The largest profile kept: exactly 4 MiB.
write('largest.icc', with_size(adobe, MAX_PROFILE))
photo.save(at('largest.tif'), icc_profile=read(at('largest.icc')))
expect['keptprofile']['largest.tif'] = at('largest.icc')

# Profiles that must be left out, in each format that carries them.
bad = {
    'truncated': adobe[:len(adobe) // 2],
    'truncated, size field cut too': with_size(adobe, len(adobe) // 2),
    'grey profile in colour pixels': grey_profile,
    'CMYK profile in colour pixels': cmyk_profile,
    'not a profile': struct.pack('>I', 600) + bytes(range(256)) * 2 + bytes(84),
    'above 4 MiB': with_size(adobe, MAX_PROFILE + 4),
}
for label, profile in bad.items():
    for ext, options in [('jpg', {'quality': 95}), ('png', {}), ('tif', {})]:
        name = 'bad %s.%s' % (label, ext)
        photo.save(at(name), icc_profile=profile, **options)
        # PIL refuses to inflate an iCCP chunk this large; PNG and TIFF are lossless anyway.
        expect['badprofile'][name] = {'rgb': rgb_hex(Image.open(at(name)) if ext == 'jpg' else photo)}
grey.save(at('bad colour profile in grey pixels.png'), icc_profile=adobe)
expect['badprofile']['bad colour profile in grey pixels.png'] = {'rgb': rgb_hex(grey)}


def app2_segments(jpeg):
    """The (start, end) of each ICC APP2 segment of a JPEG file."""
    found, i = [], 2
    while jpeg[i] == 0xFF and jpeg[i + 1] != 0xDA:
        length = struct.unpack('>H', jpeg[i + 2:i + 4])[0]
        if jpeg[i + 1] == 0xE2 and jpeg[i + 4:i + 16] == b'ICC_PROFILE\0':
            found.append((i, i + 2 + length))
        i += 2 + length
    return found


def numbered(segment, seq, count):
    return segment[:16] + bytes([seq, count]) + segment[18:]


# APP2 segments out of order are joined by their numbers; a gap, a repeat or a count that differs
# between segments leaves the profile out.
jpeg = read(at('long.jpg'))
(s1, e1), (s2, e2) = app2_segments(jpeg)
first, second = jpeg[s1:e1], jpeg[s2:e2]
head, tail = jpeg[:s1], jpeg[e2:]
assert e1 == s2
write('long swapped.jpg', head + second + first + tail)
expect['unconverted']['long swapped.jpg'] = {'rgb': expect['unconverted']['long.jpg']['rgb'], 'profile': at('long.icc')}
for label, middle in [('gap', first + numbered(second, 3, 3)), ('repeat', first + first + second),
                      ('counts differ', first + numbered(second, 2, 3)), ('second missing', first),
                      ('number 0', numbered(first, 0, 2) + second)]:
    name = 'bad APP2 %s.jpg' % label
    write(name, head + middle + tail)
    expect['badprofile'][name] = {'rgb': expect['unconverted']['long.jpg']['rgb']}

with open(at('expect.json'), 'w') as f:
    json.dump(expect, f)
