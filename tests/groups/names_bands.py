# Where a horizontal names item's rows must ink a page drawn at 300 dpi, worked out with PIL's
# FreeType over the same font files: each row's band (its line between the block's top and the
# next row), and the box its label and names ink in that band.
#
# Reads JSON on standard input: the page picture, the page's size in millimetres, the item's frame
# (centre, width and height relative to the page), the labels' and names' fonts (face, bold,
# points), the scale flag, the two gaps in percent and the rows (label and names). Writes the
# scale, then per row its band and ink box in pixels of the picture.
#
# The block: a label column as wide as the widest label, the first gap, then each row's names
# joined by ", "; rows one line apart plus the second gap; a line is the taller of the labels' and
# the names' ascent plus descent, and labels and names share the baseline of the taller ascent. At
# full size when the block fits the frame, else at the largest scale at which it does (the labels
# keep their size unless the scale flag is 1).
import json
import subprocess
import sys

from PIL import Image, ImageFont

REFERENCE_PIXELS = 2048  # measures at this size are scaled linearly: no pixel rounding
INK_PIXELS = 256  # glyphs drawn at this size give the ink: a 300 dpi line's pixel is several of theirs
POINTS_PER_INCH = 72
MILLIMETRES_PER_INCH = 25.4
BISECTIONS = 60


def font_file(face, bold):
    pattern = face + (':bold' if bold else '')
    return subprocess.run(['fc-match', '-f', '%{file}', pattern], check=True, capture_output=True,
                          text=True).stdout


class Font:
    def __init__(self, spec, pixels_per_point):
        self.em = spec['points'] * pixels_per_point
        self.font = ImageFont.truetype(font_file(spec['face'], spec['bold']), REFERENCE_PIXELS,
                                       layout_engine=ImageFont.Layout.RAQM)
        self.inked = ImageFont.truetype(font_file(spec['face'], spec['bold']), INK_PIXELS,
                                        layout_engine=ImageFont.Layout.RAQM)
        ascent, descent = self.font.getmetrics()
        self.ascent = ascent * self.em / REFERENCE_PIXELS
        self.line = (ascent + descent) * self.em / REFERENCE_PIXELS

    def width(self, text):
        return self.font.getlength(text) * self.em / REFERENCE_PIXELS if text else 0

    # The ink of the text drawn at `scale` from its baseline's left end (x, y); None without ink.
    def ink(self, text, scale, x, y):
        mask, (dx, dy) = self.inked.getmask2(text, mode='L', anchor='ls')
        box = mask.getbbox()
        if not box:
            return None
        f = scale * self.em / INK_PIXELS
        return [x + (dx + box[0]) * f, y + (dy + box[1]) * f, x + (dx + box[2]) * f, y + (dy + box[3]) * f]


def union(a, b):
    if a is None or b is None:
        return a or b
    return [min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3])]


def main():
    job = json.load(sys.stdin)
    width_px, height_px = Image.open(job['picture']).size
    page_w, page_h = job['page']
    px_x, px_y = width_px / page_w, height_px / page_h
    cx, cy, fw, fh = job['frame']
    left, top = (cx - fw / 2) * page_w * px_x, (cy - fh / 2) * page_h * px_y
    frame_w, frame_h = fw * page_w * px_x, fh * page_h * px_y
    pixels_per_point = px_y * MILLIMETRES_PER_INCH / POINTS_PER_INCH
    labels, names = Font(job['labels'], pixels_per_point), Font(job['names'], pixels_per_point)
    rows = job['rows']
    texts = [', '.join(row['names']) for row in rows]
    any_label = any(row['label'] for row in rows)
    label_column = max(labels.width(row['label']) for row in rows)
    names_width = max(names.width(text) for text in texts)

    def measures(scale):
        k = scale if job['scaleLabels'] else 1
        line = max(k * labels.line, scale * names.line)
        first, second = job['firstGap'] / 100 * line, job['secondGap'] / 100 * line
        block_w = (k * label_column + first if any_label else 0) + scale * names_width
        block_h = len(rows) * line + (len(rows) - 1) * second
        return k, line, first, second, block_w, block_h

    def fits(scale):
        block_w, block_h = measures(scale)[4:]
        return block_w <= frame_w and block_h <= frame_h

    scale = 1
    if not fits(1):
        low, high = 0, 1
        for _ in range(BISECTIONS):
            middle = (low + high) / 2
            low, high = (middle, high) if fits(middle) else (low, middle)
        scale = low
    k, line, first, second = measures(scale)[:4]
    names_left = left + (k * label_column + first if any_label else 0)
    result = {'scale': scale, 'frame': [left, top, left + frame_w, top + frame_h], 'rows': []}
    for i, row in enumerate(rows):
        band_top = top + i * (line + second)
        baseline = band_top + max(k * labels.ascent, scale * names.ascent)
        ink = union(labels.ink(row['label'], k, left, baseline),
                    names.ink(texts[i], scale, names_left, baseline))
        result['rows'].append({'band': [band_top, band_top + line], 'ink': ink})
    json.dump(result, sys.stdout)


main()
