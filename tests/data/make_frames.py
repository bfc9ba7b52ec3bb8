#!/usr/bin/env python3
"""Writes the animation test frames as paletted PNG files, with the standard
library only: anim0.png .. anim5.png (48 x 32), a bar sweeping over a
background whose palette changes at the fourth frame. The PNG files are
committed; run this again after changing them."""
import os
import struct
import sys
import zlib

W, H, N = 48, 32, 6


def png(path, w, h, pixels, palette):
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(pixels[y * w:(y + 1) * w]) for y in range(h))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)))
        f.write(chunk(b"PLTE", bytes(palette)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for k in range(N):
        pal = []
        for i in range(256):
            pal += [(i * 4) & 255, (i * 7) & 255, 255 - i] if k < 3 else [255 - i, (i * 3) & 255, i]
        px = [(x + y) % 4 + 1 for y in range(H) for x in range(W)]
        for y in range(H):
            for x in range(8 * k, 8 * k + 8):
                px[y * W + x] = 200 + k
        png(os.path.join(out, "anim%d.png" % k), W, H, px, pal)


if __name__ == "__main__":
    main()
