#!/usr/bin/env python3
"""Draws the pictures of the demo's window scene in the demo's palette (from
make_art.py), standard library only, into the directory given (default: the
one of this script). The PNG files are committed; run this again after
changing a picture.

hills.png   640x240 foreground of the scroll window: rolling hills with grass
            and rock, floating ledges, open sky (colour 0) between them
sky.png     200x120 background: the night sky with a moon and scattered stars
floor.png   256x256 mode-7 ground: a checkered field with a cross of paths
tile.png    32x32 outside the field: dark water, wrapped by masks
"""
import math
import os
import sys

import make_art


def hills():
    w, h = 640, 240
    px = [0] * (w * h)
    for x in range(w):
        top = 150 + 30 * math.sin(x * 2 * math.pi / 320) + 12 * math.sin(x * 2 * math.pi / 91)
        for y in range(int(top), h):
            depth = y - top
            if depth < 4:
                c = make_art.shade(3, 12 - depth)          # grass edge
            else:
                c = make_art.shade(9, 9 - min(6, depth / 12) + ((x * 7 + y * 3) % 5 == 0))
            px[y * w + x] = c
    # Floating ledges, with a little grass on top.
    for k in range(9):
        lx, ly, lw = 30 + k * 70, 40 + (k * 53) % 90, 36 + (k * 13) % 30
        for y in range(ly, ly + 10):
            for x in range(lx, lx + lw):
                if y - ly < 2:
                    px[y * w + x] = make_art.shade(3, 13)
                elif (x - lx) >= (y - ly) - 2 and (lx + lw - x) >= (y - ly) - 2:
                    px[y * w + x] = make_art.shade(9, 7)
    return w, h, px


def sky():
    w, h = 200, 120
    px = []
    for y in range(h):
        for x in range(w):
            c = make_art.shade(8, 3 + 6 * y / h)
            if (x * 73 + y * 151) % 211 == 0:
                c = make_art.shade(0, 15)
            if math.hypot(x - 150, y - 30) < 12:
                c = make_art.shade(5, 14)
            px.append(c)
    return w, h, px


def floor():
    n = 256
    px = []
    for y in range(n):
        for x in range(n):
            if abs(x - 128) < 6 or abs(y - 128) < 6:
                c = make_art.shade(5, 10)
            elif (x // 32 + y // 32) % 2:
                c = make_art.shade(3, 8)
            else:
                c = make_art.shade(3, 5)
            px.append(c)
    return n, n, px


def tile():
    n = 32
    return n, n, [make_art.shade(1, 4 + 3 * math.sin((x + 2 * y) * math.pi / 16)) for y in range(n) for x in range(n)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    pal = make_art.palette()
    for name, maker in (("hills", hills), ("sky", sky), ("floor", floor), ("tile", tile)):
        w, h, px = maker()
        make_art.write_png(os.path.join(out, name + ".png"), w, h, px, pal)


if __name__ == "__main__":
    main()
