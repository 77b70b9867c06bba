// A frame's draws run band by band paint exactly what the same draws paint one after the other.
#include "platform/display/render/draw_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr uint32_t KEY = 0x000000;

// Random pictures drawn opaque, keyed (by runs or not), rotated and from prepared rows, overlapping, reaching past every
// edge and across band borders, on surfaces of heights around the band height and with row padding.
TEST(DrawList, BandsPaintWhatTheDrawsPaintInTurn) {
  std::mt19937 random(20261218);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<std::vector<uint32_t>> texels(40);
  std::vector<Image> pictures;
  for (std::vector<uint32_t>& picture : texels) {
    const int w = between(1, 50), h = between(1, 80);
    picture.resize(static_cast<size_t>(w) * h);
    for (uint32_t& t : picture) t = between(0, 3) == 0 ? KEY : random() & 0xFFFFFF;
    pictures.push_back(Image{picture.data(), w, h});
  }
  DrawList list;
  for (int round = 0; round < 200; ++round) {
    const int width = between(1, 70), height = between(1, 3 * BAND_ROWS + 5), pitch = width + between(0, 3);
    std::vector<uint32_t> direct(static_cast<size_t>(pitch) * height);
    for (uint32_t& p : direct) p = random() & 0xFFFFFF;
    std::vector<uint32_t> banded = direct;
    const Surface direct_surface{direct.data(), width, height, pitch};
    const Surface banded_surface{banded.data(), width, height, pitch};
    const int draws = between(0, 12);
    std::vector<Prerotated> prepared(static_cast<size_t>(draws));  // kept until the list has run
    std::vector<KeyedRuns> keyed(static_cast<size_t>(draws));
    for (int d = 0; d < draws; ++d) {
      DrawCommand c;
      c.kind = static_cast<DrawCommand::Kind>(between(0, 3));
      c.image = pictures[between(0, 39)];
      c.key = KEY;
      c.rotation = rotation_for_degrees(between(0, 359));
      c.opacity = between(0, 3) == 0 ? 255 : between(1, 254);
      c.x = between(-60, width + 5);
      c.y = between(-90, height + 5);
      switch (c.kind) {
        case DrawCommand::Kind::opaque: draw_opaque(direct_surface, c.image, c.x, c.y); break;
        case DrawCommand::Kind::keyed:
          draw_keyed(direct_surface, c.image, c.key, c.x, c.y);
          if (between(0, 1) == 0) {
            keyed[d] = keyed_runs(c.image, c.key);
            c.runs = &keyed[d];
          }
          break;
        case DrawCommand::Kind::rotated:
          draw_rotated(direct_surface, c.image, c.key, c.x, c.y, c.rotation, c.opacity);
          break;
        case DrawCommand::Kind::prerotated:
          ASSERT_TRUE(prerotate(c.image, KEY, c.rotation, nullptr, &prepared[d]));
          c.prepared = &prepared[d];
          draw_prerotated(direct_surface, *c.prepared, c.x, c.y, c.opacity);
          break;
      }
      list.add(c, banded_surface);
    }
    list.run(banded_surface);
    ASSERT_TRUE(list.empty());
    ASSERT_EQ(banded, direct) << "round " << round << ": " << width << "x" << height << ", " << draws << " draws";
  }
}

}  // namespace
}  // namespace platform
