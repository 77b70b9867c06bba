"""PNG writer for the figure frames: RGBA or 256-entry palette, with colour metadata chunks."""

import struct
import zlib

import numpy as np

import icc_profile

PIXELS_PER_METRE = 2835  # 72 dots per inch


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = np.abs(p - a), np.abs(p - b), np.abs(p - c)
    return np.where((pa <= pb) & (pa <= pc), a, np.where(pb <= pc, b, c))


def _filtered(rows, bpp, adaptive):
    """Filters each row; adaptive picks the filter with the smallest sum of magnitudes."""
    out = bytearray()
    prev = np.zeros(rows.shape[1], dtype=np.int32)
    for row in rows.astype(np.int32):
        if not adaptive:
            out += b"\0" + row.astype(np.uint8).tobytes()
            prev = row
            continue
        left = np.concatenate([np.zeros(bpp, np.int32), row[:-bpp]])
        upleft = np.concatenate([np.zeros(bpp, np.int32), prev[:-bpp]])
        candidates = [row, row - left, row - prev, row - (left + prev) // 2,
                      row - _paeth(left, prev, upleft)]
        costs = [np.abs(((c + 128) % 256) - 128).sum() for c in candidates]
        best = int(np.argmin(costs))
        out += bytes([best]) + (candidates[best] % 256).astype(np.uint8).tobytes()
        prev = row
    return bytes(out)


def _colour_chunks():
    profile = icc_profile.build_profile()
    return (chunk(b"pHYs", struct.pack(">IIB", PIXELS_PER_METRE, PIXELS_PER_METRE, 1))
            + chunk(b"iCCP", b"xmas sRGB-like\0\0" + zlib.compress(profile, 9))
            + chunk(b"gAMA", struct.pack(">I", 45455))
            + chunk(b"cHRM", struct.pack(">8I", 31270, 32900, 64000, 33000,
                                         30000, 60000, 15000, 6000)))


def write_rgba(rgba):
    """(h, w, 4) uint8 array to PNG bytes, colour type 6."""
    h, w, _ = rgba.shape
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    raw = _filtered(rgba.reshape(h, w * 4), 4, adaptive=True)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + _colour_chunks()
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write_palette(indices, palette):
    """(h, w) uint8 indices and 256 (r, g, b) entries to PNG bytes, colour type 3."""
    assert len(palette) == 256
    h, w = indices.shape
    ihdr = struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0)
    plte = b"".join(bytes(c) for c in palette)
    raw = _filtered(indices, 1, adaptive=False)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + _colour_chunks()
            + chunk(b"PLTE", plte) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
