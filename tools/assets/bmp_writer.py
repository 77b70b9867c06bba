"""8-bit run-length encoded (RLE8) BMP writer with a grey palette."""

import struct

PIXELS_PER_METRE = 2834  # 72 dots per inch


def rle8_row(row):
    """Encodes one row of palette indices (without the end-of-line code)."""
    out = bytearray()
    i, n = 0, len(row)
    while i < n:
        run = 1
        while i + run < n and run < 255 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes((run, row[i]))
            i += run
            continue
        # Literal stretch: up to the next pair of equal values.
        j = i
        while j < n and j - i < 255 and not (j + 1 < n and row[j + 1] == row[j]):
            j += 1
        count = j - i
        if count < 3:
            # Absolute mode needs at least 3 values (0, 1, 2 are escape codes).
            for v in row[i:j]:
                out += bytes((1, v))
        else:
            out += bytes((0, count)) + bytes(row[i:j])
            if count % 2:
                out.append(0)  # absolute runs end on a 16-bit boundary
        i = j
    return bytes(out)


def rle8(rows_top_down):
    """Encodes the picture bottom-up: an end-of-line code after each row but the
    last, whose end is the end-of-bitmap code."""
    out = bytearray()
    rows = list(reversed(rows_top_down))
    for k, row in enumerate(rows):
        out += rle8_row(row)
        out += b"\x00\x01" if k == len(rows) - 1 else b"\x00\x00"
    return bytes(out)


def write_grey_rle8(rows_top_down):
    """Returns the bytes of a bottom-up RLE8 BMP whose palette entry i is grey (i, i, i)."""
    height = len(rows_top_down)
    width = len(rows_top_down[0])
    data = rle8(rows_top_down)
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    file_header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 1, len(data),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, 0, 0)
    return file_header + info + palette + data
