#!/usr/bin/env python3
"""Draws the pictures of the sprite_planes program as paletted PNG files
(standard library only) into the directory of this script. The PNG files are
committed; run this again after changing a picture.

plane_front.png  300x180 foreground: colour 1 + (3x + 5y) % 200 with holes
                 of colour 0 (a checker of 20x20 squares, and every fifth
                 column inside the solid squares)
plane_back.png   97x61 background: colour 201 + (x + 2y) % 50, no holes
plane_guy.png    8x8 of colour 255: the camera process
Palette: a grey ramp, so every index is its own colour.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(name, w, h, pixels):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(pixels[y * w:(y + 1) * w]) for y in range(h))
    pal = b"".join(bytes((i, i, 255 - i)) for i in range(256))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)))
        f.write(chunk(b"PLTE", pal))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def front(x, y):
    if (x // 20 + y // 20) % 2 == 0 or x % 5 == 0:
        return 0
    return 1 + (3 * x + 5 * y) % 200


def main():
    write_png("plane_front.png", 300, 180, [front(x, y) for y in range(180) for x in range(300)])
    write_png("plane_back.png", 97, 61, [201 + (x + 2 * y) % 50 for y in range(61) for x in range(97)])
    write_png("plane_guy.png", 8, 8, [255] * 64)


if __name__ == "__main__":
    main()
