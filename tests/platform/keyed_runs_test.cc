// A keyed picture drawn by its runs paints exactly what the keyed draw paints, clipped at every edge.
#include "platform/display/render/keyed_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace platform {
namespace {

constexpr uint32_t KEY = 0xCCFFFF;

TEST(KeyedRuns, RunsDrawWhatTheKeyedDrawDraws) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 random(20261218);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 1000; ++round) {
    // key_in_8 sets the share of key texels in eighths: at 3 about three in eight are key, and at
    // 8 the whole picture is, leaving no runs.
    const int w = between(1, 40), h = between(1, 30), key_in_8 = between(0, 8);
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    for (uint32_t& p : pixels) p = between(0, 7) < key_in_8 ? KEY : random() & 0xFFFFFF;
    const Image image{pixels.data(), w, h};
    const int width = between(1, 50), height = between(1, 40), pitch = width + between(0, 4);
    // Positions range from wholly off one side to wholly off the other, so clipping to nothing is
    // covered as well.
    const int x = between(-w - 3, width + 3), y = between(-h - 3, height + 3);
    // The buffers include the row padding and are compared whole, so a write past the visible
    // width fails too.
    std::vector<uint32_t> expected(static_cast<size_t>(pitch) * height);
    for (uint32_t& p : expected) p = random() & 0xFFFFFF;
    std::vector<uint32_t> by_runs = expected;
    draw_keyed(Surface{expected.data(), width, height, pitch}, image, KEY, x, y);
    const KeyedRuns runs = keyed_runs(image, KEY);
    draw_keyed_runs(Surface{by_runs.data(), width, height, pitch}, image, runs, x, y);
    ASSERT_EQ(by_runs, expected) << "round " << round << ": " << w << "x" << h << " at " << x << "," << y << " on "
                                 << width << "x" << height;
  }
}

TEST(KeyedRuns, RowsHoldTheirShowingRunsLeftToRight) {
  const uint32_t K = KEY;
  const std::vector<uint32_t> pixels = {1, 2, K, 3, K, K,   //
                                        K, K, K, K, K, K,   //
                                        K, 4, 5, 6, 7, 8};
  const KeyedRuns runs = keyed_runs(Image{pixels.data(), 6, 3}, KEY);
  // Row r owns the runs from row_runs[r] up to, not including, row_runs[r + 1]. The repeated 2
  // marks the all-key middle row, and the final 3 is the total.
  EXPECT_EQ(runs.row_runs, (std::vector<uint32_t>{0, 2, 2, 3}));
  ASSERT_EQ(runs.runs.size(), 3u);
  // Pairs of first column and length: the lone texel 3 in the top row is {3, 1}.
  const int expected[3][2] = {{0, 2}, {3, 1}, {1, 5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(runs.runs[i].first, expected[i][0]) << i;
    EXPECT_EQ(runs.runs[i].count, expected[i][1]) << i;
  }
}

}  // namespace
}  // namespace platform
