#!/usr/bin/env python3
"""Draws the social-network dialog's icon and close button into
SNDialog.bundle/images.

Run it from this folder after changing a drawing; the PNGs are committed.
Shapes are "inside(x, y)" tests painted by the stock sheet's painter,
lattice/style/resources/pngpaint.py.
"""
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "lattice" / "style" / "resources"))
from pngpaint import layered_png, near_segment, rounded_rect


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
layered_png(folder / "snicon.png", 16, 16, [(rounded_rect(16, 16, 2.5), (255, 255, 255)),
                                            (people, (59, 89, 152))])
layered_png(folder / "close.png", 20, 20, [(close_disc(20), (70, 90, 130)),
                                           (close_cross(20), (255, 255, 255))])
