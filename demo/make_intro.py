#!/usr/bin/env python3
"""Draws the frames of the demo's opening animation as paletted PNG files,
with the standard library only: intro/intro00.png .. intro35.png (160 x 100),
rings of light spreading from a growing sun, fading out over the last eight
frames (a palette change in each of them). deraz-kit fli turns them into
intro.fli. The PNG files are committed; run this again after changing them."""
import math
import os
import struct
import sys
import zlib

W, H, N, FADE = 160, 100, 36, 8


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


def palette(light):
    """Colour 0 black; 1..64 night blue to white (the rings); 65..96 the sun,
    deep orange to pale yellow. `light` scales everything (1 full, 0 black)."""
    pal = [0, 0, 0]
    for i in range(64):
        t = i / 63
        pal += [int(40 + 215 * t * t), int(30 + 225 * t), int(110 + 145 * math.sqrt(t))]
    for i in range(32):
        t = i / 31
        pal += [255, int(90 + 160 * t), int(20 + 180 * t * t)]
    pal += [0, 0, 0] * (256 - 97)
    return [int(c * light) for c in pal]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "intro")
    cx, cy = W / 2, H / 2
    for k in range(N):
        sun = 4 + k * 0.6
        px = []
        for y in range(H):
            for x in range(W):
                d = math.hypot((x - cx) * 0.8, y - cy)
                if d < sun:
                    px.append(65 + min(31, int(31 * (1 - d / sun) + 4)))
                    continue
                wave = (d - 2.5 * k) % 24
                fall = max(0.0, 1 - d / (20 + 4 * k))
                v = int(63 * fall * (1 - wave / 24))
                px.append(1 + v if v > 2 else 0)
        light = 1.0 if k < N - FADE else (N - 1 - k) / FADE
        png(os.path.join(out, "intro%02d.png" % k), W, H, px, palette(light))


if __name__ == "__main__":
    main()
