#!/usr/bin/python3
"""Draws the 64x64 six-armed snowflake texture and writes it as an RLE8 BMP."""

import argparse
import math

import numpy as np
from PIL import Image, ImageDraw

import bmp_writer

SIZE = 64
SS = 8  # supersampling factor; the box filter gives the grey edges


def draw():
    big = Image.new("L", (SIZE * SS, SIZE * SS), 0)
    d = ImageDraw.Draw(big)
    c = SIZE * SS / 2

    def point(r, deg):
        a = math.radians(deg)
        return (c + r * SS * math.cos(a), c - r * SS * math.sin(a))

    def stroke(p, q, width):
        w = width * SS
        d.line([p, q], fill=255, width=int(w))
        for x, y in (p, q):
            d.ellipse([x - w / 2, y - w / 2, x + w / 2, y + w / 2], fill=255)

    for k in range(6):
        a = 90 + 60 * k
        stroke(point(0, a), point(27.5, a), 3.2)
        # Two pairs of side branches, longer near the centre.
        for at, length, width in ((10.5, 9.0, 2.4), (18.5, 6.5, 2.0)):
            for side in (-1, 1):
                stroke(point(at, a), _branch_end(point(at, a), a + side * 55, length), width)
        tip = point(28.5, a)
        r = 2.1 * SS
        d.ellipse([tip[0] - r, tip[1] - r, tip[0] + r, tip[1] + r], fill=255)
    hexagon = [point(6.5, 30 + 60 * k) for k in range(6)]
    d.polygon(hexagon, fill=255)
    inner = [point(3.2, 30 + 60 * k) for k in range(6)]
    d.polygon(inner, fill=0)
    small = np.asarray(big, dtype=np.float64).reshape(SIZE, SS, SIZE, SS).mean(axis=(1, 3))
    return np.rint(small).astype(np.uint8)


def _branch_end(start, deg, length):
    a = math.radians(deg)
    return (start[0] + length * SS * math.cos(a), start[1] - length * SS * math.sin(a))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("output")
    ap.add_argument("--preview", help="also write the picture, enlarged, as PNG here")
    args = ap.parse_args()
    grey = draw()
    with open(args.output, "wb") as f:
        f.write(bmp_writer.write_grey_rle8([row.tolist() for row in grey]))
    if args.preview:
        Image.fromarray(grey).resize((SIZE * 6, SIZE * 6), Image.NEAREST).save(args.preview)


if __name__ == "__main__":
    main()
