#!/usr/bin/python3
"""Draws the 800x600 winter-night background and writes it as a baseline JPEG."""

import argparse
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import icc_profile
import jpeg_metadata as meta
import jpeg_writer

WIDTH, HEIGHT = 800, 600
HORIZON_Y = 370
SS = 3  # supersampling factor for shapes
FONT = "/usr/share/fonts/opentype/dancingscript/DancingScript-Bold.otf"
ROSE_RED = (222, 40, 96)


def horizon(x):
    return HORIZON_Y + 5.0 * np.sin(x / 130.0) + 3.0 * np.sin(x / 47.0 + 1.0)


def ramp(t, stops):
    """Piecewise-linear colour ramp over (position, (r, g, b)) stops."""
    pos = [p for p, _ in stops]
    return np.stack([np.interp(t, pos, [c[i] for _, c in stops]) for i in range(3)], -1)


def sky(img):
    y = np.arange(HEIGHT, dtype=np.float64)[:, None] * np.ones((1, WIDTH))
    t = np.clip(y / HORIZON_Y, 0.0, 1.0)
    img[:] = ramp(t, [(0.0, (6, 12, 44)), (0.35, (18, 38, 96)), (0.62, (52, 84, 150)),
                      (0.84, (140, 160, 200)), (1.0, (226, 230, 240))])


def stars(img, rng, keep_out):
    yy, xx = np.mgrid[0:HEIGHT, 0:WIDTH]
    glow = np.zeros((HEIGHT, WIDTH))
    placed = 0
    while placed < 240:
        x, y = rng.uniform(4, WIDTH - 4), rng.uniform(4, 300) ** 1.0
        y = 300 * (y / 300) ** 1.4  # denser high up, where the sky is dark
        if any(x0 <= x <= x1 and y0 <= y <= y1 for x0, y0, x1, y1 in keep_out):
            continue
        if x < 170 and y > 190:  # leave the tree top clear
            continue
        placed += 1
        size = rng.choice([0.45, 0.6, 0.8, 1.1], p=[0.45, 0.3, 0.17, 0.08])
        amp = rng.uniform(0.7, 1.0) * (1.0 - 0.7 * y / 300)
        x0, y0 = int(x) - 6, int(y) - 6
        sx, sy = slice(max(y0, 0), y0 + 13), slice(max(x0, 0), x0 + 13)
        d2 = (xx[sx, sy] - x) ** 2 + (yy[sx, sy] - y) ** 2
        glow[sx, sy] += amp * np.exp(-d2 / (2 * size * size))
        if size > 1.0:  # the brightest stars twinkle with a small cross
            dx, dy = np.abs(xx[sx, sy] - x), np.abs(yy[sx, sy] - y)
            glow[sx, sy] += 0.5 * amp * (np.exp(-dy * dy / 0.3) * np.exp(-dx / 2.0)
                                         + np.exp(-dx * dx / 0.3) * np.exp(-dy / 2.0))
    g = np.clip(glow, 0, 1)[:, :, None]
    img[:] = img * (1 - g) + np.array([255, 252, 235]) * g


def ground(img):
    x = np.arange(WIDTH, dtype=np.float64)
    yy = np.arange(HEIGHT, dtype=np.float64)[:, None]
    # Distant bluish hills just behind the horizon.
    far = HORIZON_Y - 10 - 9 * np.sin(x / 90.0 + 2.0) ** 2 - 6 * np.sin(x / 37.0)
    a = np.clip(yy - far[None, :] + 0.5, 0, 1)[:, :, None]
    img[:] = img * (1 - a) + np.array([184, 196, 224]) * a
    h = horizon(x)
    depth = np.clip((yy - h[None, :]) / (HEIGHT - HORIZON_Y), 0, 1)
    snow = ramp(depth, [(0.0, (214, 224, 242)), (0.15, (236, 241, 250)), (1.0, (250, 252, 255))])
    # Soft drifts: gentle blue shading on the far side of each mound.
    for cx, cy, rx, ry in [(250, 420, 260, 26), (640, 445, 240, 30), (120, 500, 220, 34),
                           (520, 540, 300, 30), (760, 560, 180, 26)]:
        d = ((x[None, :] - cx) / rx) ** 2 + ((yy - cy) / ry) ** 2
        shade = np.exp(-np.maximum(d - 0.2, 0) * 3) * np.clip((yy - cy) / ry, 0, 1)
        snow = snow - shade[:, :, None] * np.array([22, 14, 4])
    a = np.clip(yy - h[None, :] + 0.5, 0, 1)[:, :, None]
    img[:] = img * (1 - a) + snow * a


def tree(size):
    """The fir tree as an RGBA layer at supersampled size."""
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    s = SS
    cx, base, top = 92, 398, 204

    def px(points):
        return [(x * s, y * s) for x, y in points]

    def disc(x, y, r, fill):
        d.ellipse(px([(x - r, y - r), (x + r, y + r)]), fill=fill)

    d.ellipse(px([(cx - 40, base - 7), (cx + 70, base + 7)]), fill=(204, 216, 240))
    d.rectangle(px([(cx - 7, 366), (cx + 7, base)]), fill=(92, 58, 34))
    d.rectangle(px([(cx + 2, 366), (cx + 7, base)]), fill=(66, 40, 22))
    tiers = [(top, 262, 30), (236, 304, 46), (270, 342, 60), (304, 378, 74)]
    # Lowest tier first, so that each tier hangs over the one below it.
    for i in range(len(tiers) - 1, -1, -1):
        t, b, half = tiers[i]
        # Boughs: a triangle whose lower edge droops in little arcs.
        n = 4 + 2 * i
        r = half / n
        low = b - r
        d.polygon(px([(cx, t), (cx - half, low), (cx + half, low)]), fill=(24, 92, 54))
        d.polygon(px([(cx, t), (cx + half, low), (cx, low)]), fill=(16, 68, 42))
        for k in range(n):
            bx = cx - half + r + 2 * r * k
            disc(bx, low, r, (24, 92, 54) if bx < cx else (16, 68, 42))
        # Snow on the upper slopes, peeking out below the tier above in soft drips.
        above = tiers[i - 1][1] if i else t + 14
        depth = above - t + 13
        w = half * (depth + 2) / (b - t)
        cap = [(cx, t - 3)]
        m = 2 * n + 1
        for k in range(m + 1):
            ex = cx + w - 2 * w * k / m
            sag = 3 if k % 2 else -2
            cap.append((ex, t + depth + sag - 7 * (abs(ex - cx) / w) ** 2))
        d.polygon(px(cap), fill=(244, 248, 255))
        shade = [p for p in cap if p[0] >= cx] + [(cx, t + depth)]
        d.polygon(px(shade), fill=(214, 226, 246))
    disc(cx, top - 1, 4.5, (248, 250, 255))
    d.chord(px([(cx - 26, base - 9), (cx + 26, base + 9)]), 180, 360, fill=(240, 245, 253))
    return layer


def lettering(size):
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    font = ImageFont.truetype(FONT, 112 * SS)
    text = "Merry Christmas"
    d = ImageDraw.Draw(layer)
    x0, y0, x1, y1 = d.textbbox((0, 0), text, font=font)
    x = (size[0] - (x1 - x0)) // 2 - x0
    y = 52 * SS - y0
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).text((x, y), text, font=font, fill=255)
    glow = mask.filter(ImageFilter.GaussianBlur(9 * SS))
    glow_rgba = Image.new("RGBA", size, (255, 190, 215, 0))
    glow_rgba.putalpha(glow.point(lambda v: int(v * 0.55)))
    shadow = mask.filter(ImageFilter.GaussianBlur(2 * SS))
    shadow_rgba = Image.new("RGBA", size, (30, 0, 20, 0))
    shadow_rgba.putalpha(shadow.point(lambda v: int(v * 0.6)))
    layer.alpha_composite(glow_rgba)
    layer.alpha_composite(shadow_rgba, (2 * SS, 3 * SS))
    fill = Image.new("RGBA", size, ROSE_RED + (0,))
    fill.putalpha(mask)
    layer.alpha_composite(fill)
    bbox = (x0 + x, y0 + y, x1 + x, y1 + y)
    return layer, tuple(v // SS for v in bbox)


def compose():
    img = np.zeros((HEIGHT, WIDTH, 3))
    sky(img)
    big = (WIDTH * SS, HEIGHT * SS)
    letters, text_box = lettering(big)
    x0, y0, x1, y1 = text_box
    stars(img, np.random.default_rng(1225), [(x0 - 6, y0 - 4, x1 + 6, y1 + 6)])
    ground(img)
    layers = Image.new("RGBA", big, (0, 0, 0, 0))
    layers.alpha_composite(tree(big))
    layers.alpha_composite(letters)
    small = np.asarray(layers.resize((WIDTH, HEIGHT), Image.LANCZOS)).astype(np.float64)
    a = small[:, :, 3:4] / 255.0
    img = img * (1 - a) + small[:, :, :3] * a
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("output")
    ap.add_argument("--preview", help="also write the picture as PNG here")
    args = ap.parse_args()
    rgb = compose()
    segments = [
        (meta.APP1, meta.exif(WIDTH, HEIGHT, "xmas asset tools")),
        (meta.APP13, meta.image_resources("Merry Christmas")),
        (meta.APP1, meta.xmp("Merry Christmas", "xmas asset tools")),
        (meta.APP2, meta.icc(icc_profile.build_profile())),
        (meta.APP14, meta.adobe()),
    ]
    data = jpeg_writer.encode(rgb, quality=88, app_segments=segments)
    with open(args.output, "wb") as f:
        f.write(data)
    if args.preview:
        Image.fromarray(rgb).save(args.preview)


if __name__ == "__main__":
    main()
