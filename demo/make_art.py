#!/usr/bin/env python3
"""Draws the demo's pictures as paletted PNG files, with the standard library only.

Writes into the directory given (default: the one of this script): palette.png,
back.png (the 320x200 background), ball.png, star.png, ring.png, planet.png,
rocket_*.png (a rocket in five directions), font.png (a grid of
characters 32..95 for deraz-kit fnt), arrow.png (the mouse pointer)
and mouse.txt (the pointer's path for headless
plays). The PNG files are committed; run this again after changing a picture.
"""
import math
import os
import struct
import sys
import zlib

# Palette: colour 0 black (transparent in graphics), then 15 ramps of 16
# shades from dark to light, 16 colours each.
RAMPS = [
    (255, 255, 255),  # 1..15 greys (ramp 0 starts at 1)
    (80, 140, 255),   # 16 blue
    (255, 120, 40),   # 32 orange
    (90, 230, 90),    # 48 green
    (200, 90, 255),   # 64 purple
    (255, 230, 70),   # 80 yellow
    (60, 230, 230),   # 96 cyan
    (255, 70, 110),   # 112 pink
    (40, 30, 110),    # 128 night sky
    (120, 60, 40),    # 144 earth
    (255, 255, 255),  # 160 white
]


def palette():
    pal = [(0, 0, 0)]
    for r, (cr, cg, cb) in enumerate(RAMPS):
        for i in range(16):
            if r == 0 and i == 0:
                continue
            t = (i + 1) / 16
            if t <= 0.75:
                k = t / 0.75
                c = (cr * k, cg * k, cb * k)
            else:  # the lightest shades go towards white
                k = (t - 0.75) / 0.25
                c = (cr + (255 - cr) * k * 0.6, cg + (255 - cg) * k * 0.6, cb + (255 - cb) * k * 0.6)
            pal.append(tuple(int(min(255, v)) for v in c))
    while len(pal) < 256:
        pal.append((0, 0, 0))
    return pal


def shade(ramp, level):
    """Colour of shade level 0..15 of a ramp (ramp 0: greys 1..15)."""
    level = max(0, min(15, int(level)))
    if ramp == 0:
        return max(1, level)
    return ramp * 16 + level


def write_png(path, w, h, pixels, pal):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(pixels[y * w:(y + 1) * w]) for y in range(h))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)))
        f.write(chunk(b"PLTE", b"".join(bytes(c) for c in pal)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def sphere(size, ramp):
    px = [0] * (size * size)
    r = size / 2 - 0.5
    for y in range(size):
        for x in range(size):
            dx, dy = (x - r) / r, (y - r) / r
            d = dx * dx + dy * dy
            if d <= 1:
                z = math.sqrt(1 - d)
                light = max(0.0, -0.45 * dx - 0.55 * dy + 0.7 * z)
                px[y * size + x] = shade(ramp, 2 + 13.5 * light)
    return px


def star(size, ramp):
    px = [0] * (size * size)
    c = size / 2 - 0.5
    for y in range(size):
        for x in range(size):
            dx, dy = x - c, y - c
            a = math.atan2(dy, dx)
            d = math.hypot(dx, dy)
            edge = (size / 2 - 1) * (0.45 + 0.55 * abs(math.cos(2.5 * a)) ** 3)
            if d <= edge:
                px[y * size + x] = shade(ramp, 15 - 11 * d / max(edge, 1))
    return px


def ring(size, ramp):
    px = [0] * (size * size)
    c = size / 2 - 0.5
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c)
            band = abs(d - size * 0.36)
            if band < size * 0.11:
                px[y * size + x] = shade(ramp, 14 - 80 * band / size - 4 * (y / size))
    return px


def rocket(heading):
    """A 20x20 rocket pointing at heading degrees (0 east, counter-clockwise)."""
    n = 20
    px = [0] * (n * n)
    a = math.radians(heading)
    for y in range(n):
        for x in range(n):
            # screen to the rocket's own axes: u along the nose, v across
            dx, dy = x - 9.5, 9.5 - y
            u = dx * math.cos(a) + dy * math.sin(a)
            v = -dx * math.sin(a) + dy * math.cos(a)
            if (u / 8.5) ** 2 + (v / 3.4) ** 2 <= 1:
                px[y * n + x] = shade(2, 11)
                if u <= 5.5:
                    px[y * n + x] = shade(0, 13 - 2 * abs(v))
                if abs(u - 1) < 1.3 and abs(v) < 1.3:
                    px[y * n + x] = shade(6, 12)
            elif -8 <= u <= -4 and abs(v) <= 2 + (-4 - u) * 0.9 and abs(v) >= 2:
                px[y * n + x] = shade(7, 9)
            elif -10 <= u < -7.5 and abs(v) < 1.6:
                px[y * n + x] = shade(5, 15 - (u + 10) * 2)
    return px


# A 5x7 alphabet for the demo's font: digits, capitals and a few signs.
GLYPHS = {
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11111 00010 00100 00010 00001 10001 01110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100",
    "A": "01110 10001 10001 11111 10001 10001 10001", "B": "11110 10001 10001 11110 10001 10001 11110",
    "C": "01110 10001 10000 10000 10000 10001 01110", "D": "11100 10010 10001 10001 10001 10010 11100",
    "E": "11111 10000 10000 11110 10000 10000 11111", "F": "11111 10000 10000 11110 10000 10000 10000",
    "G": "01110 10001 10000 10111 10001 10001 01111", "H": "10001 10001 10001 11111 10001 10001 10001",
    "I": "01110 00100 00100 00100 00100 00100 01110", "J": "00111 00010 00010 00010 00010 10010 01100",
    "K": "10001 10010 10100 11000 10100 10010 10001", "L": "10000 10000 10000 10000 10000 10000 11111",
    "M": "10001 11011 10101 10101 10001 10001 10001", "N": "10001 10001 11001 10101 10011 10001 10001",
    "O": "01110 10001 10001 10001 10001 10001 01110", "P": "11110 10001 10001 11110 10000 10000 10000",
    "Q": "01110 10001 10001 10001 10101 10010 01101", "R": "11110 10001 10001 11110 10100 10010 10001",
    "S": "01111 10000 10000 01110 00001 00001 11110", "T": "11111 00100 00100 00100 00100 00100 00100",
    "U": "10001 10001 10001 10001 10001 10001 01110", "V": "10001 10001 10001 10001 10001 01010 00100",
    "W": "10001 10001 10001 10101 10101 10101 01010", "X": "10001 10001 01010 00100 01010 10001 10001",
    "Y": "10001 10001 10001 01010 00100 00100 00100", "Z": "11111 00001 00010 00100 01000 10000 11111",
    ":": "00000 01100 01100 00000 01100 01100 00000", "-": "00000 00000 00000 11111 00000 00000 00000",
    ".": "00000 00000 00000 00000 00000 01100 01100", "!": "00100 00100 00100 00100 00100 00000 00100",
}


def font_grid():
    """Characters 32..95 in cells of 12x16, 16 a row: each glyph drawn twice
    as large, shaded from yellow at the top to orange below, with a dark
    shadow down and to the right that also parts the letters."""
    cw, ch, cols, first = 12, 16, 16, 32
    w, h = cw * cols, ch * 4
    px = [0] * (w * h)
    for code in range(first, first + 64):
        rows = GLYPHS.get(chr(code))
        if not rows:
            continue
        ox, oy = (code - first) % cols * cw, (code - first) // cols * ch
        bits = rows.split()
        ink = set()
        for r, line in enumerate(bits):
            for c, b in enumerate(line):
                if b == "1":
                    for i in range(2):
                        for j in range(2):
                            ink.add((2 * c + i, 2 * r + j))
        for (x, y) in ink:  # shadow first, ink over it
            for sx, sy in ((1, 1), (2, 2)):
                if (x + sx, y + sy) not in ink:
                    px[(oy + y + sy) * w + ox + x + sx] = shade(8, 1)
        for (x, y) in ink:
            px[(oy + y) * w + ox + x] = shade(5, 15 - y // 2) if y < 7 else shade(2, 14 - (y - 7) // 2)
    return w, h, px


def arrow():
    w, h = 12, 18
    px = [0] * (w * h)
    for y in range(h):
        for x in range(w):
            inside = x <= y * 0.62 and y <= 14 - x * 0.2 or (3 <= x <= 5 and 10 <= y <= 17 and x <= 3 + (y - 10) * 0.3 + 2)
            if inside:
                px[y * w + x] = 15
    # a dark outline so the pointer shows over any colour
    out = px[:]
    for y in range(h):
        for x in range(w):
            if px[y * w + x] == 0 and any(
                    0 <= x + i < w and 0 <= y + j < h and px[(y + j) * w + x + i] == 15
                    for i, j in ((1, 0), (-1, 0), (0, 1), (0, -1))):
                out[y * w + x] = 1
    return w, h, out


def background():
    w, h = 320, 200
    px = [0] * (w * h)
    # night sky: a smooth ramp ordered-dithered between shades
    bayer = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
    for y in range(h):
        level = 1 + 9 * y / h
        for x in range(w):
            frac = level - int(level)
            lv = int(level) + (1 if frac * 16 > bayer[y & 3][x & 3] else 0)
            px[y * w + x] = shade(8, lv)
    # a few fixed stars
    seed = 12345
    for _ in range(140):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = seed % w
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = seed % (h - 60)
        px[y * w + x] = shade(0, 8 + (seed >> 8) % 8)
    # rolling hills in front
    for x in range(w):
        top = int(h - 38 - 12 * math.sin(x / 37.0) - 6 * math.sin(x / 11.0 + 1.3))
        for y in range(max(top, 0), h):
            depth = (y - top) / 40
            px[y * w + x] = shade(9, max(3, 10 - 5 * depth) + ((x * 7 + y * 3) % 5 == 0))
    return w, h, px


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    pal = palette()
    pal_px = list(range(256))
    write_png(os.path.join(out, "palette.png"), 16, 16, pal_px, pal)
    w, h, px = background()
    write_png(os.path.join(out, "back.png"), w, h, px, pal)
    for name, size, maker, ramp in (("ball", 24, sphere, 1), ("star", 32, star, 5),
                                     ("ring", 32, ring, 6), ("planet", 48, sphere, 4)):
        write_png(os.path.join(out, name + ".png"), size, size, maker(size, ramp), pal)
    # The rocket's directions for its angle-to-graph table; the western
    # half is these mirrored.
    for name, heading in (("rocket_e", 0), ("rocket_ne", 45), ("rocket_n", 90), ("rocket_s", 270),
                          ("rocket_se", 315)):
        write_png(os.path.join(out, name + ".png"), 20, 20, rocket(heading), pal)
    w, h, px = font_grid()
    write_png(os.path.join(out, "font.png"), w, h, px, pal)
    w, h, px = arrow()
    write_png(os.path.join(out, "arrow.png"), w, h, px, pal)
    # The pointer draws a slow figure of eight over the scene.
    with open(os.path.join(out, "mouse.txt"), "w") as f:
        f.write("# the pointer's path in headless plays (made by make_art.py)\n")
        for frame in range(1, 401, 2):
            t = frame / 60.0
            f.write("%d mouse %d %d\n" % (frame, 160 + 110 * math.sin(t), 90 + 50 * math.sin(2 * t)))


if __name__ == "__main__":
    main()
