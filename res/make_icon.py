#!/usr/bin/env python3
"""Writes corvane.ico: a framed picture (sky, sun, hill) at 16x16, 32x32 and 48x48, 32-bit
colour with alpha. Run from anywhere: python3 res/make_icon.py"""
import math
import os
import struct


def pixel(x, y, s):
    """Colour (r, g, b, a) of pixel (x, y) of an s x s icon, y counted from the top."""
    u, v = (x + 0.5) / s, (y + 0.5) / s  # 0..1
    edge = max(1.0, s / 16.0) / s
    if u < 0.06 or u > 0.94 or v < 0.12 or v > 0.88:
        return (0, 0, 0, 0)  # transparent margin: the picture is landscape
    if u < 0.06 + edge or u > 0.94 - edge or v < 0.12 + edge or v > 0.88 - edge:
        return (60, 45, 30, 255)  # dark frame
    if u < 0.06 + 2.5 * edge or u > 0.94 - 2.5 * edge or v < 0.12 + 2.5 * edge or v > 0.88 - 2.5 * edge:
        return (200, 160, 90, 255)  # gilt inner frame
    # sun
    if math.hypot(u - 0.70, v - 0.33) < 0.10:
        return (255, 210, 40, 255)
    # hill: a wide arc across the lower half
    if v > 0.62 + 0.25 * (u - 0.40) ** 2 * 2.0:
        shade = int(40 * (v - 0.6))
        return (40, 150 - shade, 50, 255)
    # sky, lighter towards the horizon
    t = (v - 0.12) / 0.76
    return (int(70 + 110 * t), int(130 + 90 * t), 235, 255)


def image(s):
    header = struct.pack('<IiiHHIIiiII', 40, s, 2 * s, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(s - 1, -1, -1):  # bottom-up
        row = b''
        for x in range(s):
            r, g, b, a = pixel(x, y, s)
            row += struct.pack('BBBB', b, g, r, a)
        rows.append(row)
    mask_row = ((s + 31) // 32) * 4
    mask = b''
    for y in range(s - 1, -1, -1):
        bits = 0
        row = bytearray(mask_row)
        for x in range(s):
            if pixel(x, y, s)[3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    return header + b''.join(rows) + mask


def main():
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b''.join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corvane.ico')
    with open(path, 'wb') as f:
        f.write(out)
    print('wrote', path, len(out), 'bytes')


if __name__ == '__main__':
    main()
