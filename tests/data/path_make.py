#!/usr/bin/env python3
"""Draws the obstacle map of the path_* programs as a paletted PNG file
(standard library only) into the directory of this script. The PNG file is
committed; run this again after changing the picture.

path_maze.png  5x6: a ring of corridors one cell wide around a 3x4 block of
               walls (colour 3); colour 0 is walkable. The top way from cell
               (0,2) to cell (4,2) is 8 steps, the bottom way 10.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

MAZE = [
    ".....",
    ".###.",
    ".###.",
    ".###.",
    ".###.",
    ".....",
]


def write_png(name, w, h, pixels):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    pal = [(0, 0, 0), (255, 255, 255), (255, 255, 255), (128, 128, 128)] + [(255, 255, 255)] * 252
    raw = b"".join(b"\0" + bytes(pixels[y * w:(y + 1) * w]) for y in range(h))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)))
        f.write(chunk(b"PLTE", b"".join(bytes(c) for c in pal)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    w, h = len(MAZE[0]), len(MAZE)
    write_png("path_maze.png", w, h, [0 if ch == "." else 3 for row in MAZE for ch in row])


if __name__ == "__main__":
    main()
