// The embedded pictures: each ends where its own structure says and decodes to its expected size and key.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace demo
