// The embedded pictures: each ends where its own structure says and decodes to its expected size and key.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "demo/assets.h"
#include "platform/display/picture.h"

namespace demo {
namespace {

TEST(EmbeddedPictures, DecodeToTheirSizesWithTheirColourKeys) {
  using namespace platform;
  Picture background, snowflake;
  const size_t jpeg_bytes = jpeg_extent(asset_background_jpg);
  EXPECT_EQ(jpeg_bytes, asset_background_jpg_size);
  ASSERT_TRUE(decode_jpeg(asset_background_jpg, jpeg_bytes, &background));
  EXPECT_EQ(background.width, 800);
  EXPECT_EQ(background.height, 600);

  const size_t bmp_bytes = bmp_extent(asset_snowflake_bmp);
  EXPECT_EQ(bmp_bytes, asset_snowflake_bmp_size);
  ASSERT_TRUE(decode_bmp(asset_snowflake_bmp, bmp_bytes, &snowflake));
  EXPECT_EQ(snowflake.width, 64);
  EXPECT_EQ(snowflake.height, 64);
  EXPECT_EQ(snowflake.pixels[0], 0u) << "black surroundings: the default key";

  for (int frame = 0; frame < 8; ++frame) {
    Picture figure;
    ASSERT_TRUE(decode_png(figure_pictures[frame], png_extent(figure_pictures[frame]), &figure)) << frame;
    EXPECT_EQ(figure.width, 400) << frame;
    EXPECT_EQ(figure.height, 280) << frame;
    EXPECT_EQ(figure.pixels[0], 0xCCFFFFu) << "frame " << frame << " corner is the key colour";
  }
}

// Copies of the real pictures with a few bytes changed: each decode either fails or yields a whole picture
// within the limits, and (under AddressSanitizer) never reads outside the copy.
TEST(EmbeddedPictures, DamagedCopiesFailOrDecodeCleanly) {
  using namespace platform;
  static const struct {
    const char* name;
    const unsigned char* data;
    size_t byte_count;
    bool (*decode)(const uint8_t*, size_t, Picture*);
    int tries;
  } cases[] = {
      {"background", asset_background_jpg, asset_background_jpg_size, decode_jpeg, 60},
      {"snowflake", asset_snowflake_bmp, asset_snowflake_bmp_size, decode_bmp, 400},
      {"figure 0", asset_figure0_png, png_extent(asset_figure0_png), decode_png, 150},
      {"figure 1", asset_figure1_png, png_extent(asset_figure1_png), decode_png, 150},
  };
  std::mt19937 random(20241224);
  for (const auto& c : cases) {
    int decoded = 0;
    for (int t = 0; t < c.tries; ++t) {
      std::vector<uint8_t> copy(c.data, c.data + c.byte_count);
      // Header bytes matter most, so half of the changes land in the first 1,100 bytes.
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < changes; ++k) {
        const size_t span = (random() & 1) ? std::min<size_t>(copy.size(), 1100) : copy.size();
        copy[random() % span] = static_cast<uint8_t>(random());
      }
      Picture picture;
      if (!c.decode(copy.data(), copy.size(), &picture)) continue;
      ++decoded;
      EXPECT_EQ(picture.pixels.size(), static_cast<size_t>(picture.width) * picture.height) << c.name;
      EXPECT_LE(static_cast<int64_t>(picture.width) * picture.height, MAX_PICTURE_PIXELS) << c.name;
    }
    RecordProperty(c.name, decoded);
  }
}

}  // namespace
}  // namespace demo
