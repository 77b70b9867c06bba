"""Application-segment payloads for the background JPEG: Exif, image resources, XMP, ICC, Adobe."""

import struct

APP1, APP2, APP13, APP14 = 0xE1, 0xE2, 0xED, 0xEE


def exif(width, height, software):
    """A little-endian TIFF structure: resolution, orientation, software and pixel size."""
    soft = software.encode("ascii") + b"\0"
    ifd0_entries = 7
    ifd0_size = 2 + 12 * ifd0_entries + 4
    exif_entries = 3
    exif_ifd_at = 8 + ifd0_size
    exif_size = 2 + 12 * exif_entries + 4
    data_at = exif_ifd_at + exif_size
    xres_at = data_at
    yres_at = data_at + 8
    soft_at = data_at + 16

    def entry(tag, kind, count, value):
        return struct.pack("<HHI", tag, kind, count) + value

    short = lambda v: struct.pack("<HH", v, 0)  # noqa: E731
    long_ = lambda v: struct.pack("<I", v)  # noqa: E731
    ifd0 = struct.pack("<H", ifd0_entries)
    ifd0 += entry(0x0112, 3, 1, short(1))                 # orientation: top-left
    ifd0 += entry(0x011A, 5, 1, long_(xres_at))           # x resolution
    ifd0 += entry(0x011B, 5, 1, long_(yres_at))           # y resolution
    ifd0 += entry(0x0128, 3, 1, short(2))                 # unit: inch
    ifd0 += entry(0x0131, 2, len(soft), long_(soft_at))   # software
    ifd0 += entry(0x0213, 3, 1, short(1))                 # YCbCr positioning: centred
    ifd0 += entry(0x8769, 4, 1, long_(exif_ifd_at))       # Exif sub-IFD
    ifd0 += struct.pack("<I", 0)
    sub = struct.pack("<H", exif_entries)
    sub += entry(0xA001, 3, 1, short(1))                  # colour space: sRGB
    sub += entry(0xA002, 4, 1, long_(width))
    sub += entry(0xA003, 4, 1, long_(height))
    sub += struct.pack("<I", 0)
    tiff = b"II*\0" + struct.pack("<I", 8) + ifd0 + sub
    tiff += struct.pack("<II", 72, 1) + struct.pack("<II", 72, 1) + soft
    return b"Exif\0\0" + tiff


def _resource(rid, data):
    block = b"8BIM" + struct.pack(">H", rid) + b"\0\0" + struct.pack(">I", len(data)) + data
    return block + b"\0" * (len(data) % 2)


def image_resources(caption):
    """A Photoshop image-resource block with resolution info and an IPTC caption."""
    res_info = struct.pack(">IHHIHH", 72 << 16, 1, 1, 72 << 16, 1, 1)
    text = caption.encode("ascii")
    iptc = b"\x1C\x02\x00" + struct.pack(">H", 2) + struct.pack(">H", 4)
    iptc += b"\x1C\x02\x78" + struct.pack(">H", len(text)) + text
    return b"Photoshop 3.0\0" + _resource(0x03ED, res_info) + _resource(0x0404, iptc)


def xmp(title, tool):
    packet = (
        '<?xpacket begin="\ufeff" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
        '<x:xmpmeta xmlns:x="adobe:ns:meta/">\n'
        ' <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">\n'
        '  <rdf:Description rdf:about=""\n'
        '    xmlns:dc="http://purl.org/dc/elements/1.1/"\n'
        '    xmlns:xmp="http://ns.adobe.com/xap/1.0/">\n'
        f'   <dc:title><rdf:Alt><rdf:li xml:lang="x-default">{title}</rdf:li></rdf:Alt></dc:title>\n'
        f'   <xmp:CreatorTool>{tool}</xmp:CreatorTool>\n'
        '  </rdf:Description>\n'
        ' </rdf:RDF>\n'
        '</x:xmpmeta>\n'
        '<?xpacket end="w"?>')
    return b"http://ns.adobe.com/xap/1.0/\0" + packet.encode("utf-8")


def icc(profile):
    """One APP2 payload carrying the whole profile (it fits in one segment)."""
    assert len(profile) <= 65519
    return b"ICC_PROFILE\0" + bytes((1, 1)) + profile


def adobe(transform=1):
    """Adobe marker: version 100, no flags, colour transform 1 = YCbCr."""
    return b"Adobe" + struct.pack(">HHHB", 100, 0, 0, transform)
