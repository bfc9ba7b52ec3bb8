#!/usr/bin/env python3
"""Draws bench/sprite32.png, the 32x32 graphic of bench/sprites.s: a shaded
disc with a notch (so turns show), about a fifth of it transparent, on a grey
ramp palette. Standard library only; the PNG is committed."""
import math
import os
import struct
import zlib


def main():
    n = 32
    px = []
    for y in range(n):
        for x in range(n):
            dx, dy = x - 15.5, y - 15.5
            d = math.hypot(dx, dy)
            notch = dx > 4 and abs(dy) < 3
            px.append(0 if d > 16 or notch else 1 + int(254 * (1 - d / 17)))
    pal = b"".join(bytes((i, i, i)) for i in range(256))
    raw = b"".join(b"\0" + bytes(px[y * n:(y + 1) * n]) for y in range(n))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sprite32.png")
    with open(out, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 3, 0, 0, 0))
                + chunk(b"PLTE", pal) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
