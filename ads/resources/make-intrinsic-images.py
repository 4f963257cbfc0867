#!/usr/bin/env python3
"""Draws the ad screens' three built-in button images and writes them, as
base-64 PNG text, into ../AKIntrinsicImageData.cpp.

The ads keep these images in the program rather than in a bundle, so that
a banner needs no resources of its own. Run it from this folder after
changing a drawing; the generated source is committed. Shapes are given as
"paint(x, y)" at 4x4 supersampling, so edges come out smooth without any
drawing library.
"""
import base64
import math
import struct
import zlib
from pathlib import Path


def png_bytes(width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def draw(width, height, paint):
    """paint(x, y) answers an (r, g, b, a) colour or None for clear."""
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            acc = [0, 0, 0, 0]
            for i in range(4):
                for j in range(4):
                    c = paint(x + (i + 0.5) / 4, y + (j + 0.5) / 4)
                    if c:
                        a = c[3] / 255
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            alpha = acc[3] / 16
            if acc[3] > 0:
                row += bytes(round(acc[k] / acc[3]) for k in range(3)) + bytes([round(255 * alpha)])
            else:
                row += b"\x00\x00\x00\x00"
        rows.append(bytes(row))
    return png_bytes(width, height, rows)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def close_button(x, y):
    # A dark disc with a white ring and a white cross.
    r = math.hypot(x - 25, y - 25)
    if r > 23:
        return None
    if r > 19.5:
        return (255, 255, 255, 255)
    for (ax, ay, bx, by) in ((17, 17, 33, 33), (33, 17, 17, 33)):
        if segment_distance(x, y, ax, ay, bx, by) < 3:
            return (255, 255, 255, 255)
    return (24, 24, 24, 230)


def triangle(points):
    (ax, ay), (bx, by), (cx, cy) = points

    def inside(x, y):
        def side(px, py, qx, qy):
            return (qx - px) * (y - py) - (qy - py) * (x - px)

        s1, s2, s3 = side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)

    return lambda x, y: (255, 255, 255, 255) if inside(x, y) else None


IMAGES = {
    "closeButton": (50, 50, close_button),
    "browserBackButton": (54, 54, triangle(((14, 27), (38, 12), (38, 42)))),
    "browserForwardButton": (54, 54, triangle(((40, 27), (16, 12), (16, 42)))),
}

HEADER = """// Made by ads/resources/make-intrinsic-images.py; do not edit by hand.
#include "ads/AKIntrinsicImages.h"

namespace zd {

"""


def main():
    out = [HEADER]
    for name, (w, h, paint) in IMAGES.items():
        text = base64.b64encode(draw(w, h, paint)).decode("ascii")
        lines = [text[i:i + 100] for i in range(0, len(text), 100)]
        body = "\n".join('    "%s"' % line for line in lines)
        out.append("const char* const AKIntrinsicImages::%sBase64 =\n%s;\n\n" % (name, body))
    out.append("} // namespace zd\n")
    Path(__file__).resolve().parent.parent.joinpath("AKIntrinsicImageData.cpp").write_text("".join(out))


if __name__ == "__main__":
    main()
