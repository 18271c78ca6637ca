#!/usr/bin/env python3
"""Writes saver.ico: the program's 32 x 32 icon, a nest of three rings round a
ball on black.  Deterministic (no randomness, no libraries), so running it
again gives the same bytes; the output is committed beside it.

Usage: make_icon.py [output.ico]
"""
import math
import struct
import sys

SIZE = 32


def ring_cover(x, y, cx, cy, rx, ry, width):
    # Distance from the ellipse outline, in pixels, approximated by scaling.
    dx, dy = (x - cx) / rx, (y - cy) / ry
    d = abs(math.hypot(dx, dy) - 1.0) * min(rx, ry)
    return max(0.0, 1.0 - d / width)


def pixel(x, y):
    # Sample at the pixel centre.
    px, py = x + 0.5, y + 0.5
    c = 16.0
    r = g = b = 0.0
    rings = [
        (14.5, 14.5, (230, 190, 60)),   # outer ring, gold
        (14.5, 6.0, (90, 160, 255)),    # tilted ring, blue
        (6.0, 13.0, (200, 80, 220)),    # upright ring, violet
    ]
    for rx, ry, col in rings:
        k = ring_cover(px, py, c, c, rx, ry, 1.2)
        r, g, b = max(r, col[0] * k), max(g, col[1] * k), max(b, col[2] * k)
    # The ball at the centre, lit from the upper right.
    d = math.hypot(px - c, py - c)
    if d < 4.0:
        light = 0.55 + 0.45 * max(0.0, ((px - c) - (py - c)) / 5.7)
        k = min(1.0, 4.0 - d)
        r = max(r, 250 * light * k)
        g = max(g, 250 * light * k)
        b = max(b, 235 * light * k)
    return int(round(r)), int(round(g)), int(round(b))


def build():
    # 32-bit BGRA bitmap rows, bottom-up, then a 1-bit AND mask (all opaque).
    xor = bytearray()
    for y in reversed(range(SIZE)):
        for x in range(SIZE):
            r, g, b = pixel(x, y)
            xor += bytes((b, g, r, 255))
    mask = bytes(SIZE * SIZE // 8)  # rows of 32 bits are already 4-byte aligned
    header = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + mask
    icondir = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return icondir + entry + image


if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else 'saver.ico'
    with open(out, 'wb') as f:
        f.write(build())
