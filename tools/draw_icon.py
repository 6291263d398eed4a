#!/usr/bin/env python3
"""Draws the game's icon, dist/blastline.png (256 x 256): a lit bomb over the
run's green ground and open sky, in the colours the levels use. No art is
downloaded; the picture is made here, four samples a pixel for smooth edges.
The web page's icons (dist/icon-192.png, dist/icon-512.png) are the same picture
at their sizes.

    tools/draw_icon.py [OUT.png] [--size N]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 256
SKY_TOP, SKY_LOW = (92, 170, 235), (178, 222, 250)
GROUND, ROAD = (96, 178, 74), (214, 204, 170)
BOMB, SHINE = (34, 36, 44), (120, 128, 146)
FUSE, SPARK, SPARK_CORE = (150, 110, 70), (244, 140, 40), (255, 236, 150)


def inside_rounded_square(x, y, r=44):
    cx, cy = min(max(x, r), SIZE - r), min(max(y, r), SIZE - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def fuse_distance(x, y):
    """Distance from the fuse: a quarter arc from the bomb's cap up and right."""
    cx, cy, r = 176.0, 92.0, 34.0
    a = math.atan2(y - cy, x - cx)
    if -math.pi <= a <= -math.pi / 2 or a >= math.pi * 0.95:
        return abs(math.hypot(x - cx, y - cy) - r)
    return 1e9


def spark(x, y):
    """0 outside, 1 in the glow, 2 in the core of the star-shaped spark."""
    dx, dy = x - 176.0, y - 58.0
    d, a = math.hypot(dx, dy), math.atan2(dy, dx)
    reach = 26 + 12 * math.cos(8 * a)
    return 2 if d < 9 else 1 if d < reach else 0


def colour(x, y):
    if not inside_rounded_square(x, y):
        return None
    t = y / SIZE
    c = tuple(int(SKY_TOP[i] + (SKY_LOW[i] - SKY_TOP[i]) * t) for i in range(3))
    if y > 188:
        c = GROUND
        if abs(x - 128) < (y - 188) * 0.9 + 10:
            c = ROAD
    s = spark(x, y)
    if s:
        return SPARK_CORE if s == 2 else SPARK
    if fuse_distance(x, y) < 5:
        return FUSE
    bx, by, br = 118.0, 148.0, 72.0
    if 150 <= x <= 186 and 84 <= y <= 116 and abs((x - 168) * 0.6 + (y - 100) * 0.8) < 18:
        return (70, 74, 86)  # the cap the fuse comes out of
    d = math.hypot(x - bx, y - by)
    if d <= br:
        h = math.hypot(x - (bx - 26), y - (by - 28))
        k = max(0.0, 1 - h / 34) ** 2
        return tuple(int(BOMB[i] + (SHINE[i] - BOMB[i]) * k) for i in range(3))
    return c


def render(size):
    rows = []
    offsets = [(0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75)]
    k = SIZE / size  # the picture is drawn in 256 x 256 units at any size
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            acc, n = [0, 0, 0], 0
            for ox, oy in offsets:
                c = colour((x + ox) * k, (y + oy) * k)
                if c:
                    n += 1
                    for i in range(3):
                        acc[i] += c[i]
            if n:
                row += bytes([acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // 4])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) +
            chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    args = sys.argv[1:]
    size = SIZE
    if "--size" in args:
        i = args.index("--size")
        size = int(args[i + 1])
        del args[i:i + 2]
    out = args[0] if args else os.path.join(root, "dist", "blastline.png")
    with open(out, "wb") as f:
        f.write(png(render(size), size))
    print(out)


if __name__ == "__main__":
    main()
