#!/usr/bin/env python3
"""Writes a photograph-like test picture for the scaling tests, the same bytes on every run: a sky
gradient, out-of-focus shapes, a figure with crisp edges and hair-fine lines, seen through a lens
(no edge sharper than about a pixel) and with sensor grain, so that a scaler meets smooth areas, edges
and detail near the pixel size together.

Usage: scaling_fixtures.py <path.png> <width> <height>
"""
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter


def photograph(width, height):
    rng = np.random.default_rng(41)
    y, x = np.indices((height, width), dtype=np.float64)
    u, v = x / width, y / height
    # Sky: blue at the top to a warm haze at the horizon; grass below it.
    sky = np.stack([90 + 140 * v, 140 + 80 * v, 230 - 60 * v], axis=-1)
    grass = np.stack([60 + 40 * np.sin(9 * u), 120 + 30 * v, 40 + 20 * u], axis=-1)
    base = np.where((v < 0.55 + 0.05 * np.sin(6 * u))[..., None], sky, grass)
    image = Image.fromarray(np.clip(base, 0, 255).astype(np.uint8), 'RGB')

    # Soft shapes: out-of-focus background objects.
    soft = Image.new('RGB', (width, height))
    mask = Image.new('L', (width, height))
    draw, draw_mask = ImageDraw.Draw(soft), ImageDraw.Draw(mask)
    for _ in range(12):
        cx, cy = rng.uniform(0, width), rng.uniform(0, height * 0.7)
        r = rng.uniform(0.04, 0.15) * width
        colour = tuple(int(c) for c in rng.integers(40, 250, 3))
        draw.ellipse([cx - r, cy - r, cx + r, cy + r], fill=colour)
        draw_mask.ellipse([cx - r, cy - r, cx + r, cy + r], fill=int(rng.integers(120, 220)))
    blur = max(1, width // 80)
    image.paste(soft.filter(ImageFilter.GaussianBlur(blur)), (0, 0), mask.filter(ImageFilter.GaussianBlur(blur)))

    # A sharp figure: a face-like oval, a shirt and a collar, with hair-like lines.
    draw = ImageDraw.Draw(image)
    fx, fy, fw = width * 0.5, height * 0.45, width * 0.12
    draw.rectangle([fx - 1.6 * fw, fy + 1.1 * fw, fx + 1.6 * fw, height], fill=(30, 50, 110))
    draw.polygon([(fx - 0.6 * fw, fy + 1.1 * fw), (fx, fy + 1.8 * fw), (fx + 0.6 * fw, fy + 1.1 * fw)],
                 fill=(245, 245, 240))
    draw.ellipse([fx - fw, fy - 1.3 * fw, fx + fw, fy + 1.3 * fw], fill=(224, 172, 140))
    for _ in range(150):
        a = rng.uniform(np.pi * 1.05, np.pi * 1.95)
        x0, y0 = fx + fw * np.cos(a) * 0.9, fy + 1.2 * fw * np.sin(a)
        length = rng.uniform(0.2, 0.6) * fw
        x1, y1 = x0 + length * rng.uniform(-0.5, 0.5), y0 - length
        shade = int(rng.integers(40, 90))
        draw.line([(x0, y0), (x1, y1)], fill=(shade, shade // 2, shade // 3), width=1)
    for ex in (-0.4, 0.4):
        draw.ellipse([fx + ex * fw - 0.12 * fw, fy - 0.25 * fw, fx + ex * fw + 0.12 * fw, fy - 0.1 * fw],
                     fill=(50, 40, 30))

    # A lens and a sensor's anti-aliasing filter leave no edge sharper than about a pixel; then grain.
    pixels = np.asarray(image.filter(ImageFilter.GaussianBlur(1))).astype(np.float64)
    grain = rng.normal(0, 6, (height, width, 3))
    grain = np.asarray(Image.fromarray(np.clip(grain + 128, 0, 255).astype(np.uint8), 'RGB')
                       .filter(ImageFilter.GaussianBlur(0.7))).astype(np.float64) - 128
    return Image.fromarray(np.clip(pixels + grain, 0, 255).astype(np.uint8), 'RGB')


if __name__ == '__main__':
    photograph(int(sys.argv[2]), int(sys.argv[3])).save(sys.argv[1])
