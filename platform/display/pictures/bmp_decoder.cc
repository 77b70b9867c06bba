// Our own BMP decoder: 1-, 4- and 8-bit palettised (8-bit also RLE8), 24- and 32-bit, bottom-up and top-down.
#include <algorithm>
#include <utility>

#include "platform/display/pictures/picture.h"

namespace platform {
namespace {

constexpr size_t FILE_HEADER_BYTES = 14;
constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_BITFIELDS = 3;

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t read_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint32_t pack(uint32_t red, uint32_t green, uint32_t blue) { return red << 16 | green << 8 | blue; }

struct Header {
  int64_t width = 0;
  int64_t height = 0;  // always positive here
  bool top_down = false;
  int bits = 0;
  uint32_t compression = BI_RGB;
  size_t pixel_offset = 0;
  uint32_t palette[256] = {};
  int palette_count = 0;
};

// Reads and checks everything before the pixel data; `size` is the declared file length.
bool read_header(const uint8_t* data, size_t size, Header* h) {
  if (size < FILE_HEADER_BYTES + 12) return false;
  const size_t info_bytes = read_u32(data + 14);
  const bool core = info_bytes == 12;  // the old OS/2 header: 16-bit sizes, 3-byte palette entries
  if (!core && info_bytes != 40 && info_bytes != 52 && info_bytes != 56 && info_bytes != 108 && info_bytes != 124)
    return false;
  if (FILE_HEADER_BYTES + info_bytes > size) return false;
  const uint8_t* info = data + FILE_HEADER_BYTES;
  int64_t signed_height;
  int planes;
  if (core) {
    h->width = read_u16(info + 4);
    signed_height = read_u16(info + 6);
    planes = read_u16(info + 8);
    h->bits = read_u16(info + 10);
  } else {
    h->width = static_cast<int32_t>(read_u32(info + 4));
    signed_height = static_cast<int32_t>(read_u32(info + 8));
    planes = read_u16(info + 12);
    h->bits = read_u16(info + 14);
    h->compression = read_u32(info + 16);
  }
  if (planes != 1) return false;
  h->top_down = signed_height < 0;
  h->height = h->top_down ? -signed_height : signed_height;
  if (!picture_size_allowed(h->width, h->height)) return false;

  switch (h->compression) {
    case BI_RGB:
      if (h->bits != 1 && h->bits != 4 && h->bits != 8 && h->bits != 24 && h->bits != 32) return false;
      break;
    case BI_RLE8:
      if (h->bits != 8 || h->top_down) return false;  // run-length pictures are always stored bottom-up
      break;
    case BI_BITFIELDS: {
      // Only the common 32-bit layout, which is plain BGRX.
      // The masks follow the 40 bytes of the basic header, inside longer headers or just after it.
      const size_t masks_at = FILE_HEADER_BYTES + 40;
      if (h->bits != 32 || masks_at + 12 > size) return false;
      if (read_u32(data + masks_at) != 0xFF0000 || read_u32(data + masks_at + 4) != 0xFF00 ||
          read_u32(data + masks_at + 8) != 0xFF)
        return false;
      break;
    }
    default:
      return false;
  }

  h->pixel_offset = read_u32(data + 10);
  if (h->pixel_offset >= size) return false;

  if (h->bits <= 8) {
    size_t palette_at = FILE_HEADER_BYTES + info_bytes;
    const size_t entry_bytes = core ? 3 : 4;
    uint32_t count = core ? 0 : read_u32(info + 32);
    const uint32_t most = 1u << h->bits;
    if (count == 0 || count > most) count = most;
    // The palette must lie inside the file; entries a picture never uses may be cut off by the pixels.
    if (palette_at + count * entry_bytes > size) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = data + palette_at + i * entry_bytes;
      h->palette[i] = pack(e[2], e[1], e[0]);
    }
    h->palette_count = static_cast<int>(count);
  }
  return true;
}

uint32_t palette_colour(const Header& h, unsigned index) {
  return index < static_cast<unsigned>(h.palette_count) ? h.palette[index] : 0;  // unknown index: black
}

bool decode_uncompressed(const uint8_t* data, size_t size, const Header& h, Picture* out) {
  const int64_t row_bytes = ((h.width * h.bits + 31) / 32) * 4;
  if (static_cast<int64_t>(h.pixel_offset) + row_bytes * h.height > static_cast<int64_t>(size)) return false;
  for (int64_t row = 0; row < h.height; ++row) {
    const uint8_t* src = data + h.pixel_offset + row * row_bytes;
    const int64_t out_row = h.top_down ? row : h.height - 1 - row;
    uint32_t* dst = out->pixels.data() + out_row * h.width;
    for (int64_t x = 0; x < h.width; ++x) {
      switch (h.bits) {
        case 1: dst[x] = palette_colour(h, (src[x >> 3] >> (7 - (x & 7))) & 1); break;
        case 4: dst[x] = palette_colour(h, (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15); break;
        case 8: dst[x] = palette_colour(h, src[x]); break;
        case 24: dst[x] = pack(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        default: dst[x] = pack(src[4 * x + 2], src[4 * x + 1], src[4 * x]); break;
      }
    }
  }
  return true;
}

// RLE8: (count, index) runs and 0-escapes: 0 end of line, 1 end of bitmap, 2 delta (dx, dy),
// 3..255 a literal run padded to an even length. Runs must stay inside their line and the picture.
bool decode_rle8(const uint8_t* data, size_t size, const Header& h, Picture* out) {
  std::fill(out->pixels.begin(), out->pixels.end(), palette_colour(h, 0));
  const uint8_t* p = data + h.pixel_offset;
  const uint8_t* end = data + size;
  int64_t x = 0, y = 0;  // y counts rows from the bottom
  auto row = [&](int64_t from_bottom) { return out->pixels.data() + (h.height - 1 - from_bottom) * h.width; };
  while (end - p >= 2) {
    const unsigned count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      if (y >= h.height || x + count > h.width) return false;
      uint32_t colour = palette_colour(h, value);
      uint32_t* dst = row(y) + x;
      for (unsigned i = 0; i < count; ++i) dst[i] = colour;
      x += count;
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (end - p < 2) return false;
      x += p[0];
      y += p[1];
      p += 2;
      if (x > h.width || y > h.height) return false;
    } else {
      const size_t padded = value + (value & 1);
      if (static_cast<size_t>(end - p) < padded) return false;
      if (y >= h.height || x + value > h.width) return false;
      uint32_t* dst = row(y) + x;
      for (unsigned i = 0; i < value; ++i) dst[i] = palette_colour(h, p[i]);
      x += value;
      p += padded;
    }
  }
  return y >= h.height;  // no end-of-bitmap: complete only when every line was ended
}

}  // namespace

size_t bmp_extent(const uint8_t* data) {
  if (data[0] != 'B' || data[1] != 'M') return 0;
  const size_t size = read_u32(data + 2);
  return size >= FILE_HEADER_BYTES + 12 && size <= MAX_PICTURE_BYTES ? size : 0;
}

bool decode_bmp(const uint8_t* data, size_t byte_count, Picture* out) {
  if (byte_count < FILE_HEADER_BYTES || data[0] != 'B' || data[1] != 'M') return false;
  // The file's own size field bounds every read; a picture cut short of it is incomplete.
  const size_t declared = read_u32(data + 2);
  if (declared > byte_count) return false;
  const size_t size = declared != 0 ? declared : byte_count;
  Header h;
  if (!read_header(data, size, &h)) return false;
  Picture picture;
  picture.width = static_cast<int>(h.width);
  picture.height = static_cast<int>(h.height);
  picture.pixels.assign(static_cast<size_t>(h.width * h.height), 0);
  bool ok = h.compression == BI_RLE8 ? decode_rle8(data, size, h, &picture)
                                     : decode_uncompressed(data, size, h, &picture);
  if (!ok) return false;
  *out = std::move(picture);
  return true;
}

}  // namespace platform
