"""Green- and blue-screen pictures with known alpha, for the chroma-key tests.

Each fixture is a foreground of varied colours (a disk with hair-like strands of fractional alpha
around it) over a key colour with a little noise, composited as c = a·F + (1 − a)·K, and with green
or blue spill on the foreground near its edge. Writes <name>.png (RGB) and <name>-alpha.png (the
true alpha, 255 opaque) for each of "green" and "blue" into the folder given.
"""
import sys

import numpy as np
from PIL import Image

WIDTH, HEIGHT = 320, 240
KEYS = {'green': (40, 170, 60), 'blue': (30, 60, 190)}


def alpha_matte(rng):
    y, x = np.indices((HEIGHT, WIDTH), dtype=np.float64)
    cx, cy, radius = WIDTH / 2, HEIGHT / 2, 70.0
    distance = np.hypot(x - cx, y - cy)
    # A soft disk edge two pixels wide.
    alpha = np.clip((radius - distance) / 2 + 0.5, 0, 1)
    # Strands: thin radial lines beyond the disk whose coverage fades with distance.
    angle = np.arctan2(y - cy, x - cx)
    for theta in rng.uniform(-np.pi, np.pi, 60):
        offset = np.abs(np.sin(angle - theta)) * distance
        along = (distance > radius - 2) & (distance < radius + 35) & (np.cos(angle - theta) > 0)
        coverage = np.clip(0.9 - offset, 0, 1) * np.clip(1 - (distance - radius) / 35, 0, 1)
        alpha = np.where(along, np.maximum(alpha, coverage), alpha)
    return alpha


def foreground(rng):
    y, x = np.indices((HEIGHT, WIDTH), dtype=np.float64)
    # Skin, hair and cloth-like colours that keep clear of green and blue.
    red = 150 + 60 * np.sin(x / 23.0)
    green = 90 + 30 * np.cos(y / 17.0)
    blue = 70 + 25 * np.sin((x + y) / 31.0)
    return np.stack([red, green, blue], axis=-1) + rng.normal(0, 2, (HEIGHT, WIDTH, 3))


def make(folder, name, rng):
    key = np.array(KEYS[name], dtype=np.float64)
    alpha = alpha_matte(rng)
    fg = foreground(rng)
    # Spill: the key colour's light on the foreground near its edge.
    edge = np.clip(1 - np.abs(alpha - 0.5) * 2, 0, 1)[..., None]
    fg = fg + 0.25 * edge * (key - key.mean())
    background = key + rng.normal(0, 3, (HEIGHT, WIDTH, 3))
    picture = alpha[..., None] * fg + (1 - alpha[..., None]) * background
    Image.fromarray(np.clip(np.rint(picture), 0, 255).astype(np.uint8), 'RGB').save(f'{folder}/{name}.png')
    Image.fromarray(np.rint(alpha * 255).astype(np.uint8), 'L').save(f'{folder}/{name}-alpha.png')


def main():
    folder = sys.argv[1]
    rng = np.random.default_rng(108)
    for name in KEYS:
        make(folder, name, rng)


if __name__ == '__main__':
    main()
