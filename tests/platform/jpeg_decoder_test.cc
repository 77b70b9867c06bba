// JPEG decoder: 4:2:0 with restart markers and application segments, grey, extent; damaged files fail.
#include <cstdio>  // jpeglib.h needs FILE declared first

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/display/pictures/picture.h"

namespace platform {
namespace {

using Bytes = std::vector<uint8_t>;

// A 16-pixel block is exactly one MCU when luma is sampled 2x2, so each MCU holds a single flat
// colour and chroma subsampling never mixes two blocks. The picture is 4 by 3 MCUs; a size that is
// not a multiple of BLOCK would break this.
constexpr int WIDTH = 64, HEIGHT = 48, BLOCK = 16;

// Rows hold four blocks, so the third row repeats the first: block (1, 2) gives (2 * 4 + 1) % 8 =
// 1, which is 0x1E8C32.
uint32_t block_colour(int bx, int by) {
  static const uint32_t colours[] = {0xC81E3C, 0x1E8C32, 0x2846B4, 0xF0F0F0, 0x202020, 0xCCFFFF, 0x808000, 0x5A3C78};
  return colours[(by * 4 + bx) % 8];
}

// Encodes blocks of flat colour as a baseline JPEG: luma sampled 2x2, chroma 1x1, a restart marker every
// two MCUs, and application segments (Exif, ICC, image resources, Adobe colour transform) before the tables.
Bytes encode(bool grey) {
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  // The error manager has to be in place before jpeg_create_compress, which already reports
  // through it.
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  // A null buffer and zero size make jpeg_mem_dest allocate the output with malloc and grow it as
  // needed; it is freed by hand below.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = WIDTH;
  c.image_height = HEIGHT;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space and overwrite the sampling factors, so this call sits
  // between the two.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (!grey) {
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 2;
    c.comp_info[1].h_samp_factor = c.comp_info[1].v_samp_factor = 1;
    c.comp_info[2].h_samp_factor = c.comp_info[2].v_samp_factor = 1;
  }
  // Counted in MCUs: the 12 MCUs of the colour picture form six intervals, separated by RST0 to
  // RST4.
  c.restart_interval = 2;
  jpeg_start_compress(&c, TRUE);
  const Bytes exif = {'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xD9, 0xFF, 0xD8};  // marker-like bytes inside a segment
  const Bytes icc = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1, 0, 0, 0, 0};
  const Bytes resources = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
  // The last byte is the colour transform: 1 says the three components are YCbCr, 0 says none was
  // applied.
  const Bytes adobe = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, static_cast<uint8_t>(grey ? 0 : 1)};
  // libjpeg accepts extra markers only after jpeg_start_compress and before the first scanline.
  jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  jpeg_write_marker(&c, JPEG_APP0 + 2, icc.data(), static_cast<unsigned>(icc.size()));
  jpeg_write_marker(&c, JPEG_APP0 + 13, resources.data(), static_cast<unsigned>(resources.size()));
  jpeg_write_marker(&c, JPEG_APP0 + 14, adobe.data(), static_cast<unsigned>(adobe.size()));
  std::vector<JSAMPLE> row(WIDTH * 3);
  while (c.next_scanline < HEIGHT) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < WIDTH; ++x) {
      uint32_t colour = block_colour(x / BLOCK, y / BLOCK);
      if (grey) {
        // Grey takes the green byte as its sample, so 0xC81E3C becomes 0x1E; only the first WIDTH
        // entries of the row are then used.
        row[x] = static_cast<JSAMPLE>(colour >> 8);
      } else {
        row[3 * x] = static_cast<JSAMPLE>(colour >> 16);
        row[3 * x + 1] = static_cast<JSAMPLE>(colour >> 8);
        row[3 * x + 2] = static_cast<JSAMPLE>(colour);
      }
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&c, &line, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // out and size are final only after jpeg_finish_compress, and destroying the compressor does not
  // free the buffer.
  Bytes file(out, out + size);
  std::free(out);
  return file;
}

// Returns the offset of the 0xFF byte of the first match, or 0 for none, which is unambiguous
// because a JPEG starts with FF D8. It scans bytes without following segments, so a search for D8
// or D9 could stop inside the Exif data.
size_t find_marker(const Bytes& file, uint8_t marker) {
  for (size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == marker) return i;
  return 0;
}

int channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

TEST(JpegDecoder, ColourWithRestartMarkersAndApplicationSegments) {
  const Bytes file = encode(false);
  ASSERT_NE(find_marker(file, 0xD0), 0u) << "the test picture should carry restart markers";
  ASSERT_NE(find_marker(file, 0xEE), 0u) << "and an Adobe segment";
  Picture p;
  ASSERT_TRUE(decode_jpeg(file.data(), file.size(), &p));
  ASSERT_EQ(p.width, WIDTH);
  ASSERT_EQ(p.height, HEIGHT);
  for (int by = 0; by < HEIGHT / BLOCK; ++by) {
    for (int bx = 0; bx < WIDTH / BLOCK; ++bx) {
      const uint32_t want = block_colour(bx, by);
      // Samples the centre of the block, away from its edges: block (1, 2) reads row 40, column
      // 24, index 2584. The tolerance of 6 below absorbs quantisation and colour conversion
      // rounding.
      const uint32_t got = p.pixels[(by * BLOCK + BLOCK / 2) * WIDTH + bx * BLOCK + BLOCK / 2];
      EXPECT_EQ(got >> 24, 0u);
      for (int shift : {16, 8, 0})
        EXPECT_NEAR(channel(got, shift), channel(want, shift), 6) << "block " << bx << "," << by;
    }
  }
}

// Compares the channels with each other and not with the source, so lossy coding needs no
// tolerance here.
TEST(JpegDecoder, GreyComesOutAsEqualChannels) {
  const Bytes file = encode(true);
  Picture p;
  ASSERT_TRUE(decode_jpeg(file.data(), file.size(), &p));
  for (uint32_t pixel : p.pixels) {
    ASSERT_EQ(channel(pixel, 16), channel(pixel, 8));
    ASSERT_EQ(channel(pixel, 8), channel(pixel, 0));
  }
}

TEST(JpegDecoder, ExtentFindsTheEndOfImageMarker) {
  Bytes file = encode(false);
  const size_t size = file.size();
  file.insert(file.end(), {0x00, 0xFF, 0xD9, 0x12});  // whatever follows in memory
  // jpeg_extent gets no length. It must step over the FF D9 inside the Exif segment and also stop
  // before the second one appended here.
  EXPECT_EQ(jpeg_extent(file.data()), size);
  Bytes not_a_marker = file;
  // Offset 2 is the 0xFF that opens the first marker after FF D8.
  not_a_marker[2] = 0x12;
  EXPECT_EQ(jpeg_extent(not_a_marker.data()), 0u);
}

TEST(JpegDecoder, EveryCutShortFileFails) {
  const Bytes file = encode(false);
  for (size_t length = 0; length < file.size(); ++length) {
    Picture p;
    EXPECT_FALSE(decode_jpeg(file.data(), length, &p)) << "cut at " << length;
  }
}

TEST(JpegDecoder, CorruptedFilesFail) {
  const Bytes good = encode(false);
  // Offsets from the FF byte of SOF: length at 2 and 3, sample precision at 4, height at 5 and 6.
  // In DHT the code counts start at 5, so offset 6 counts the 2-bit codes, of which at most four
  // can exist.
  const size_t sof = find_marker(good, 0xC0), dht = find_marker(good, 0xC4), rst = find_marker(good, 0xD0);
  // A 0 here means the marker was not found, and the patches would land in the file's first bytes
  // instead.
  ASSERT_TRUE(sof && dht && rst);
  static const struct {
    const char* name;
    size_t (*where)(size_t sof, size_t dht, size_t rst);
    uint8_t value;
  } cases[] = {
      {"12-bit samples", [](size_t s, size_t, size_t) { return s + 4; }, 12},
      {"zero height", [](size_t s, size_t, size_t) { return s + 6; }, 0},
      {"Huffman table over-full", [](size_t, size_t d, size_t) { return d + 6; }, 0xFF},
      {"restart marker out of sequence", [](size_t, size_t, size_t r) { return r + 1; }, 0xD5},
      {"SOF length wrong", [](size_t s, size_t, size_t) { return s + 3; }, 3},
  };
  for (const auto& c : cases) {
    Bytes file = good;
    // Height takes two bytes, and the table patches only the low one; clearing the high byte keeps
    // the case valid for any HEIGHT.
    if (std::strcmp(c.name, "zero height") == 0) file[sof + 5] = 0;
    file[c.where(sof, dht, rst)] = c.value;
    Picture p;
    EXPECT_FALSE(decode_jpeg(file.data(), file.size(), &p)) << c.name;
  }
}

}  // namespace
}  // namespace platform
