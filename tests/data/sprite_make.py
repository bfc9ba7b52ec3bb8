#!/usr/bin/env python3
"""Draws the pictures of the sprite_* programs as paletted PNG files (standard
library only) into the directory of this script. The PNG files are committed;
run this again after changing a picture.

sprite_grid.png   16x16, pixel (column c, row r) has colour 16 r + c, so every
                  pixel names its own source position (colour 0 at 0,0 is a hole)
sprite_quad.png   16x16 in four 8x8 quarters: top-left 1, top-right 2,
                  bottom-left 3, bottom-right 4
sprite_dirN.png   (N = 10..13) 4x4, column 0 colour N, the rest colour 20: a
                  marker that tells the graph and shows mirroring
sprite_solid.png  8x8 of colour 1; sprite_solid2.png 8x8 of colour 2

Palette: 1 red, 2 green, 3 blue, 4 yellow (all at full 6-bit strength 60),
5..8 the same at half strength (30), so the colour halfway between colour k
(1..4) and black is exactly colour k + 4; everything else is white.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def palette():
    pal = [(255, 255, 255)] * 256
    pal[0] = (0, 0, 0)
    full = [(240, 0, 0), (0, 240, 0), (0, 0, 240), (240, 240, 0)]
    for k, (r, g, b) in enumerate(full):
        pal[1 + k] = (r, g, b)
        pal[5 + k] = (r // 2, g // 2, b // 2)
    return pal


def write_png(name, w, h, pixels):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(pixels[y * w:(y + 1) * w]) for y in range(h))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)))
        f.write(chunk(b"PLTE", b"".join(bytes(c) for c in palette())))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    write_png("sprite_grid.png", 16, 16, [16 * r + c for r in range(16) for c in range(16)])
    write_png("sprite_quad.png", 16, 16,
              [1 + (c >= 8) + 2 * (r >= 8) for r in range(16) for c in range(16)])
    for code in (10, 11, 12, 13):
        write_png("sprite_dir%d.png" % code, 4, 4, [code if c == 0 else 20 for r in range(4) for c in range(4)])
    write_png("sprite_solid.png", 8, 8, [1] * 64)
    write_png("sprite_solid2.png", 8, 8, [2] * 64)


if __name__ == "__main__":
    main()
