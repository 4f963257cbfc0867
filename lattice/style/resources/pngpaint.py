"""The painting the project's image scripts share: shapes given as
"inside(x, y)" tests, sampled 4x4 per pixel so edges come out smooth without
any drawing library, written as RGBA PNGs.

Only definitions: make-images.py here (the stock sheet and the screens'
images) and social/resources/make-images.py import it. Neither the build nor
the tests run them; after changing this module run both and commit what
they write (an unchanged drawing must come out byte for byte the same).
"""
import struct
import zlib
from pathlib import Path


def write_png(path, width, height, rows):
    # rows: one bytes object of RGBA pixels per line.
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def png(path, width, height, inside, colour):
    # One shape in one colour; the pixel's cover is its alpha.
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
            row += bytes(colour) + bytes([round(255 * hits / 16)])
        rows.append(bytes(row))
    write_png(path, width, height, rows)


def layered_png(path, width, height, layers):
    # Each layer is (inside, colour), painted in order over transparency:
    # each covers what is below it as far as its shape covers the pixel.
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            red = green = blue = alpha = 0.0
            for inside, colour in layers:
                cover = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4)) / 16
                if cover == 0:
                    continue
                out = cover + alpha * (1 - cover)
                red = (colour[0] * cover + red * alpha * (1 - cover)) / out
                green = (colour[1] * cover + green * alpha * (1 - cover)) / out
                blue = (colour[2] * cover + blue * alpha * (1 - cover)) / out
                alpha = out
            row += bytes([round(red), round(green), round(blue), round(255 * alpha)])
        rows.append(bytes(row))
    write_png(path, width, height, rows)


def near_segment(x, y, ax, ay, bx, by, reach):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= reach * reach


def ring(cx, cy, outer, inner):
    return lambda x, y: inner * inner <= (x - cx) ** 2 + (y - cy) ** 2 <= outer * outer


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rounded_rect(width, height, radius, inset=0.0):
    def inside(x, y):
        left, top, right, bottom = inset, inset, width - inset, height - inset
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return left <= x <= right and top <= y <= bottom and (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def rounded_frame(width, height, radius, thickness):
    outer, inner = rounded_rect(width, height, radius), rounded_rect(width, height, radius - thickness, thickness)
    return lambda x, y: outer(x, y) and not inner(x, y)
