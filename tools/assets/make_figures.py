#!/usr/bin/python3
"""Draws the eight 400x280 frames of Santa dancing between two reindeer and writes them as PNG."""

import argparse
import math
import os

import numpy as np
from PIL import Image, ImageDraw

import png_writer

WIDTH, HEIGHT = 400, 280
FRAMES = 8
SS = 4  # supersampling factor
KEY = (204, 255, 255)  # colour key: every pixel outside the figures
GROUND_Y = 270
OUTLINE_PX = 1.3

OUTLINE = (48, 24, 22)
SUIT = (210, 30, 40)
SUIT_SHADE = (170, 20, 32)
FUR = (250, 250, 246)
FUR_SHADE = (214, 222, 236)
BLACK = (32, 28, 30)
GOLD = (244, 198, 60)
SKIN = (252, 212, 184)
CHEEK = (242, 148, 148)
NOSE = (236, 128, 118)
DEER = (160, 100, 56)
DEER_DARK = (128, 78, 42)
DEER_LIGHT = (238, 214, 172)
MUZZLE = (214, 166, 118)
ANTLER = (222, 186, 128)
HOOF = (72, 48, 34)
EAR_INNER = (236, 168, 150)
BELL = (250, 210, 70)
COLLAR = (40, 140, 70)
RED_NOSE = (232, 32, 40)


# ---- geometry: every part is a polygon in frame pixels -------------------------------

def ellipse(cx, cy, rx, ry, n=56):
    return [(cx + rx * math.cos(2 * math.pi * k / n), cy + ry * math.sin(2 * math.pi * k / n))
            for k in range(n)]


def capsule(p, q, r, n=14):
    """A stroke from p to q of radius r with round ends."""
    a = math.atan2(q[1] - p[1], q[0] - p[0])
    pts = []
    for centre, start in ((q, a - math.pi / 2), (p, a + math.pi / 2)):
        for k in range(n + 1):
            t = start + math.pi * k / n
            pts.append((centre[0] + r * math.cos(t), centre[1] + r * math.sin(t)))
    return pts


def clip(poly, x0=-1e9, y0=-1e9, x1=1e9, y1=1e9):
    """Sutherland-Hodgman clipping of a polygon to an axis-aligned box."""
    def cut(pts, inside, cross):
        out = []
        for i, cur in enumerate(pts):
            prev = pts[i - 1]
            if inside(cur):
                if not inside(prev):
                    out.append(cross(prev, cur))
                out.append(cur)
            elif inside(prev):
                out.append(cross(prev, cur))
        return out

    def at_x(x):
        return lambda a, b: (x, a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0]))

    def at_y(y):
        return lambda a, b: (a[0] + (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]), y)

    for inside, cross in ((lambda p: p[0] >= x0, at_x(x0)), (lambda p: p[0] <= x1, at_x(x1)),
                          (lambda p: p[1] >= y0, at_y(y0)), (lambda p: p[1] <= y1, at_y(y1))):
        poly = cut(poly, inside, cross)
        if not poly:
            break
    return poly


def limb_end(p, angle, length):
    """Angle in degrees from straight down, positive toward +x."""
    a = math.radians(angle)
    return (p[0] + length * math.sin(a), p[1] + length * math.cos(a))


def mix(p, q, t):
    return (p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t)


class Xf:
    """Rotation by angle degrees about a local origin, then a move to a frame position."""

    def __init__(self, at, angle=0.0, pivot=(0.0, 0.0), parent=None):
        self.at, self.pivot, self.parent = at, pivot, parent
        self.c, self.s = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def point(self, p):
        x, y = p[0] - self.pivot[0], p[1] - self.pivot[1]
        q = (self.at[0] + x * self.c - y * self.s, self.at[1] + x * self.s + y * self.c)
        return self.parent.point(q) if self.parent else q

    def __call__(self, pts):
        return [self.point(p) for p in pts]


# ---- drawing --------------------------------------------------------------------------

class Canvas:
    def __init__(self):
        self.img = Image.new("RGBA", (WIDTH * SS, HEIGHT * SS), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def group(self, shapes, outline=True):
        """Draws shapes (polygon, colour) as one piece: outlines of all, then the fills."""
        if outline:
            w = OUTLINE_PX * SS
            for poly, _ in shapes:
                pts = [(x * SS, y * SS) for x, y in poly]
                self.d.polygon(pts, fill=OUTLINE + (255,))
                self.d.line(pts + pts[:1], fill=OUTLINE + (255,), width=int(round(2 * w)), joint="curve")
        for poly, colour in shapes:
            self.d.polygon([(x * SS, y * SS) for x, y in poly], fill=colour + (255,))

    def finish(self):
        """Downsamples; pixels mostly covered become figure, the rest exactly the key colour."""
        a = np.asarray(self.img).astype(np.uint32).reshape(HEIGHT, SS, WIDTH, SS, 4)
        alpha = a[..., 3].sum(axis=(1, 3))
        weighted = (a[..., :3] * a[..., 3:4]).sum(axis=(1, 3))
        # Colour of the covered part, rounded to nearest, without the background mixed in.
        rgb = ((2 * weighted + alpha[..., None]) // np.maximum(2 * alpha, 1)[..., None]).astype(np.uint8)
        figure = 2 * alpha >= 255 * SS * SS
        rgb[~figure] = KEY
        # A figure pixel must never read as the key colour.
        clash = figure & np.all(rgb == KEY, axis=-1)
        rgb[clash] = (204, 255, 254)
        return rgb, figure


# ---- Santa ----------------------------------------------------------------------------

def santa(cv, phase):
    phi = 2 * math.pi * phase
    hop = 5.0 * (1 - math.cos(2 * phi)) / 2
    lean = 5.0 * math.sin(phi)
    hip = (200 + 3.0 * math.sin(phi), GROUND_Y - 58 - hop)
    body = Xf(hip, lean)
    lift = (max(0.0, math.sin(phi)), max(0.0, -math.sin(phi)))

    # Legs and boots, behind the coat.
    for side, up in ((-1, lift[0]), (1, lift[1])):
        top = body.point((side * 13, -4))
        thigh = side * (6 + 42 * up)
        knee = limb_end(top, thigh, 24)
        ankle = limb_end(knee, thigh - side * 70 * up, 24)
        cv.group([(capsule(top, knee, 9), SUIT), (capsule(knee, ankle, 8.5), SUIT)])
        boot_dir = side * (78 - 30 * up)
        toe = limb_end(ankle, boot_dir, 10)
        shin = thigh - side * 70 * up
        cuff = limb_end(ankle, 180 + shin, 9)
        cv.group([(capsule(cuff, ankle, 8.5), BLACK), (capsule(ankle, toe, 7.5), BLACK)])
        across = (math.cos(math.radians(shin)) * 7, -math.sin(math.radians(shin)) * 7)
        cv.group([(capsule((cuff[0] - across[0], cuff[1] - across[1]),
                           (cuff[0] + across[0], cuff[1] + across[1]), 4), FUR)])

    # Coat with white trim, belt and buckle.
    coat = ellipse(0, -38, 35, 40)
    cv.group([(body(coat), SUIT_SHADE)])
    # Light from the upper left: the coat keeps a shaded crescent on its right.
    cv.group([(body(ellipse(-4, -40, 31, 37)), SUIT)], outline=False)
    cv.group([(body(clip(coat, y0=-7)), FUR)])
    cv.group([(body(clip(coat, x0=-5, x1=5, y1=-7)), FUR)])
    cv.group([(body(clip(coat, y0=-36, y1=-25)), BLACK)])
    cv.group([(body([(-8, -38), (8, -38), (8, -23), (-8, -23)]), GOLD)])
    cv.group([(body([(-4, -34), (4, -34), (4, -27), (-4, -27)]), BLACK)], outline=False)

    # Arms waving in turn; red sleeves, white cuffs, black mittens.
    for side, offset in ((-1, 0.0), (1, math.pi)):
        wave = 0.5 + 0.5 * math.cos(phi + offset)
        shoulder = body.point((side * 27, -62))
        upper = side * (95 + 45 * wave) - lean
        elbow = limb_end(shoulder, upper, 21)
        fore = upper + side * (35 + 25 * wave)
        wrist = limb_end(elbow, fore, 19)
        cv.group([(capsule(shoulder, elbow, 8), SUIT), (capsule(elbow, wrist, 7.5), SUIT)])
        cv.group([(capsule(mix(elbow, wrist, 0.78), mix(elbow, wrist, 0.98), 8.5), FUR)])
        hand = limb_end(wrist, fore, 5)
        cv.group([(ellipse(hand[0], hand[1], 6.5, 6.5), BLACK),
                  (ellipse(*limb_end(hand, fore + side * -70, 5.5), 3.2, 3.2), BLACK)])

    # Head: face, beard, hat; it bobs a little on its own.
    head = Xf((0, -80), 6.0 * math.sin(phi + 0.6), pivot=(0, -80), parent=body)
    cv.group([(head(ellipse(0, -100, 18, 19)), SKIN)])
    cv.group([(head(ellipse(-11, -97, 4.5, 3.5)), CHEEK), (head(ellipse(11, -97, 4.5, 3.5)), CHEEK)],
             outline=False)
    for side in (-1, 1):
        cv.group([(head(ellipse(side * 7, -104, 2.3, 3.2)), BLACK)], outline=False)
        cv.group([(head(ellipse(side * 8, -111, 5, 2.2)), FUR)])
    beard = [p for p in ellipse(0, -92, 23, 27, 72) if p[1] >= -97]
    wavy = []
    for x, y in beard:
        if y > -90:  # soft curls along the edge of the beard
            y += 1.6 * math.sin(x * 0.7)
        wavy.append((x, y))
    cv.group([(head(wavy), FUR)])
    cv.group([(head(ellipse(-7, -93, 8, 4.2)), FUR), (head(ellipse(7, -93, 8, 4.2)), FUR)])
    cv.group([(head(ellipse(0, -97, 4, 3.6)), NOSE)])
    mouth = head(ellipse(0, -86, 3.5, 2.2))
    cv.group([(mouth, (150, 40, 50))], outline=False)
    hat = [(-19, -111), (-16, -126), (-6, -137), (8, -141), (20, -137), (30, -128), (34, -118),
           (26, -117), (20, -125), (10, -128), (12, -113)]
    cv.group([(head(hat), SUIT)])
    cv.group([(head(ellipse(33, -117, 6.5, 6.5)), FUR)])
    cv.group([(head(capsule((-19, -113), (19, -113), 5.5)), FUR)])


# ---- reindeer -------------------------------------------------------------------------

def reindeer(cv, phase, cx, facing, nose):
    phi = 2 * math.pi * phase
    s = facing
    hop = 5.0 * (1 - math.cos(2 * phi)) / 2
    lean = s * 4.0 * math.sin(phi)
    hip = (cx, GROUND_Y - 56 - hop)
    body = Xf(hip, lean)
    lift = (max(0.0, math.sin(phi)), max(0.0, -math.sin(phi)))

    for side, up in ((-1, lift[0]), (1, lift[1])):
        top = body.point((side * 11, -6))
        thigh = side * (5 + 38 * up)
        knee = limb_end(top, thigh, 23)
        ankle = limb_end(knee, thigh - side * 65 * up, 23)
        cv.group([(capsule(top, knee, 8), DEER), (capsule(knee, ankle, 6), DEER)])
        hoof = limb_end(ankle, thigh - side * 65 * up, 3)
        cv.group([(ellipse(hoof[0] + side * 2, hoof[1] + 1, 8, 5.5), HOOF)])

    # Antlers first: they stand behind the head.
    head = Xf((s * 5, -82), 7.0 * math.sin(2 * phi + 1.0), pivot=(s * 5, -82), parent=body)
    for base, spread in (((s * 14, -106), s * 1.0), ((-s * 2, -108), -s * 1.0)):
        beam = [base, (base[0] + spread * 6, -124), (base[0] + spread * 4, -140),
                (base[0] + spread * 10, -154)]
        tines = [(beam[1], (beam[1][0] + spread * 13, -130)),
                 (beam[2], (beam[2][0] + spread * 12, -149)),
                 (beam[1], (beam[1][0] - spread * 6, -136))]
        parts = [(head(capsule(beam[k], beam[k + 1], 3.2 - 0.4 * k)), ANTLER) for k in range(3)]
        parts += [(head(capsule(a, b, 2.6)), ANTLER) for a, b in tines]
        cv.group(parts)

    cv.group([(body(ellipse(0, -36, 25, 35)), DEER_DARK)])
    cv.group([(body(ellipse(-3, -38, 22, 32)), DEER)], outline=False)
    cv.group([(body(ellipse(s * 4, -30, 15, 24)), DEER_LIGHT)], outline=False)
    cv.group([(body(capsule((0, -58), (s * 5, -82), 10)), DEER)])
    cv.group([(body(capsule((-10, -68), (10, -69), 4)), COLLAR)])
    cv.group([(body(ellipse(s * 2, -61, 5.2, 5.2)), BELL)])

    for side, offset in ((-1, 0.0), (1, math.pi)):
        wave = 0.5 + 0.5 * math.cos(phi + offset + (0.0 if s > 0 else math.pi))
        shoulder = body.point((side * 17, -54))
        upper = side * (80 + 50 * wave) - lean
        elbow = limb_end(shoulder, upper, 18)
        fore = upper + side * (30 + 30 * wave)
        wrist = limb_end(elbow, fore, 17)
        cv.group([(capsule(shoulder, elbow, 6.5), DEER), (capsule(elbow, wrist, 5.5), DEER)])
        hoof = limb_end(wrist, fore, 3)
        cv.group([(ellipse(hoof[0], hoof[1], 5.5, 5.5), HOOF)])

    for side in (-1, 1):
        ear = Xf(head.point((s * 5 + side * 13, -104)), side * 25 - (side * 60 if side == -s else side * 30))
        cv.group([(ear(ellipse(0, 0, 9, 4.2)), DEER)])
        cv.group([(ear(ellipse(0.5, 0, 6, 2.4)), EAR_INNER)], outline=False)
    cv.group([(head(ellipse(s * 6, -96, 15, 15)), DEER)])
    cv.group([(head(ellipse(s * 19, -91, 12, 8.5)), MUZZLE)])
    cv.group([(head(ellipse(s * 29, -93, 4.8, 4.4)), nose)])
    cv.group([(head(ellipse(s * 30, -94.5, 1.5, 1.2)), (255, 255, 250))], outline=False)
    cv.group([(head(ellipse(s * 9, -101, 4, 5)), (255, 255, 250))])
    cv.group([(head(ellipse(s * 10.5, -100, 2.4, 2.8)), BLACK)], outline=False)
    cv.group([(head(ellipse(s * 11.2, -101.5, 0.9, 0.9)), (255, 255, 250))], outline=False)


def frame(index):
    cv = Canvas()
    phase = index / FRAMES
    reindeer(cv, phase, 68, 1, (40, 30, 30))
    reindeer(cv, phase, 332, -1, RED_NOSE)
    santa(cv, phase)
    return cv.finish()


def to_palette(rgb):
    """Maps a frame to 256 palette entries; entry 0 is the key colour."""
    h, w, _ = rgb.shape
    figure = ~np.all(rgb == KEY, axis=-1)
    pixels = rgb[figure]
    strip = Image.fromarray(pixels.reshape(1, -1, 3))
    q = strip.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    used = q.getpalette()[:3 * 255]
    palette = [KEY] + [tuple(used[3 * i:3 * i + 3]) for i in range(len(used) // 3)]
    # A figure colour must never read as the key colour.
    palette = palette[:1] + [(204, 255, 254) if c == KEY else c for c in palette[1:]]
    palette += [(0, 0, 0)] * (256 - len(palette))
    indices = np.zeros((h, w), np.uint8)
    indices[figure] = np.asarray(q, dtype=np.uint8).reshape(-1) + 1
    return indices, palette


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("outdir")
    ap.add_argument("--preview", help="write a sheet of all frames over the background here")
    ap.add_argument("--background", help="background picture for the preview")
    args = ap.parse_args()
    frames = []
    for i in range(FRAMES):
        rgb, _ = frame(i)
        if i == 0:
            rgba = np.dstack([rgb, np.full(rgb.shape[:2], 255, np.uint8)])
            data = png_writer.write_rgba(rgba)
        else:
            indices, palette = to_palette(rgb)
            data = png_writer.write_palette(indices, palette)
            rgb = np.asarray(palette, np.uint8)[indices]
        with open(os.path.join(args.outdir, f"figure{i}.png"), "wb") as f:
            f.write(data)
        frames.append(rgb)
    if args.preview:
        sheet = Image.new("RGB", (WIDTH * 2, HEIGHT * 4))
        back = Image.open(args.background).convert("RGB").crop((200, 300, 600, 580)) if args.background \
            else Image.new("RGB", (WIDTH, HEIGHT), (235, 240, 250))
        for i, rgb in enumerate(frames):
            tile = back.copy()
            mask = Image.fromarray((~np.all(rgb == KEY, axis=-1)).astype(np.uint8) * 255)
            tile.paste(Image.fromarray(rgb), (0, 0), mask)
            sheet.paste(tile, ((i % 2) * WIDTH, (i // 2) * HEIGHT))
        sheet.save(args.preview)


if __name__ == "__main__":
    main()
