// BMP decoder: palettised, RLE8 with every escape, true colour, row order; malformed and cut-short files fail.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/display/pictures/picture.h"

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// Tests of the BMP decoder on files built in memory. make_bmp lays out headers, palette and pixel
// data through the little-endian writers put16 and put32, and the tests hand the bytes to
// decode_bmp. Good files are compared pixel by pixel with 0x00RRGGBB values, top row first. Bad
// ones come from broken run data, from one valid file with a header field overwritten, or from
// cutting a valid file at each shorter length.
void put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
// Needs at + 3 to lie inside b, since nothing here grows the vector or checks the index.
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// A BMP with the 40-byte header; palette entries are 0x00RRGGBB.
Bytes make_bmp(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t>& palette,
               const Bytes& pixels) {
  // The pixel data follows the 14-byte file header, the 40-byte info header and the palette. Six
  // palette entries put it at 54 + 24 = 78.
  const size_t offset = 14 + 40 + palette.size() * 4;
  Bytes b(offset);
  b[0] = 'B';
  b[1] = 'M';
  put32(b, 2, static_cast<uint32_t>(offset + pixels.size()));
  put32(b, 10, static_cast<uint32_t>(offset));
  put32(b, 14, 40);
  put32(b, 18, static_cast<uint32_t>(width));
  // A negative height keeps its two's complement bits: -2 is stored as 0xFFFFFFFE and marks a file
  // stored top row first.
  put32(b, 22, static_cast<uint32_t>(height));
  put16(b, 26, 1);
  put16(b, 28, static_cast<uint32_t>(bits));
  put32(b, 30, compression);
  put32(b, 34, static_cast<uint32_t>(pixels.size()));
  put32(b, 46, static_cast<uint32_t>(palette.size()));
  // Written low byte first, 0x00RRGGBB lands as blue, green, red, zero, the order of a BMP palette
  // entry.
  for (size_t i = 0; i < palette.size(); ++i) put32(b, 54 + 4 * i, palette[i]);
  // The data goes in as given, so the caller pads uncompressed rows to 4 bytes.
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xABCDEF};

// A failed decode is reported but does not stop the test, so callers assert the picture's size
// before they index its pixels.
Picture decoded(const Bytes& file) {
  Picture picture;
  EXPECT_TRUE(decode_bmp(file.data(), file.size(), &picture));
  return picture;
}

TEST(BmpDecoder, PlainPalettisedAndTrueColourInBothRowOrders) {
  // 3 x 2; rows padded to 4 bytes; stored bottom row first unless the height is negative.
  const Bytes indexed = {1, 2, 3, 0, 4, 5, 0, 0};
  // Pixels are stored blue first, so 00 00 FF is red. Three of them take 9 bytes and are padded to
  // 12.
  const Bytes bgr = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,
                     0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x00, 0x00, 0x00, 0, 0, 0};
  // The fourth byte, 0x99, must be dropped: the expected pixels have a zero top byte.
  const Bytes bgrx = {0x00, 0x00, 0xFF, 0x99, 0x00, 0xFF, 0x00, 0x99, 0xFF, 0x00, 0x00, 0x99,
                      0x56, 0x34, 0x12, 0x99, 0xEF, 0xCD, 0xAB, 0x99, 0x00, 0x00, 0x00, 0x99};
  const std::vector<uint32_t> first_stored = {0xFF0000, 0x00FF00, 0x0000FF};
  const std::vector<uint32_t> second_stored = {0x123456, 0xABCDEF, 0x000000};
  static const struct {
    const char* name;
    int bits;
    int height;
  } cases[] = {{"8-bit bottom-up", 8, 2}, {"8-bit top-down", 8, -2}, {"24-bit bottom-up", 24, 2},
               {"24-bit top-down", 24, -2}, {"32-bit bottom-up", 32, 2}};
  for (const auto& c : cases) {
    const Bytes& pixels = c.bits == 8 ? indexed : c.bits == 24 ? bgr : bgrx;
    Picture p = decoded(make_bmp(3, c.height, c.bits, 0, c.bits == 8 ? palette : std::vector<uint32_t>{}, pixels));
    ASSERT_EQ(p.width, 3) << c.name;
    ASSERT_EQ(p.height, 2) << c.name;
    std::vector<uint32_t> top(p.pixels.begin(), p.pixels.begin() + 3), bottom(p.pixels.begin() + 3, p.pixels.end());
    // With a positive height the first stored row is the bottom one; with a negative height it is
    // the top one.
    EXPECT_EQ(c.height > 0 ? bottom : top, first_stored) << c.name;
    EXPECT_EQ(c.height > 0 ? top : bottom, second_stored) << c.name;
  }
}

TEST(BmpDecoder, Rle8RunsLiteralsAndEscapes) {
  // 6 x 4, rows listed from the bottom. Pixels no run reaches keep palette entry 0.
  const Bytes rle = {
      3, 1, 0, 3, 2, 3, 4, 0,  // bottom row: run of three 1s, literal 2 3 4 (padded to even)
      0, 0,                    // end of line
      0, 2, 2, 1,              // delta: two right, one up -> x 2 of the third row from the bottom
      2, 5,                    // run of two 5s
      0, 0,                    // end of line
      6, 3,                    // top row: six 3s
      0, 1,                    // end of bitmap
  };
  // Compression 1 is RLE8. The bottom row fills up with 3 + 3 = 6 pixels, the end of line moves to
  // the next row at x 0, and the delta goes on to x 2 one row higher.
  Picture p = decoded(make_bmp(6, 4, 8, 1, palette, rle));
  ASSERT_EQ(p.width, 6);
  const uint32_t o = 0x000000, r = 0xFF0000, g = 0x00FF00, b = 0x0000FF, c = 0x123456, f = 0xABCDEF;
  const std::vector<uint32_t> expected = {
      b, b, b, b, b, b,  // top
      o, o, f, f, o, o,  // delta target
      o, o, o, o, o, o,  // skipped by the delta
      r, r, r, g, b, c,  // bottom
  };
  EXPECT_EQ(p.pixels, expected);
}

TEST(BmpDecoder, MalformedRle8FailsCleanly) {
  static const struct {
    const char* name;
    Bytes rle;
  } cases[] = {
      {"run past the end of the line", {7, 1, 0, 1}},
      {"run continuing a full line", {6, 1, 1, 1, 0, 1}},
      {"literal past the end of the line", {4, 1, 0, 3, 1, 1, 1, 0, 0, 1}},
      {"literal past the end of the data", {0, 5, 1, 2, 3}},
      {"delta out of the picture", {0, 2, 7, 0, 0, 1}},
      {"delta above the top", {0, 2, 0, 5, 0, 1}},
      {"delta cut short", {0, 2, 1}},
      {"run above the top row", {0, 2, 0, 4, 1, 1, 0, 1}},
      {"data ends before the picture does", {6, 1, 0, 0}},
  };
  // In a picture 6 wide, {6, 1, 1, 1} asks for a seventh pixel, which must fail rather than spill
  // into the next row. A delta of 0, 4 from the bottom lands on row 4 of a picture whose rows are
  // 0 to 3.
  for (const auto& c : cases) {
    Bytes file = make_bmp(6, 4, 8, 1, palette, c.rle);
    Picture p;
    EXPECT_FALSE(decode_bmp(file.data(), file.size(), &p)) << c.name;
  }
}

TEST(BmpDecoder, MalformedHeadersFailCleanly) {
  const Bytes good = make_bmp(3, 2, 8, 0, palette, {1, 2, 3, 0, 4, 5, 0, 0});
  static const struct {
    const char* name;
    size_t at;
    int bytes;  // 2 or 4
    uint32_t value;
  } cases[] = {
      {"size field beyond the data", 2, 4, 1000},       {"pixel offset beyond the file", 10, 4, 5000},
      {"unknown header size", 14, 4, 41},               {"header larger than the file", 14, 4, 124},
      {"zero width", 18, 4, 0},                         {"negative width", 18, 4, 0xFFFFFFFD},
      {"absurd height", 22, 4, 0x7FFFFFFF},             {"most negative height", 22, 4, 0x80000000},
      {"two planes", 26, 2, 2},                         {"16 bits per pixel", 28, 2, 16},
      {"RLE8 with 24 bits", 30, 4, 1},                  {"unknown compression", 30, 4, 9},
      {"palette reaching past the file", 46, 4, 200},
  };
  Picture p;
  // The unpatched file must decode first; otherwise the failures below would prove nothing about
  // the patched fields.
  ASSERT_TRUE(decode_bmp(good.data(), good.size(), &p));
  // Width 0xFFFFFFFD is -3 when read as signed. Height 0x80000000 is the one negative value with
  // no positive 32-bit counterpart, so it cannot simply be negated. 200 palette entries would need
  // 800 bytes in an 86-byte file.
  for (const auto& c : cases) {
    Bytes file = good;
    if (c.bytes == 2)
      put16(file, c.at, c.value);
    else
      put32(file, c.at, c.value);
    // This case needs two fields changed, because compression 1 is valid at the file's own 8 bits.
    // The match is by name, so renaming the case would lose the second change.
    if (std::strcmp(c.name, "RLE8 with 24 bits") == 0) put16(file, 28, 24);
    EXPECT_FALSE(decode_bmp(file.data(), file.size(), &p)) << c.name;
  }
}

TEST(BmpDecoder, EveryCutShortFileFails) {
  const Bytes rle = make_bmp(6, 4, 8, 1, palette, {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 2, 1, 2, 5, 0, 0, 6, 3, 0, 1});
  const Bytes plain = make_bmp(3, 2, 24, 0, {}, Bytes(24, 0x7F));
  for (const Bytes* file : {&rle, &plain}) {
    // The length stops one short of the full size. The header's size field still names the whole
    // file, so it disagrees with the length passed in.
    for (size_t length = 0; length < file->size(); ++length) {
      Picture p;
      EXPECT_FALSE(decode_bmp(file->data(), length, &p)) << "cut at " << length;
    }
  }
}

TEST(BmpDecoder, ExtentIsTheSizeField) {
  const Bytes file = make_bmp(3, 2, 24, 0, {}, Bytes(24, 0));
  // bmp_extent gets no length, just a pointer, and answers from the header: 54 + 24 = 78 here. A
  // size field of 0 gives 0.
  EXPECT_EQ(bmp_extent(file.data()), file.size());
  Bytes no_size = file;
  put32(no_size, 2, 0);
  EXPECT_EQ(bmp_extent(no_size.data()), 0u);
}

}  // namespace
}  // namespace platform
