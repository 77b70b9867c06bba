// The demo's module cut at every byte offset and with random bytes changed:
// each version loads or fails with a reason, plays without reading outside
// its song and stays within the loader's memory bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "tests/support/render_one/render_one.h"

namespace {

std::vector<uint8_t> demo_module() {
  std::ifstream in(XMAS_SOURCE_DIR "/demo/assets/music.xm", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A copy in a block of exactly its size, so that AddressSanitizer sees a read past the end.
struct ExactCopy {
  ExactCopy(const std::vector<uint8_t>& v, size_t n) : bytes(new uint8_t[n]), size(n) {
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), bytes.get());
  }
  std::unique_ptr<uint8_t[]> bytes;
  size_t size;
};

TEST(HostileDemoModule, PlaysWhole) {
  std::vector<uint8_t> file = demo_module();
  ASSERT_GT(file.size(), 336u) << "demo/assets/music.xm is missing";
  auto p = std::make_unique<xm::Player>();
  render_one::RunReport r = render_one::load_and_render(*p, file.data(), file.size());
  ASSERT_TRUE(r.loaded) << r.why.text;
  EXPECT_EQ(r.blocks_rendered, render_one::RENDER_BLOCKS_MAX);
}

// A cut after the patterns loads, with what is missing silent; what loads
// plays one block, the rest fails as cut short (or, shorter than the ID
// text, as not a module at all).
TEST(HostileDemoModule, CutAtEveryByte) {
  std::vector<uint8_t> file = demo_module();
  ASSERT_GT(file.size(), 336u);
  auto p = std::make_unique<xm::Player>();
  size_t first_loading_cut = 0;
  for (size_t kept = 0; kept < file.size(); ++kept) {
    ExactCopy cut(file, kept);
    render_one::RunReport r = render_one::load_and_render(*p, cut.bytes.get(), cut.size, 1);
    ASSERT_LE(r.heap_bytes, xm::load_memory_bound(kept)) << "cut at " << kept;
    if (r.loaded) {
      ASSERT_EQ(r.blocks_rendered, 1u) << "cut at " << kept;
      if (!first_loading_cut) first_loading_cut = kept;
    } else {
      ASSERT_EQ(first_loading_cut, 0u) << "cut at " << kept << " fails after a shorter cut loaded: " << r.why.text;
      ASSERT_EQ(r.why.failure, kept < 17 ? xm::LOAD_NOT_A_MODULE : xm::LOAD_CUT_SHORT)
          << "cut at " << kept << ": " << r.why.text;
    }
  }
}

// 1..8 random bytes set to random values, many times over, each version
// played for a second.
TEST(HostileDemoModule, RandomBytesChanged) {
  std::vector<uint8_t> file = demo_module();
  ASSERT_GT(file.size(), 336u);
  auto p = std::make_unique<xm::Player>();
  std::mt19937 rng(20241224);
  std::uniform_int_distribution<size_t> position(0, file.size() - 1);
  std::uniform_int_distribution<int> value(0, 255), count(1, 8);
  constexpr uint32_t one_second = xm::OUTPUT_RATE / xm::BLOCK_FRAMES;
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = file;
    for (int n = count(rng); n > 0; --n) bad[position(rng)] = static_cast<uint8_t>(value(rng));
    ExactCopy copy(bad, bad.size());
    render_one::RunReport r = render_one::load_and_render(*p, copy.bytes.get(), copy.size, one_second);
    if (r.loaded) {
      ++loaded;
    } else {
      ASSERT_NE(r.why.text[0], '\0') << "round " << round;
    }
    ASSERT_LE(r.heap_bytes, xm::load_memory_bound(bad.size())) << "round " << round;
  }
  EXPECT_GT(loaded, 0);  // most changes hit sample data, which any value leaves loadable
}

}  // namespace
