// PNG decoder: every colour type and depth, interlacing, stored values despite gAMA/cHRM/iCCP, bad files fail.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/pictures/picture.h"

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// PNG integers are big-endian: 45455 is written as 00 00 B1 8F.
void append32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts the data alone, while the CRC covers the type letters and the data, hence the
// joined buffer.
void append_chunk(Bytes& png, const char* type, const Bytes& data) {
  append32(png, static_cast<uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  append32(png, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

Bytes zlib_compress(const Bytes& raw) {
  // size goes in as the capacity and comes back as the bytes written, so the buffer is trimmed
  // afterwards.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// A minimal ICC header (no tags): RGB data, XYZ connection space, D50 illuminant.
Bytes icc_profile() {
  Bytes p(132, 0);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // The profile's own size: a 128-byte header and a four-byte tag count left at zero.
  put(0, 132);
  put(8, 0x02100000);
  std::memcpy(&p[12], "mntrRGB XYZ ", 12);
  std::memcpy(&p[36], "acsp", 4);
  // The illuminant is in 16.16 fixed point: 0xF6D6 / 65536 is about 0.9642, and 0x00010000 is 1.
  put(68, 0x0000F6D6);
  put(72, 0x00010000);
  put(76, 0x0000D32D);
  return p;
}

// Colour-managing chunks that would change every colour if a decoder applied them.
void append_colour_management(Bytes& png) {
  Bytes gama;
  // Gamma and chromaticities are stored times 100000, so this is 0.45455, about 1 / 2.2.
  append32(gama, 45455);
  append_chunk(png, "gAMA", gama);
  Bytes chrm;
  for (uint32_t v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) append32(chrm, v);
  append_chunk(png, "cHRM", chrm);
  // The profile name ends at the first zero; the second zero is the compression method, and the
  // zlib stream follows.
  Bytes iccp = {'s', 'o', 'm', 'e', ' ', 'd', 'i', 's', 'p', 'l', 'a', 'y', 0, 0};
  Bytes profile = zlib_compress(icc_profile());
  iccp.insert(iccp.end(), profile.begin(), profile.end());
  append_chunk(png, "iCCP", iccp);
}

// One description feeds both make_png, which encodes it, and expected_pixels, which predicts the
// decoded result. Samples are raw values at the given depth; for colour type 3 they are palette
// indices.
struct Source {
  int width, height, colour_type, depth;
  bool interlaced;
  std::vector<uint32_t> samples;  // channels per pixel, row-major
  Bytes palette;                  // RGB triples
  Bytes transparency;             // tRNS, ignored by the decoder
};

int channels(int colour_type) {
  switch (colour_type) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    default: return 4;
  }
}

// One filtered (filter 0) row of pixels x0, x0+step, ... of row y.
Bytes pack_row(const Source& s, int y, int x0, int step) {
  // The leading zero is the filter type byte that each PNG row carries.
  Bytes row = {0};
  const int n = channels(s.colour_type);
  int bit = 0;
  for (int x = x0; x < s.width; x += step) {
    for (int c = 0; c < n; ++c) {
      uint32_t v = s.samples[(static_cast<size_t>(y) * s.width + x) * n + c];
      if (s.depth == 16) {
        row.push_back(static_cast<uint8_t>(v >> 8));
        row.push_back(static_cast<uint8_t>(v));
      } else if (s.depth == 8) {
        row.push_back(static_cast<uint8_t>(v));
      } else {
        // Samples below 8 bits fill each byte from its high end, and bit counts the bits already
        // used. At depth 2 the second sample shifts left by 8 - 2 - 2 = 4. As bit starts at 0, a
        // row never shares a byte with the filter type.
        if (bit == 0) row.push_back(0);
        row.back() |= static_cast<uint8_t>(v << (8 - s.depth - bit));
        bit = (bit + s.depth) % 8;
      }
    }
  }
  return row;
}

Bytes make_png(const Source& s) {
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  append32(ihdr, static_cast<uint32_t>(s.width));
  append32(ihdr, static_cast<uint32_t>(s.height));
  for (int v : {s.depth, s.colour_type, 0, 0, s.interlaced ? 1 : 0}) ihdr.push_back(static_cast<uint8_t>(v));
  append_chunk(png, "IHDR", ihdr);
  // PNG requires these chunks before PLTE and IDAT, and tRNS between those two.
  append_colour_management(png);
  if (!s.palette.empty()) append_chunk(png, "PLTE", s.palette);
  if (!s.transparency.empty()) append_chunk(png, "tRNS", s.transparency);
  Bytes raw;
  // Adam7: seven passes over sub-grids; a plain picture is one pass over every pixel.
  static const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const int plain[1][4] = {{0, 0, 1, 1}};
  // Each table row is first x, first y, x step and y step, so both layouts share the loop below.
  const int (*grid)[4] = s.interlaced ? passes : plain;
  for (int pass = 0; pass < (s.interlaced ? 7 : 1); ++pass) {
    const int x0 = grid[pass][0], y0 = grid[pass][1], dx = grid[pass][2], dy = grid[pass][3];
    // Without this, pack_row would still return a lone filter byte for each row. A pass starting
    // below the picture needs no test, since its row loop does not run.
    if (x0 >= s.width) continue;  // an empty pass has no rows at all
    for (int y = y0; y < s.height; y += dy) {
      Bytes row = pack_row(s, y, x0, dx);
      raw.insert(raw.end(), row.begin(), row.end());
    }
  }
  append_chunk(png, "IDAT", zlib_compress(raw));
  append_chunk(png, "IEND", {});
  return png;
}

Source make_source(int colour_type, int depth, bool interlaced) {
  // 13 by 11 is no multiple of 8, so packed rows end in mid-byte and the interlace passes end on
  // partial grids.
  Source s{13, 11, colour_type, depth, interlaced, {}, {}, {}};
  const int n = channels(colour_type);
  const uint32_t top = (1u << depth) - 1;
  uint32_t seed = 12345u + static_cast<uint32_t>(colour_type * 100 + depth);
  for (int i = 0; i < s.width * s.height * n; ++i) {
    // A small generator that relies on unsigned wraparound. The low bits of such a sequence repeat
    // quickly, so the sample is taken from bit 8 upwards.
    seed = seed * 1103515245u + 12345u;
    s.samples.push_back((seed >> 8) % (top + 1));
  }
  if (colour_type == 3) {
    // One entry for each possible index, so no sample points outside the palette. Values wrap at
    // 256: entry 7, channel 2 is 259 + 182 + 5 = 446, stored as 190.
    for (uint32_t i = 0; i <= top; ++i)
      for (uint32_t c = 0; c < 3; ++c) s.palette.push_back(static_cast<uint8_t>(i * 37 + c * 91 + 5));
    s.transparency = {0, 128, 255};
  }
  return s;
}

// What every pixel must decode to: the stored values, 16 bits reduced to their high byte, grey
// below 8 bits scaled to 0..255, palette entries looked up, alpha dropped.
std::vector<uint32_t> expected_pixels(const Source& s) {
  std::vector<uint32_t> out;
  const int n = channels(s.colour_type);
  // At depth 2 a grey 2 becomes 2 * 255 / 3 = 170. Palette indices must stay unscaled because they
  // are used for the lookup.
  auto to8 = [&](uint32_t v) {
    if (s.depth == 16) return v >> 8;
    if (s.depth < 8 && s.colour_type != 3) return v * 255 / ((1u << s.depth) - 1);
    return v;
  };
  for (int i = 0; i < s.width * s.height; ++i) {
    const uint32_t* p = &s.samples[static_cast<size_t>(i) * n];
    uint32_t r, g, b;
    if (s.colour_type == 3) {
      r = s.palette[3 * p[0]], g = s.palette[3 * p[0] + 1], b = s.palette[3 * p[0] + 2];
    } else if (n <= 2) {
      // Covers grey with and without alpha; the alpha in p[1] is left unread.
      r = g = b = to8(p[0]);
    } else {
      r = to8(p[0]), g = to8(p[1]), b = to8(p[2]);
    }
    out.push_back(r << 16 | g << 8 | b);
  }
  return out;
}

// Interlaced entries include depths 2 and 4, where the rows of each pass are packed into bytes on
// their own.
static const struct {
  int colour_type, depth;
  bool interlaced;
} kinds[] = {{0, 1, false}, {0, 4, false}, {0, 8, false},  {0, 16, false}, {4, 8, false},
             {2, 8, false}, {2, 16, false}, {6, 8, false}, {6, 16, false}, {3, 8, false},
             {3, 2, false}, {2, 8, true},  {3, 4, true},   {6, 16, true},  {0, 2, true}};

TEST(PngDecoder, EveryKindDecodesToTheStoredValues) {
  for (const auto& k : kinds) {
    Source s = make_source(k.colour_type, k.depth, k.interlaced);
    Bytes png = make_png(s);
    Picture p;
    ASSERT_TRUE(decode_png(png.data(), png.size(), &p))
        << "type " << k.colour_type << " depth " << k.depth << " interlaced " << k.interlaced;
    EXPECT_EQ(p.width, 13);
    EXPECT_EQ(p.height, 11);
    EXPECT_EQ(p.pixels, expected_pixels(s))
        << "type " << k.colour_type << " depth " << k.depth << " interlaced " << k.interlaced;
    EXPECT_EQ(png_extent(png.data()), png.size()) << "type " << k.colour_type << " depth " << k.depth;
  }
}

TEST(PngDecoder, EveryCutShortFileFails) {
  // Prefixes that hold all the image data but only part of the end chunk must fail too.
  for (int colour_type : {2, 3}) {
    Bytes png = make_png(make_source(colour_type, 8, false));
    for (size_t length = 0; length < png.size(); ++length) {
      Picture p;
      EXPECT_FALSE(decode_png(png.data(), length, &p)) << "type " << colour_type << " cut at " << length;
    }
  }
}

// Replaces the data of the first chunk of `type` and mends its CRC.
Bytes with_chunk(const Bytes& png, const char* type, const Bytes& data) {
  Bytes out(png.begin(), png.begin() + 8);
  size_t at = 8;
  bool done = false;
  while (at < png.size()) {
    // The first byte is widened before the shift by 24, which could otherwise reach the sign bit
    // of int.
    uint32_t length = static_cast<uint32_t>(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    const char* here = reinterpret_cast<const char*>(&png[at + 4]);
    if (!done && std::memcmp(here, type, 4) == 0) {
      append_chunk(out, type, data);
      done = true;
    } else {
      out.insert(out.end(), png.begin() + at, png.begin() + at + 12 + length);
    }
    // Steps by the length of the old chunk, since at walks the input; the 12 covers length, type
    // and CRC.
    at += 12 + length;
  }
  return out;
}

TEST(PngDecoder, CorruptedFilesFail) {
  const Source s = make_source(2, 8, false);
  const Bytes good = make_png(s);
  Bytes ihdr;
  auto header = [](uint32_t w, uint32_t h, uint8_t depth, uint8_t type) {
    Bytes b;
    append32(b, w);
    append32(b, h);
    for (uint8_t v : {depth, type, uint8_t{0}, uint8_t{0}, uint8_t{0}}) b.push_back(v);
    return b;
  };
  Bytes flipped = good;
  // The end chunk takes the last 12 bytes and the IDAT CRC the 4 before them, so this hits the
  // fourth byte from the end of the zlib stream.
  flipped[flipped.size() - 12 - 8] ^= 0x10;  // inside the IDAT data: its CRC no longer matches
  Source fewer_rows = s;
  // make_png then encodes only the first five rows. Under the original header the stream is intact
  // but inflates to 5 * 40 = 200 bytes where 11 * 40 = 440 are needed.
  fewer_rows.height = 5;
  const Bytes short_idat = make_png(fewer_rows);
  // Points at the type letters: the length lies in the four bytes before, and the data starts four
  // bytes after.
  size_t idat_at = 0;
  for (size_t i = 8; i + 4 < short_idat.size(); ++i)
    if (std::memcmp(&short_idat[i], "IDAT", 4) == 0) idat_at = i;
  const uint32_t idat_length = static_cast<uint32_t>(short_idat[idat_at - 4]) << 24 | short_idat[idat_at - 3] << 16 |
                               short_idat[idat_at - 2] << 8 | short_idat[idat_at - 1];
  Bytes rows_missing = with_chunk(good, "IDAT", Bytes(short_idat.begin() + idat_at + 4,
                                                      short_idat.begin() + idat_at + 4 + idat_length));

  static const char* names[] = {"IDAT data changed", "IDAT not a zlib stream", "zero width",
                                "width beyond the limit", "RGB at 4 bits", "image data missing rows",
                                "signature damaged"};
  Bytes bad_signature = good;
  bad_signature[1] = 'Q';
  // In the same order as names. The with_chunk cases carry correct CRCs, so they have to be
  // rejected for their contents and not for a checksum.
  const Bytes cases[] = {
      flipped,
      with_chunk(good, "IDAT", Bytes(40, 0xAB)),
      with_chunk(good, "IHDR", header(0, 11, 8, 2)),
      with_chunk(good, "IHDR", header(1u << 20, 11, 8, 2)),
      with_chunk(good, "IHDR", header(13, 11, 4, 2)),
      rows_missing,
      bad_signature,
  };
  Picture p;
  // Shows that the undamaged file decodes, so each failure below comes from its one change.
  ASSERT_TRUE(decode_png(good.data(), good.size(), &p));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_FALSE(decode_png(cases[i].data(), cases[i].size(), &p)) << names[i];
}

TEST(PngDecoder, ExtentStopsAtTheEndChunkAndRejectsNonsense) {
  Bytes png = make_png(make_source(2, 8, false));
  const size_t size = png.size();
  // png_extent gets no length, so it must find the end from the chunks themselves.
  png.insert(png.end(), 64, 0xEE);  // whatever follows in memory
  EXPECT_EQ(png_extent(png.data()), size);
  Bytes broken = png;
  broken[8 + 4] = '#';  // first chunk type is not letters
  EXPECT_EQ(png_extent(broken.data()), 0u);
}

}  // namespace
}  // namespace platform
