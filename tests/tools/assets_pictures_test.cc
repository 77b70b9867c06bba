// Contract tests of the embedded pictures: formats, sizes, segment and chunk layout, colour key.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

extern "C" {
extern const unsigned char test_asset_background_jpg[];
extern const uint64_t test_asset_background_jpg_size;
extern const unsigned char test_asset_snowflake_bmp[];
extern const uint64_t test_asset_snowflake_bmp_size;
// FRAME(3) declares test_asset_figure3_png and test_asset_figure3_png_size; the calls must cover
// the eight entries of figures below.
#define FRAME(n)                                      \
  extern const unsigned char test_asset_figure##n##_png[]; \
  extern const uint64_t test_asset_figure##n##_png_size;
FRAME(0) FRAME(1) FRAME(2) FRAME(3) FRAME(4) FRAME(5) FRAME(6) FRAME(7)
#undef FRAME
}

namespace {

// A view that owns nothing. The number readers do not check their offsets, while starts() does.
// JPEG and PNG store numbers big-endian, BMP little-endian.
struct Bytes {
  const uint8_t* data;
  size_t size;
  uint32_t be16(size_t at) const { return data[at] << 8 | data[at + 1]; }
  uint32_t be32(size_t at) const { return be16(at) << 16 | be16(at + 2); }
  uint32_t le16(size_t at) const { return data[at] | data[at + 1] << 8; }
  uint32_t le32(size_t at) const { return le16(at) | le16(at + 2) << 16; }
  // The size is compared first, so memcmp does not run past the end; text that would not fit gives
  // false.
  bool starts(size_t at, const void* text, size_t n) const { return at + n <= size && std::memcmp(data + at, text, n) == 0; }
};

const Bytes background{test_asset_background_jpg, test_asset_background_jpg_size};
const Bytes snowflake{test_asset_snowflake_bmp, test_asset_snowflake_bmp_size};
const Bytes figures[8] = {
    {test_asset_figure0_png, test_asset_figure0_png_size}, {test_asset_figure1_png, test_asset_figure1_png_size},
    {test_asset_figure2_png, test_asset_figure2_png_size}, {test_asset_figure3_png, test_asset_figure3_png_size},
    {test_asset_figure4_png, test_asset_figure4_png_size}, {test_asset_figure5_png, test_asset_figure5_png_size},
    {test_asset_figure6_png, test_asset_figure6_png_size}, {test_asset_figure7_png, test_asset_figure7_png_size},
};

// ---- background JPEG ----------------------------------------------------------------

struct Segment {
  uint8_t marker;
  size_t payload;  // offset of the bytes after the length field
  size_t length;   // payload bytes
};

// The marker segments from SOI up to and including SOS.
std::vector<Segment> header_segments(const Bytes& b) {
  // Starts after the two SOI bytes. The stored length counts its own two bytes but not the marker:
  // a length of 16 means 14 payload bytes and the next segment 18 bytes on.
  std::vector<Segment> out;
  size_t at = 2;
  while (at + 4 <= b.size && b.data[at] == 0xFF) {
    uint8_t marker = b.data[at + 1];
    size_t length = b.be16(at + 2);
    out.push_back({marker, at + 4, length - 2});
    at += 2 + length;
    // Compressed data follows SOS and has no length field, so stepping by lengths must stop here.
    if (marker == 0xDA) break;
  }
  return out;
}

// Gives the first match or nullptr. The pointer aims into the caller's vector and is valid only as
// long as that is alive and unchanged.
const Segment* find(const std::vector<Segment>& segs, uint8_t marker) {
  for (const Segment& s : segs)
    if (s.marker == marker) return &s;
  return nullptr;
}

TEST(BackgroundJpeg, ApplicationSegmentsComeFirstInTheirOrder) {
  ASSERT_TRUE(background.starts(0, "\xFF\xD8", 2));
  std::vector<Segment> segs = header_segments(background);
  static const struct {
    uint8_t marker;
    const char* id;
    // The lengths include the zero bytes that end an identifier: 4 + 1 for JFIF, 4 + 2 for Exif.
    // Adobe has none, so its 5 are just the letters.
    size_t id_length;
  } expected[] = {
      {0xE0, "JFIF", 5},          {0xE1, "Exif\0", 6}, {0xED, "Photoshop 3.0", 14},
      {0xE1, "http://ns.adobe.com/xap/1.0/", 29}, {0xE2, "ICC_PROFILE", 12}, {0xEE, "Adobe", 5},
  };
  // Fatal, since segs[0] to segs[5] are read below; greater-than also demands something after the
  // application segments.
  ASSERT_GT(segs.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE("segment " + std::to_string(i));
    EXPECT_EQ(segs[i].marker, expected[i].marker);
    EXPECT_TRUE(background.starts(segs[i].payload, expected[i].id, expected[i].id_length));
  }
  for (size_t i = std::size(expected); i < segs.size(); ++i) {
    uint8_t m = segs[i].marker;
    EXPECT_TRUE(m == 0xDB || m == 0xC4 || m == 0xC0 || m == 0xDD || m == 0xDA) << "marker " << int(m) << " among the tables";
  }
  // JFIF 1.02, dots per inch, 72 x 72, no thumbnail.
  size_t j = segs[0].payload + 5;
  EXPECT_EQ(background.be16(j), 0x0102u);
  EXPECT_EQ(background.data[j + 2], 1);
  EXPECT_EQ(background.be16(j + 3), 72u);
  EXPECT_EQ(background.be16(j + 5), 72u);
  EXPECT_EQ(background.data[j + 7], 0);
  EXPECT_EQ(background.data[j + 8], 0);
  // The ICC profile is whole: its own size field matches what the segment holds.
  const Segment& icc = segs[4];
  // The profile starts 14 bytes into the payload, after the 12-byte identifier and two bytes for
  // chunk number and chunk count. Its first four bytes are its own size.
  EXPECT_EQ(background.be32(icc.payload + 14), icc.length - 14);
  // Adobe colour transform 1: the components are YCbCr.
  EXPECT_EQ(background.data[segs[5].payload + 11], 1);
}

TEST(BackgroundJpeg, BaselineFrameWithChromaHalvedBothWays) {
  std::vector<Segment> segs = header_segments(background);
  // These are the frame types other than baseline. 0xC4, 0xC8 and 0xCC are left out because they
  // do not start a frame; 0xC4 holds Huffman tables.
  for (uint8_t m : {0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF})
    EXPECT_EQ(find(segs, m), nullptr) << "frame type " << int(m);
  const Segment* sof = find(segs, 0xC0);
  ASSERT_NE(sof, nullptr);
  size_t f = sof->payload;
  EXPECT_EQ(background.data[f], 8);           // bits per sample
  EXPECT_EQ(background.be16(f + 1), 600u);    // lines
  EXPECT_EQ(background.be16(f + 3), 800u);    // samples per line
  ASSERT_EQ(background.data[f + 5], 3);       // components
  // Component id, then the sampling factors, horizontal in the upper half and vertical in the
  // lower. 0x22 against 0x11 gives four luma blocks for one block of either chroma.
  static const uint8_t sampling[3][2] = {{1, 0x22}, {2, 0x11}, {3, 0x11}};
  for (int c = 0; c < 3; ++c) {
    // Three bytes describe a component, the third naming its quantisation table: for c = 2 the id
    // is at f + 12 and the sampling at f + 13.
    EXPECT_EQ(background.data[f + 6 + 3 * c], sampling[c][0]) << "component " << c;
    EXPECT_EQ(background.data[f + 7 + 3 * c], sampling[c][1]) << "component " << c;
  }
  const Segment* dri = find(segs, 0xDD);
  ASSERT_NE(dri, nullptr);
  // An interval of 0 would switch restarts off, and the next test divides by this value.
  EXPECT_GT(background.be16(dri->payload), 0u);
}

TEST(BackgroundJpeg, RestartMarkersCycleThroughTheScanUpToTheEnd) {
  std::vector<Segment> segs = header_segments(background);
  ASSERT_EQ(segs.back().marker, 0xDA);
  uint32_t interval = background.be16(find(segs, 0xDD)->payload);
  // With chroma halved both ways an MCU covers 16 x 16 pixels. 600 lines are 37.5 MCUs, rounded up
  // to 38, so there are 50 x 38 = 1900.
  const uint32_t mcus = (800 / 16) * ((600 + 15) / 16);
  uint32_t restarts = 0;
  size_t at = segs.back().payload + segs.back().length;
  for (; at + 1 < background.size; ++at) {
    if (background.data[at] != 0xFF) continue;
    uint8_t m = background.data[at + 1];
    if (m == 0x00) continue;  // stuffed data byte
    if (m >= 0xD0 && m <= 0xD7) {
      // The markers run from 0xD0 to 0xD7 and begin again: restart 9, counted from 0, must be
      // 0xD1.
      EXPECT_EQ(m, 0xD0 + restarts % 8) << "restart " << restarts;
      ++restarts;
      continue;
    }
    // Any other marker ends the scan with at on its 0xFF byte, which the checks below expect to be
    // the end-of-image marker.
    break;
  }
  // Markers stand between intervals, not after the last. An interval of 150 would split 1900 MCUs
  // into 13 parts, the last one short, with 12 markers.
  EXPECT_EQ(restarts, (mcus + interval - 1) / interval - 1);
  // The end-of-image marker closes the file image.
  EXPECT_EQ(at + 2, background.size);
  EXPECT_TRUE(background.starts(at, "\xFF\xD9", 2));
}

struct JpegErrors {
  // Must stay the first member: libjpeg hands back a pointer to mgr, and the handler casts it to
  // the whole struct to reach warnings.
  jpeg_error_mgr mgr;
  int warnings = 0;
};

TEST(BackgroundJpeg, LibjpegDecodesItAsYCbCrWithoutWarnings) {
  jpeg_decompress_struct cinfo;
  JpegErrors err;
  // Comes before jpeg_create_decompress, which may already report errors through it, and before
  // the handler below is replaced, because it fills in the stock ones.
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.emit_message = [](j_common_ptr c, int level) {
    // libjpeg passes -1 for warnings about damaged data and 0 or more for trace messages, which
    // are not counted.
    if (level < 0) reinterpret_cast<JpegErrors*>(c->err)->warnings++;
  };
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, background.data, static_cast<unsigned long>(background.size));
  ASSERT_EQ(jpeg_read_header(&cinfo, TRUE), JPEG_HEADER_OK);
  EXPECT_TRUE(cinfo.saw_JFIF_marker);
  EXPECT_TRUE(cinfo.saw_Adobe_marker);
  EXPECT_EQ(cinfo.jpeg_color_space, JCS_YCbCr);
  EXPECT_FALSE(cinfo.progressive_mode);
  // The output size and component count are settled here, so they are checked only afterwards. The
  // default output for YCbCr is RGB, hence 3.
  jpeg_start_decompress(&cinfo);
  EXPECT_EQ(cinfo.output_width, 800u);
  EXPECT_EQ(cinfo.output_height, 600u);
  EXPECT_EQ(cinfo.output_components, 3);
  std::vector<JSAMPLE> row(800 * 3);
  // jpeg_read_scanlines moves output_scanline on. The rows must all be read before
  // jpeg_finish_decompress, which treats an early call as an error.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  EXPECT_EQ(err.warnings, 0);
}

// ---- snowflake BMP --------------------------------------------------------------------

TEST(SnowflakeBmp, HeaderFields) {
  // 14 bytes of file header, 40 of info header and 256 palette entries of 4 bytes make 1078, where
  // the pixel data starts.
  ASSERT_GE(snowflake.size, 1078u);
  ASSERT_TRUE(snowflake.starts(0, "BM", 2));
  static const struct {
    const char* field;
    size_t offset;
    int bytes;
    int64_t value;  // -1: the file size, -2: the file size less the pixel data offset
  } cases[] = {
      {"file size", 2, 4, -1},      {"reserved", 6, 4, 0},         {"pixel data offset", 10, 4, 1078},
      {"header size", 14, 4, 40},   {"width", 18, 4, 64},          {"height (bottom-up)", 22, 4, 64},
      {"planes", 26, 2, 1},         {"bits per pixel", 28, 2, 8},  {"compression RLE8", 30, 4, 1},
      {"image size", 34, 4, -2},    {"x pixels per metre", 38, 4, 2834}, {"y pixels per metre", 42, 4, 2834},
      {"colours used", 46, 4, 0},   {"important colours", 50, 4, 0},
  };
  for (const auto& c : cases) {
    int64_t expected = c.value == -1 ? static_cast<int64_t>(snowflake.size) : c.value == -2 ? static_cast<int64_t>(snowflake.size) - 1078 : c.value;
    // Read as unsigned, so a negative height, which marks a top-down bitmap, would come out as a
    // huge number and fail against 64.
    int64_t got = c.bytes == 2 ? snowflake.le16(c.offset) : snowflake.le32(c.offset);
    EXPECT_EQ(got, expected) << c.field;
  }
}

TEST(SnowflakeBmp, PaletteIsTheGreyRamp) {
  for (uint32_t i = 0; i < 256; ++i) {
    // An entry is blue, green, red and a reserved 0. Entry 200 sits at 54 + 800 = 854 and holds
    // 200, 200, 200, 0, so a pixel's index is also its brightness.
    const uint8_t* e = snowflake.data + 54 + 4 * i;
    EXPECT_TRUE(e[0] == i && e[1] == i && e[2] == i && e[3] == 0) << "entry " << i;
  }
}

// Strict RLE8 decoding: whole rows, an end of line after each but the last, the
// end-of-bitmap code at the very end, no delta moves.
TEST(SnowflakeBmp, RunLengthDataDrawsAWhiteFlakeOnBlack) {
  uint8_t pixels[64][64] = {};  // row 0 = bottom
  size_t at = 1078;
  int row = 0, col = 0;
  bool ended = false;
  while (!ended) {
    ASSERT_LT(at + 1, snowflake.size) << "data ends without the end-of-bitmap code";
    uint8_t count = snowflake.data[at], value = snowflake.data[at + 1];
    at += 2;
    if (count > 0) {
      ASSERT_LE(col + count, 64) << "run past the row end in row " << row;
      for (int k = 0; k < count; ++k) pixels[row][col++] = value;
    } else if (value == 0 || value == 1) {
      // End of line and end of bitmap both close a row, so either needs 64 pixels drawn. The last
      // row is closed by the end-of-bitmap code alone, which brings row to 64.
      ASSERT_EQ(col, 64) << "row " << row << " is not whole";
      ASSERT_LT(row, 64);
      ++row;
      col = 0;
      ended = value == 1;
      if (ended) {
        EXPECT_EQ(row, 64);
      }
    } else if (value == 2) {
      FAIL() << "delta escape";
    } else {
      // A count of 0 with a value of 3 or more announces that many literal pixels.
      ASSERT_LE(col + value, 64);
      ASSERT_LE(at + value, snowflake.size);
      for (int k = 0; k < value; ++k) pixels[row][col++] = snowflake.data[at + k];
      // Literal pixels are padded to an even number of bytes: 5 pixels take 6.
      at += value + (value & 1);
    }
  }
  EXPECT_EQ(at, snowflake.size);
  int brightest = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      if (x == 0 || y == 0 || x == 63 || y == 63) {
        EXPECT_EQ(pixels[y][x], 0) << "border " << x << "," << y;
      }
      brightest = std::max<int>(brightest, pixels[y][x]);
    }
  EXPECT_EQ(brightest, 255);
}

// ---- figure PNGs ----------------------------------------------------------------------

constexpr int FIGURE_W = 400, FIGURE_H = 280;
constexpr uint8_t KEY[3] = {204, 255, 255};

TEST(FigurePng, ChunksInOrderWithValidChecksums) {
  static const char png_signature[] = "\x89PNG\r\n\x1a\n";
  for (int f = 0; f < 8; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Bytes& b = figures[f];
    ASSERT_TRUE(b.starts(0, png_signature, 8));
    std::vector<std::string> kinds;
    size_t at = 8;
    // An empty chunk takes 12 bytes: length, type and checksum, 4 each.
    while (at + 12 <= b.size) {
      uint32_t length = b.be32(at);
      // Stops the test before a bad length can lead the checksum outside the data.
      ASSERT_LE(at + 12 + length, b.size);
      kinds.emplace_back(reinterpret_cast<const char*>(b.data + at + 4), 4);
      // The checksum covers the type and the data but not the length field, so it starts at + 4
      // and spans length + 4 bytes.
      uint32_t crc = static_cast<uint32_t>(crc32(0, b.data + at + 4, length + 4));
      EXPECT_EQ(crc, b.be32(at + 8 + length)) << kinds.back();
      if (kinds.back() == "PLTE") {
        EXPECT_EQ(length, 768u) << "256 palette entries";
      }
      at += 12 + length;
      if (kinds.back() == "IEND") break;
    }
    EXPECT_EQ(at, b.size) << "IEND closes the file image";
    std::vector<std::string> expected = {"IHDR", "pHYs", "iCCP", "gAMA", "cHRM", "IDAT", "IEND"};
    // Index 5 is where IDAT stands, so the palette goes in just before the pixel data that needs
    // it.
    if (f > 0) expected.insert(expected.begin() + 5, "PLTE");
    EXPECT_EQ(kinds, expected);
    // IHDR: 400 x 280, 8 bits, RGBA for frame 0 and palette for the rest, no interlace.
    EXPECT_EQ(b.be32(16), uint32_t(FIGURE_W));
    // The signature and the length and type of IHDR take 16 bytes, which puts the width at 16, the
    // height at 20 and the bit depth at 24.
    EXPECT_EQ(b.be32(20), uint32_t(FIGURE_H));
    EXPECT_EQ(b.data[24], 8);
    EXPECT_EQ(b.data[25], f == 0 ? 6 : 3);
    EXPECT_EQ(b.data[26], 0);
    EXPECT_EQ(b.data[27], 0);
    EXPECT_EQ(b.data[28], 0);
  }
}

struct Decoded {
  std::vector<std::array<uint8_t, 4>> pixels;  // RGBA, row-major
  int warnings = 0;
};

// Decodes with libpng, without transformations: the stored values as they are.
Decoded decode_png(const Bytes& b) {
  Decoded out;
  struct Reader {
    const Bytes* b;
    size_t at;
  } reader{&b, 0};
  // The address of out travels as the error pointer, so the warning callback can count without
  // capturing. The null error handler leaves the libpng default, which jumps back to the setjmp
  // below.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out, nullptr,
                                           [](png_structp p, png_const_charp) { static_cast<Decoded*>(png_get_error_ptr(p))->warnings++; });
  png_infop info = png_create_info_struct(png);
  // An error raised in a later libpng call lands here. The pixels are emptied so that a
  // half-decoded picture fails the caller's size check.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    out.pixels.clear();
    return out;
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep dst, png_size_t n) {
    Reader* r = static_cast<Reader*>(png_get_io_ptr(p));
    // libpng expects exactly n bytes and has no notion of a short read, so running out must raise
    // an error.
    if (r->at + n > r->b->size) png_error(p, "read past the end");
    std::memcpy(dst, r->b->data + r->at, n);
    r->at += n;
  });
  png_read_info(png, info);
  int type = png_get_color_type(png, info);
  std::vector<uint8_t> row(png_get_rowbytes(png, info));
  png_colorp palette = nullptr;
  int entries = 0;
  // The palette stays the property of libpng and is usable until the read struct is destroyed,
  // after the last row.
  if (type == PNG_COLOR_TYPE_PALETTE) png_get_PLTE(png, info, &palette, &entries);
  for (uint32_t y = 0; y < png_get_image_height(png, info); ++y) {
    // One pass over the rows is enough because the pictures are not interlaced, which the chunk
    // test checks.
    png_read_row(png, row.data(), nullptr);
    for (uint32_t x = 0; x < png_get_image_width(png, info); ++x) {
      if (type == PNG_COLOR_TYPE_PALETTE) {
        png_color c = palette[row[x]];
        out.pixels.push_back({c.red, c.green, c.blue, 255});
      } else {
        out.pixels.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
      }
    }
  }
  // Reads on to IEND, so warnings about the closing chunks are counted too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

// Alpha is left out of the comparison; the figure test checks it separately.
bool is_key(const std::array<uint8_t, 4>& p) { return p[0] == KEY[0] && p[1] == KEY[1] && p[2] == KEY[2]; }

TEST(FigurePng, FiguresStandOnTheColourKeyAndMoveFromFrameToFrame) {
  std::vector<std::array<uint8_t, 4>> previous;
  for (int f = 0; f < 8; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    Decoded d = decode_png(figures[f]);
    // 112,000 pixels. A failed decode has none and stops here, before the loops index into the
    // vector.
    ASSERT_EQ(d.pixels.size(), size_t(FIGURE_W * FIGURE_H));
    EXPECT_EQ(d.warnings, 0);
    size_t figure_pixels = 0, border_not_key = 0, alpha_not_opaque = 0;
    for (int y = 0; y < FIGURE_H; ++y)
      for (int x = 0; x < FIGURE_W; ++x) {
        const auto& p = d.pixels[static_cast<size_t>(y * FIGURE_W + x)];
        bool border = x == 0 || y == 0 || x == FIGURE_W - 1 || y == FIGURE_H - 1;
        figure_pixels += !is_key(p);
        border_not_key += border && !is_key(p);
        alpha_not_opaque += p[3] != 255;
      }
    EXPECT_EQ(border_not_key, 0u) << "the key colour surrounds the figures";
    EXPECT_EQ(alpha_not_opaque, 0u);
    // At least a tenth of the picture, more than 11,200 pixels, must differ from the key colour.
    EXPECT_GT(figure_pixels, size_t(FIGURE_W * FIGURE_H / 10)) << "the figures are there";
    if (f > 0) {
      // Compares neighbours only: frame 7 is not held against frame 0.
      EXPECT_NE(d.pixels, previous) << "frame repeats the one before";
    }
    previous = d.pixels;
  }
}

}  // namespace
