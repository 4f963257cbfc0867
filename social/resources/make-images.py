#!/usr/bin/env python3
"""Draws the social-network dialog's icon and close button into
SNDialog.bundle/images.

Run it from this folder after changing a drawing; the PNGs are committed.
Shapes are "inside(x, y)" tests sampled 4x4 per pixel, as the stock sheet's
images are drawn (lattice/style/resources/make-images.py).
"""
import struct
import zlib
from pathlib import Path


def write_png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def layered_png(path, width, height, layers):
    # layers: (inside, colour) from the bottom up; each covers what is below.
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r = g = b = a = 0.0
            for inside, colour in layers:
                cover = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4)) / 16
                if cover == 0:
                    continue
                out = cover + a * (1 - cover)
                r = (colour[0] * cover + r * a * (1 - cover)) / out
                g = (colour[1] * cover + g * a * (1 - cover)) / out
                b = (colour[2] * cover + b * a * (1 - cover)) / out
                a = out
            row += bytes([round(r), round(g), round(b), round(255 * a)])
        rows.append(bytes(row))
    write_png(path, width, height, rows)


def near_segment(x, y, ax, ay, bx, by, reach):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= reach * reach


def rounded_square(side, radius):
    def inside(x, y):
        cx = min(max(x, radius), side - radius)
        cy = min(max(y, radius), side - radius)
        return 0 <= x <= side and 0 <= y <= side and (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def people(x, y):
    # Two heads and shoulders side by side: the network of people.
    def person(cx, top, scale):
        head = (x - cx) ** 2 + (y - (top + 3 * scale)) ** 2 <= (2.6 * scale) ** 2
        body = y >= top + 6.5 * scale and ((x - cx) / (4.5 * scale)) ** 2 + ((y - (top + 11 * scale)) / (4.5 * scale)) ** 2 <= 1
        return head or body
    return person(6.2, 2.5, 0.85) or person(10.2, 1.5, 1.0)


def close_disc(side):
    c = side / 2
    return lambda x, y: (x - c) ** 2 + (y - c) ** 2 <= (c - 0.5) ** 2


def close_cross(side):
    a, b = side * 0.32, side * 0.68
    return lambda x, y: near_segment(x, y, a, a, b, b, side * 0.07) or near_segment(x, y, a, b, b, a, side * 0.07)


folder = Path("SNDialog.bundle/images")
folder.mkdir(parents=True, exist_ok=True)
layered_png(folder / "snicon.png", 16, 16, [(rounded_square(16, 2.5), (255, 255, 255)),
                                            (people, (59, 89, 152))])
layered_png(folder / "close.png", 20, 20, [(close_disc(20), (70, 90, 130)),
                                           (close_cross(20), (255, 255, 255))])
