"""Baseline JPEG encoder: 4:2:0 YCbCr, optimal Huffman tables, restart markers and metadata segments."""

import struct

import numpy as np

# Example quantisation tables of the JPEG standard, row-major.
LUMA_QUANT = np.array([
    16, 11, 10, 16, 24, 40, 51, 61,
    12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56,
    14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77,
    24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99])
CHROMA_QUANT = np.full(64, 99)
CHROMA_QUANT[[0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 24, 25]] = \
    [17, 18, 24, 47, 18, 21, 26, 66, 24, 26, 56, 47, 66]


def _zigzag():
    order = sorted(((r, c) for r in range(8) for c in range(8)),
                   key=lambda rc: (rc[0] + rc[1], rc[0] if (rc[0] + rc[1]) % 2 else rc[1]))
    return np.array([r * 8 + c for r, c in order])


ZIGZAG = _zigzag()


def _scaled_quant(table, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return np.clip((table * scale + 50) // 100, 1, 255)


def _dct_matrix():
    m = np.zeros((8, 8))
    for u in range(8):
        for x in range(8):
            m[u, x] = (np.sqrt(0.125) if u == 0 else 0.5) * np.cos((2 * x + 1) * u * np.pi / 16)
    return m


DCT = _dct_matrix()


def _blocks(plane):
    """Splits a plane whose sides are multiples of 8 into (rows, cols, 8, 8) blocks."""
    h, w = plane.shape
    return plane.reshape(h // 8, 8, w // 8, 8).swapaxes(1, 2)


def _quantised(plane, quant):
    """Zig-zag ordered quantised DCT coefficients, shape (block rows, block cols, 64)."""
    b = _blocks(plane - 128.0)
    coef = np.einsum("ux,rcxy,vy->rcuv", DCT, b, DCT).reshape(b.shape[0], b.shape[1], 64)
    q = np.rint(coef / quant.reshape(64)).astype(np.int64)
    return q[:, :, ZIGZAG]


def _pad(plane, h, w):
    return np.pad(plane, ((0, h - plane.shape[0]), (0, w - plane.shape[1])), mode="edge")


def _huffman_table(freq):
    """Code lengths limited to 16 bits, as (bits[16], values) for a DHT segment."""
    live = dict(freq)
    live[256] = 1  # reserved symbol, so that no real code is all ones
    size = {s: 0 for s in live}
    chain = {s: None for s in live}  # next symbol in the same subtree

    def deepen(s):
        while True:
            size[s] += 1
            if chain[s] is None:
                return s
            s = chain[s]

    while len(live) > 1:
        v1 = min(live, key=lambda s: (live[s], -s))
        f1 = live.pop(v1)
        v2 = min(live, key=lambda s: (live[s], -s))
        live[v1] = f1 + live.pop(v2)
        chain[deepen(v1)] = v2
        deepen(v2)
    bits = [0] * 33
    for n in size.values():
        bits[n] += 1
    # Move codes longer than 16 bits up the tree.
    for i in range(32, 16, -1):
        while bits[i] > 0:
            j = i - 2
            while bits[j] == 0:
                j -= 1
            bits[i] -= 2
            bits[i - 1] += 1
            bits[j + 1] += 2
            bits[j] -= 1
    i = 16
    while bits[i] == 0:
        i -= 1
    bits[i] -= 1  # the reserved symbol takes the last, all-ones code
    values = sorted((s for s in size if s != 256), key=lambda s: (size[s], s))
    return bits[1:17], values


def _codes(bits, values):
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def _category(v):
    return int(abs(v)).bit_length()


def _block_symbols(zz, prev_dc, out):
    """Appends (table kind, symbol, extra value, extra bits) for one block; returns its DC."""
    dc = int(zz[0])
    diff = dc - prev_dc
    s = _category(diff)
    out.append((0, s, diff if diff >= 0 else diff + (1 << s) - 1, s))
    last = 0
    for k in np.flatnonzero(zz[1:]) + 1:
        run = k - last - 1
        while run > 15:
            out.append((1, 0xF0, 0, 0))
            run -= 16
        v = int(zz[k])
        s = _category(v)
        out.append((1, (run << 4) | s, v if v >= 0 else v + (1 << s) - 1, s))
        last = k
    if last < 63:
        out.append((1, 0x00, 0, 0))
    return dc


class _BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | value
        self.n += length
        while self.n >= 8:
            self.n -= 8
            byte = (self.acc >> self.n) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)  # byte stuffing
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)  # pad with one bits


def _segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def encode(rgb, quality=90, restart_interval=None, app_segments=()):
    """Encodes an (h, w, 3) uint8 array. app_segments: (marker, payload) pairs written
    after the JFIF header and before the tables. restart_interval counts MCUs
    (default: one MCU row)."""
    h, w, _ = rgb.shape
    f = rgb.astype(np.float64)
    y = 0.299 * f[:, :, 0] + 0.587 * f[:, :, 1] + 0.114 * f[:, :, 2]
    cb = -0.168736 * f[:, :, 0] - 0.331264 * f[:, :, 1] + 0.5 * f[:, :, 2] + 128
    cr = 0.5 * f[:, :, 0] - 0.418688 * f[:, :, 1] - 0.081312 * f[:, :, 2] + 128
    mcu_rows, mcu_cols = (h + 15) // 16, (w + 15) // 16
    y = _pad(y, mcu_rows * 16, mcu_cols * 16)
    cb, cr = (_pad(c, mcu_rows * 16, mcu_cols * 16) for c in (cb, cr))
    # 2x2 box average for the subsampled chroma planes.
    cb, cr = (c.reshape(mcu_rows * 8, 2, mcu_cols * 8, 2).mean(axis=(1, 3)) for c in (cb, cr))
    lq, cq = _scaled_quant(LUMA_QUANT, quality), _scaled_quant(CHROMA_QUANT, quality)
    qy = _quantised(y, lq)
    qcb, qcr = _quantised(cb, cq), _quantised(cr, cq)
    if restart_interval is None:
        restart_interval = mcu_cols

    # First pass: symbols per restart interval, with their statistics.
    intervals = []
    symbols = []
    dc = [0, 0, 0]
    count = 0
    for mr in range(mcu_rows):
        for mc in range(mcu_cols):
            if count and count % restart_interval == 0:
                intervals.append(symbols)
                symbols = []
                dc = [0, 0, 0]
            for by in range(2):
                for bx in range(2):
                    dc[0] = _block_symbols(qy[mr * 2 + by, mc * 2 + bx], dc[0], symbols)
            start = len(symbols)
            dc[1] = _block_symbols(qcb[mr, mc], dc[1], symbols)
            _mark_chroma(symbols, start)
            start = len(symbols)
            dc[2] = _block_symbols(qcr[mr, mc], dc[2], symbols)
            _mark_chroma(symbols, start)
            count += 1
    intervals.append(symbols)

    freqs = [{} for _ in range(4)]  # luma DC, luma AC, chroma DC, chroma AC
    for symbols in intervals:
        for kind, sym, _, _ in symbols:
            freqs[kind][sym] = freqs[kind].get(sym, 0) + 1
    tables = [_huffman_table(fq) for fq in freqs]
    codes = [_codes(*t) for t in tables]

    # Second pass: the entropy-coded data with restart markers between intervals.
    data = bytearray()
    for i, symbols in enumerate(intervals):
        bw = _BitWriter()
        for kind, sym, extra, nbits in symbols:
            code, length = codes[kind][sym]
            bw.put(code, length)
            if nbits:
                bw.put(extra, nbits)
        bw.flush()
        data += bw.out
        if i + 1 < len(intervals):
            data += bytes((0xFF, 0xD0 + i % 8))

    out = bytearray(b"\xFF\xD8")
    out += _segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 2, 1, 72, 72, 0, 0))
    for marker, payload in app_segments:
        out += _segment(marker, payload)
    out += _segment(0xDB, bytes([0]) + bytes(lq[ZIGZAG].tolist()) + bytes([1]) + bytes(cq[ZIGZAG].tolist()))
    out += _segment(0xC0, struct.pack(">BHHB", 8, h, w, 3)
                    + bytes([1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]))
    dht = b""
    for cls_id, (bits, values) in zip((0x00, 0x10, 0x01, 0x11), tables):
        dht += bytes([cls_id]) + bytes(bits) + bytes(values)
    out += _segment(0xC4, dht)
    out += _segment(0xDD, struct.pack(">H", restart_interval))
    out += _segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += data
    out += b"\xFF\xD9"
    return bytes(out)


def _mark_chroma(symbols, start):
    """Moves the symbols of a chroma block from the luma tables to the chroma tables."""
    for i in range(start, len(symbols)):
        kind, sym, extra, nbits = symbols[i]
        symbols[i] = (kind + 2, sym, extra, nbits)
