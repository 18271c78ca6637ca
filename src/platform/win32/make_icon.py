#!/usr/bin/env python3
"""Writes the program's icons: a nest of three rings round a ball on black.

saver.ico holds the picture at 16, 24, 32, 48 and 256 pixels (the largest as
PNG, as Windows expects), drawn from one description scaled to each size;
saver_32.ico holds the 32 x 32 image alone, for the X11 dialog.
Deterministic (no randomness, only the standard library), so running it
again gives the same bytes; the output is committed beside it.

Usage: make_icon.py [saver.ico [saver_32.ico]]
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
DESIGN = 32  # the picture is described in pixels of the 32 x 32 image
RINGS = [
    (14.5, 14.5, (230, 190, 60)),   # outer ring, gold
    (14.5, 6.0, (90, 160, 255)),    # tilted ring, blue
    (6.0, 13.0, (200, 80, 220)),    # upright ring, violet
]


def ring_cover(u, v, c, rx, ry, scale):
    # Distance from the ellipse outline, approximated by scaling, in output
    # pixels; the line widens with the image, its soft edge stays 1.2 pixels.
    dx, dy = (u - c) / rx, (v - c) / ry
    d = abs(math.hypot(dx, dy) - 1.0) * min(rx, ry) * scale
    core = 0.6 * (scale - 1.0)
    return max(0.0, 1.0 - max(0.0, d - core) / 1.2)


def pixel(x, y, size):
    scale = size / DESIGN
    # Sample at the pixel centre, in design coordinates.
    u, v = (x + 0.5) / scale, (y + 0.5) / scale
    c = 16.0
    r = g = b = 0.0
    for rx, ry, col in RINGS:
        k = ring_cover(u, v, c, rx, ry, scale)
        r, g, b = max(r, col[0] * k), max(g, col[1] * k), max(b, col[2] * k)
    # The ball at the centre, lit from the upper right.
    d = math.hypot(u - c, v - c)
    if d < 4.0:
        light = 0.55 + 0.45 * max(0.0, ((u - c) - (v - c)) / 5.7)
        k = min(1.0, (4.0 - d) * scale)
        r = max(r, 250 * light * k)
        g = max(g, 250 * light * k)
        b = max(b, 235 * light * k)
    return int(round(r)), int(round(g)), int(round(b))


def bmp_image(size):
    # 32-bit BGRA rows, bottom-up, then a 1-bit AND mask (all opaque) whose
    # rows are padded to 4 bytes.
    xor = bytearray()
    for y in reversed(range(size)):
        for x in range(size):
            r, g, b = pixel(x, y, size)
            xor += bytes((b, g, r, 255))
    mask = bytes(((size + 31) // 32) * 4 * size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + mask


def png_image(size):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            rows += bytes(pixel(x, y, size)) + b'\xff'
    ihdr = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(bytes(rows), 9))
            + chunk(b'IEND', b''))


def build(sizes):
    images = [png_image(s) if s >= 256 else bmp_image(s) for s in sizes]
    out = bytearray(struct.pack('<HHH', 0, 1, len(sizes)))
    offset = 6 + 16 * len(sizes)
    for s, image in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


if __name__ == '__main__':
    everything = sys.argv[1] if len(sys.argv) > 1 else 'saver.ico'
    single = sys.argv[2] if len(sys.argv) > 2 else 'saver_32.ico'
    with open(everything, 'wb') as f:
        f.write(build(SIZES))
    with open(single, 'wb') as f:
        f.write(build((32,)))
