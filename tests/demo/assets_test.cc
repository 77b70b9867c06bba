// The embedded pictures: each ends where its own structure says and decodes to its expected size and key.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "demo/assets.h"
#include "demo/music.h"
#include "platform/display/pictures/picture.h"
#include "platform/services/resource.h"
#include "xmplayer_render.h"

extern "C" {
extern const unsigned char asset_music_xm[];
extern const uint64_t asset_music_xm_size;
}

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

// The module is a resource of the executable, by name and by number, and plays from there exactly as from
// memory.
TEST(EmbeddedMusic, PlaysAsAResourceByNameAndNumber) {
  demo::stop_music();  // harmless with nothing playing; links the demo's music, which registers the resource
  const char* sources[] = {"MUSIC", "music", platform::int_resource(demo::MUSIC_RESOURCE_ID)};
  for (const char* source : sources) {
    char why[128] = "";
    PlayerRender* from_resource = player_render_open(source, 0, SRC_RESOURCE, why, sizeof why);
    ASSERT_NE(from_resource, nullptr) << why;
    PlayerRender* from_memory = player_render_open(asset_music_xm, static_cast<uint32_t>(asset_music_xm_size),
                                                   SRC_MEMORY, why, sizeof why);
    ASSERT_NE(from_memory, nullptr) << why;
    std::vector<int16_t> a(2 * 4096), b(2 * 4096);
    EXPECT_EQ(player_render_frames(from_resource, a.data(), 4096), 4096u);
    EXPECT_EQ(player_render_frames(from_memory, b.data(), 4096), 4096u);
    EXPECT_EQ(a, b);
    player_render_close(from_resource);
    player_render_close(from_memory);
  }
  EXPECT_EQ(player_render_open("NO SUCH MODULE", 0, SRC_RESOURCE, nullptr, 0), nullptr);
}
