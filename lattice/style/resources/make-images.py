#!/usr/bin/env python3
"""Draws the stock sheet's images into Lattice.bundle/images.

Run it from this folder after changing a drawing; the PNGs are committed.
Each image is a shape given as "inside(x, y)" at 4x4 supersampling, so edges
come out smooth without any drawing library.
"""
import struct
import zlib
from pathlib import Path


def png(path, width, height, inside, colour):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) for i in range(4) for j in range(4))
            row += bytes(colour) + bytes([round(255 * hits / 16)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                           chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def arrow(x, y):
    # A downward arrow: a shaft over a triangular head.
    shaft = 8.5 <= x <= 14.5 and 4 <= y <= 38
    head = 38 <= y <= 56 and abs(x - 11.5) <= (56 - y) * 0.6
    return shaft or head


def near_segment(x, y, ax, ay, bx, by, reach):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= reach * reach


def chevron(pointing_left):
    # Two strokes meeting at the point of a 16 x 32 image.
    def inside(x, y):
        u = 16 - x if pointing_left else x
        return near_segment(u, y, 4, 6, 12, 16, 1.8) or near_segment(u, y, 12, 16, 4, 26, 1.8)
    return inside


def broken_picture(x, y):
    # A picture frame split by a jagged crack: what an image that failed to
    # load shows in a post.
    frame = (3 <= x <= 29 and 5 <= y <= 27) and not (5 <= x <= 27 and 7 <= y <= 25)
    hill = 8 <= x <= 24 and 14 + abs(x - 14) * 0.8 <= y <= 23
    crack = (near_segment(x, y, 18, 3, 14, 12, 1.6) or near_segment(x, y, 14, 12, 19, 19, 1.6) or
             near_segment(x, y, 19, 19, 15, 29, 1.6))
    return (frame or hill) and not crack


def close_cross(x, y):
    # The launcher's delete mark: a white cross for the round black button.
    return near_segment(x, y, 2.5, 2.5, 7.5, 7.5, 1.1) or near_segment(x, y, 7.5, 2.5, 2.5, 7.5, 1.1)


# The text-input alert's pieces: a dark panel, its buttons and the inner
# frame over a scrolling message. Each is small and stretched about its
# caps, so the alert's default 284 x 358 holds.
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


def alert_images(folder):
    folder.mkdir(parents=True, exist_ok=True)
    png(folder / "TextAlertViewBackground.png", 31, 61, rounded_rect(31, 61, 10, 1), (24, 40, 82))
    png(folder / "TextAlertViewButtonBackground.png", 29, 40, rounded_rect(29, 40, 7, 1), (92, 116, 170))
    png(folder / "TextAlertViewButtonBackground_Highlighted.png", 29, 40, rounded_rect(29, 40, 7, 1), (40, 70, 150))
    png(folder / "TextAlertViewCancelButtonBackground.png", 29, 40, rounded_rect(29, 40, 7, 1), (62, 72, 100))
    png(folder / "TextAlertViewMessageListViewShadow.png", 13, 15, rounded_frame(13, 15, 6, 1.5), (60, 60, 60))


folder = Path("Lattice.bundle/images")
folder.mkdir(parents=True, exist_ok=True)
png(folder / "blueArrow.png", 23, 60, arrow, (63, 112, 196))
png(folder / "whiteArrow.png", 23, 60, arrow, (255, 255, 255))
png(folder / "overflowLeft.png", 16, 32, chevron(True), (90, 90, 90))
png(folder / "overflowRight.png", 16, 32, chevron(False), (90, 90, 90))
png(folder / "brokenImage.png", 32, 32, broken_picture, (128, 128, 128))
png(folder / "closeButton.png", 10, 10, close_cross, (255, 255, 255))

alert_images(Path("../../views/resources"))
