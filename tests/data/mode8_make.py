#!/usr/bin/env python3
"""Draws the textures of the mode-8 tests as paletted PNG files (standard
library only) into the directory of this script. The PNG files are committed;
run this again after changing a picture.

mode8_wall.png   32x32, column c has colour 32 + c (a wall shows which texel column it reads)
mode8_floor.png  32x32 checker of colours 64 and 72 in 8x8 squares
mode8_ceil.png   16x16 of colour 80
mode8_step.png   32x32 of colour 90
mode8_sky.png    64x32 (not square), column c has colour 100 + c / 2
mode8_obj.png    16x32 of colour 120, its outer columns 0 (transparent)

Palette: colour c is (c, 255 - c, (c * 7) % 256), so every index is distinct.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def palette():
    return [(0, 0, 0)] + [(c, 255 - c, (c * 7) % 256) for c in range(1, 256)]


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
    write_png("mode8_wall.png", 32, 32, [32 + c for r in range(32) for c in range(32)])
    write_png("mode8_floor.png", 32, 32, [64 + 8 * ((c // 8 + r // 8) % 2) for r in range(32) for c in range(32)])
    write_png("mode8_ceil.png", 16, 16, [80] * 256)
    write_png("mode8_step.png", 32, 32, [90] * 1024)
    write_png("mode8_sky.png", 64, 32, [100 + c // 2 for r in range(32) for c in range(64)])
    write_png("mode8_obj.png", 16, 32, [0 if c in (0, 15) else 120 for r in range(32) for c in range(16)])


if __name__ == "__main__":
    main()
