#!/usr/bin/env python3
"""Draws the emoticon images of Smilies.bundle (19x19 GIFs, transparent
background). Run by hand when a face changes; the GIFs are committed."""
import math
import os
import struct
import sys

SIZE = 19
C = (SIZE - 1) / 2
# Palette: transparent, outline, face, red, white, blue, dark, mad face.
PALETTE = [(255, 255, 255), (60, 40, 0), (255, 214, 48), (214, 40, 40),
           (255, 255, 255), (60, 130, 230), (30, 30, 30), (240, 120, 60)]
T, LINE, FACE, RED, WHITE, BLUE, DARK, MAD = range(8)


def face(fill=FACE):
    img = [[T] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            d = math.hypot(x - C, y - C)
            if d <= 8.6:
                img[y][x] = LINE if d > 7.6 else fill
    return img


def put(img, points, colour):
    for x, y in points:
        if 0 <= x < SIZE and 0 <= y < SIZE:
            img[y][x] = colour


def eyes(img, left=True, right=True):
    if left:
        put(img, [(6, 6), (6, 7), (7, 6), (7, 7)], LINE)
    if right:
        put(img, [(11, 6), (11, 7), (12, 6), (12, 7)], LINE)


def arc(img, cy, radius, upper, colour=LINE):
    """A mouth: the lower half of a circle (smile) or the upper (frown)."""
    for x in range(SIZE):
        for y in range(SIZE):
            d = math.hypot(x - C, y - cy)
            below = y >= cy if not upper else y <= cy
            if below and abs(d - radius) < 0.6 and abs(x - C) <= radius - 0.5:
                img[y][x] = colour


def disc(img, cx, cy, r, colour, lower_only=False):
    for x in range(SIZE):
        for y in range(SIZE):
            if math.hypot(x - cx, y - cy) <= r and (not lower_only or y >= cy):
                img[y][x] = colour


def smile():
    img = face(); eyes(img); arc(img, 9, 4.5, False); return img


def frown():
    img = face(); eyes(img); arc(img, 15, 4, True); return img


def wink():
    img = face(); eyes(img, left=False)
    put(img, [(5, 7), (6, 7), (7, 7), (8, 7)], LINE)
    arc(img, 9, 4.5, False); return img


def tongue():
    img = smile(); disc(img, 10, 14, 2, RED, lower_only=True); return img


def surprised():
    img = face(); eyes(img); disc(img, C, 12.5, 2.7, LINE); disc(img, C, 12.5, 1.5, DARK); return img


def cool():
    img = face()
    put(img, [(x, y) for x in range(4, 15) for y in (6, 7) if x != 9], DARK)
    put(img, [(x, 5) for x in range(3, 16)], DARK)
    arc(img, 9, 4.5, False); return img


def bigsmile():
    img = face(); eyes(img); disc(img, C, 10.5, 4.5, LINE, lower_only=True)
    disc(img, C, 10.5, 3.3, WHITE, lower_only=True); return img


def cry():
    img = frown(); put(img, [(5, 9), (5, 10), (4, 11), (5, 11), (6, 11), (5, 12)], BLUE); return img


def drool():
    img = bigsmile(); put(img, [(12, 15), (12, 16), (12, 17), (11, 17), (13, 17)], BLUE); return img


def mad():
    img = face(MAD); eyes(img)
    put(img, [(5, 4), (6, 5), (7, 5), (13, 4), (12, 5), (11, 5)], LINE)
    arc(img, 15, 4, True); return img


def lzw_literal_stream(pixels, min_code_size):
    """LZW data that sends every pixel as a literal, with a clear code often
    enough that the code width never grows: valid GIF, no compression."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    width = min_code_size + 1
    limit = (1 << width) - 2 - end  # literals before the table would widen
    codes, since_clear = [clear], 0
    for p in pixels:
        if since_clear == limit:
            codes.append(clear)
            since_clear = 0
        codes.append(p)
        since_clear += 1
    codes.append(end)
    out, acc, bits = bytearray(), 0, 0
    for code in codes:
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    return bytes(out)


def gif(img):
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0xF2, 0, 0)  # global table of 8
    for r, g, b in PALETTE:
        data += bytes((r, g, b))
    data += bytes((0x21, 0xF9, 4, 0x01, 0, 0, T, 0))  # transparent index
    data += b"," + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
    stream = lzw_literal_stream([p for row in img for p in row], 3)
    data.append(3)
    for i in range(0, len(stream), 255):
        chunk = stream[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data += b"\x00;"
    return bytes(data)


FACES = {"smile": smile, "frown": frown, "wink": wink, "tongue": tongue, "surprised": surprised,
         "cool": cool, "bigsmile": bigsmile, "cry": cry, "drool": drool, "mad": mad}

if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "Smilies.bundle")
    for name, draw in FACES.items():
        with open(os.path.join(folder, name + ".gif"), "wb") as f:
            f.write(gif(draw()))
