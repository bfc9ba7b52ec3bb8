#!/usr/bin/env python3
"""Draws the textures of the mode-8 walk (walk.s) as paletted PNG files in the
demo's palette, with the standard library only, into this directory:
walk_brick.png (64x64 wall), walk_floor.png (64x64 tiles), walk_ceil.png
(32x32 beams), walk_grate.png (64x64 grating with see-through holes, for the
masked middle of a window wall), walk_sky.png (256x64 night sky, wider than
tall) and walk_ball.png (a 32x32 ball standing in the world). The PNG files
are committed; run this again after changing a picture.
"""
import math
import os

from make_art import palette, shade, sphere, write_png

HERE = os.path.dirname(os.path.abspath(__file__))


def brick():
    px = []
    for y in range(64):
        for x in range(64):
            row = y // 16
            off = 16 if row % 2 else 0
            mortar = y % 16 == 0 or (x + off) % 32 == 0
            px.append(shade(0, 5) if mortar else shade(2, 7 + ((x * 7 + y * 13) % 5)))
    return px


def floor():
    return [shade(9, 6 + 5 * ((x // 16 + y // 16) % 2) + (1 if (x % 16 == 0 or y % 16 == 0) else 0))
            for y in range(64) for x in range(64)]


def ceiling():
    return [shade(0, 4 if y % 8 == 0 else 7) for y in range(32) for x in range(32)]


def grate():
    return [shade(6, 9) if (x % 16 < 3 or y % 16 < 3) else 0 for y in range(64) for x in range(64)]


def sky():
    px = []
    for y in range(64):
        for x in range(256):
            twinkle = (x * 37 + y * 91) % 211 == 0
            px.append(shade(10, 14) if twinkle else shade(8, 2 + 8 * (63 - y) / 64))
    return px


def main():
    pal = palette()
    write_png(os.path.join(HERE, "walk_brick.png"), 64, 64, brick(), pal)
    write_png(os.path.join(HERE, "walk_floor.png"), 64, 64, floor(), pal)
    write_png(os.path.join(HERE, "walk_ceil.png"), 32, 32, ceiling(), pal)
    write_png(os.path.join(HERE, "walk_grate.png"), 64, 64, grate(), pal)
    write_png(os.path.join(HERE, "walk_sky.png"), 256, 64, sky(), pal)
    write_png(os.path.join(HERE, "walk_ball.png"), 32, 32, sphere(32, 5), pal)


if __name__ == "__main__":
    main()
