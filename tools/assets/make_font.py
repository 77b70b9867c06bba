#!/usr/bin/python3
"""Writes the display layer's built-in font: printable ASCII of the 6x13 "fixed" bitmap font from Debian's
xfonts-base (public domain), one byte per glyph row, the leftmost pixel in bit 5.

usage: make_font.py [output.cc]      default: platform/display/render/font_6x13.cc
"""
import gzip
import os
import sys

from PIL import PcfFontFile

SOURCE = "/usr/share/fonts/X11/misc/6x13-ISO8859-1.pcf.gz"
WIDTH, HEIGHT = 6, 13
FIRST, LAST = 32, 126


def glyph_rows(font, code):
    _, _, _, image = font.glyph[code]
    if image.size != (WIDTH, HEIGHT):
        raise SystemExit(f"{SOURCE}: glyph {code} is {image.size}, not {WIDTH}x{HEIGHT}")
    rows = []
    for y in range(HEIGHT):
        bits = 0
        for x in range(WIDTH):
            if image.getpixel((x, y)):
                bits |= 1 << (WIDTH - 1 - x)
        rows.append(bits)
    return rows


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "platform", "display", "render", "font_6x13.cc")
    with gzip.open(SOURCE) as packed:
        font = PcfFontFile.PcfFontFile(packed)
    lines = [
        "// The built-in 6x13 font's glyphs; made by tools/assets/make_font.py from xfonts-base's 6x13 \"fixed\".",
        '#include "platform/display/render/bitmap_font.h"',
        "",
        "namespace platform {",
        "",
        "const uint8_t FONT_GLYPHS[FONT_LAST - FONT_FIRST + 1][FONT_HEIGHT] = {",
    ]
    for code in range(FIRST, LAST + 1):
        rows = ", ".join(f"0x{bits:02X}" for bits in glyph_rows(font, code))
        shown = "space" if code == 32 else "backslash" if code == 92 else chr(code)
        lines.append(f"    {{{rows}}},  // {shown}")
    lines += ["};", "", "}  // namespace platform", ""]
    with open(out, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
