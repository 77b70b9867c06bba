// XM loader against hostile input: a rich module cut at every byte, and files
// that declare far more than they hold must stay within the memory bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/services/heap.h"
#include "player/loader/loader.h"
#include "tests/support/load_song.h"
#include "tests/support/rich_song.h"
#include "tools/module_writers/xm_writer.h"

namespace {

void put32(std::vector<uint8_t>& file, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Cut inside the module header the load fails; cut anywhere later it loads
// with a warning, whatever was read whole kept as it is.
TEST(LoaderCut, EveryCutAfterTheHeaderLoads) {
  xmw::Song song = rich_song();
  std::vector<uint8_t> file = xmw::write(song);
  LoadedSong full;
  ASSERT_EQ(full.load(file), 1u) << full.error.text;
  const xm::Sample& whole = *full.m.instruments[2].samples[0];
  size_t last_data_bytes = 2 * whole.length;
  size_t last_data_at = file.size() - last_data_bytes;
  xmw::Song patterns_only = song;
  patterns_only.instruments.clear();
  size_t instruments_at = xmw::write(patterns_only).size();
  constexpr size_t HEADER_BYTES = 336;

  LoadedSong cut;
  for (size_t kept = 0; kept <= file.size(); ++kept) {
    uint32_t want = kept >= HEADER_BYTES ? 1 : 0;
    ASSERT_EQ(cut.load(file, kept), want) << "cut at " << kept << ": " << cut.error.text;
    ASSERT_LE(cut.heap_used(), xm::load_memory_bound(kept)) << "cut at " << kept;
    if (!want) {
      // Too short for the ID text, it is not taken for a module at all.
      ASSERT_EQ(cut.error.failure, kept < 17 ? xm::LOAD_NOT_A_MODULE : xm::LOAD_CUT_SHORT)
          << "cut at " << kept << ": " << cut.error.text;
      continue;
    }
    ASSERT_EQ(cut.error.warning[0] != '\0', kept < file.size()) << "cut at " << kept;
    ASSERT_EQ(cut.m.pattern_count, full.m.pattern_count) << "cut at " << kept;
    if (kept < instruments_at) {
      // Cut among the patterns: each pattern is as in the whole file up to
      // its last whole row, empty from there on, and no instrument is there.
      for (uint32_t p = 0; p < cut.m.pattern_count; ++p) {
        const xm::Pattern& a = cut.m.patterns[p];
        const xm::Pattern& b = full.m.patterns[p];
        if (!a.cells || !b.cells) continue;
        for (uint32_t k = 0; k < std::min<uint32_t>(a.row_count, b.row_count) * cut.m.channel_count; ++k) {
          const xm::Cell& x = a.cells[k];
          const xm::Cell& y = b.cells[k];
          bool empty = x.note == 0 && x.instrument == 0 && x.volume_byte == 0 && x.effect == 0 && x.param == 0;
          bool same = x.note == y.note && x.instrument == y.instrument && x.volume_byte == y.volume_byte &&
                      x.effect == y.effect && x.param == y.param;
          ASSERT_TRUE(empty || same) << "cut at " << kept << ", pattern " << p << ", cell " << k;
        }
      }
      for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(cut.m.instruments[i].samples[0], nullptr) << "cut at " << kept;
      continue;
    }
    if (kept <= last_data_at) {
      // Nothing of the last instrument's sample arrived.
      ASSERT_EQ(cut.m.instruments[2].samples[0], nullptr) << "cut at " << kept;
      continue;
    }
    // Everything before the cut as in the whole file; the cut sample keeps its length.
    const xm::Sample& s = *cut.m.instruments[2].samples[0];
    ASSERT_EQ(s.length, whole.length);
    size_t frames_present = (kept - last_data_at) / 2;
    for (size_t j = 0; j < frames_present; ++j) ASSERT_EQ(s.data[j], whole.data[j]) << kept << " entry " << j;
    for (size_t j = frames_present + 1; j < s.length; ++j)
      ASSERT_EQ(s.data[j], s.data[frames_present]) << kept << " entry " << j;
    const xm::Sample& coded = *cut.m.instruments[0].samples[2];
    ASSERT_EQ(0, std::memcmp(coded.data, full.m.instruments[0].samples[2]->data, (coded.length + 3) * 2));
  }
}

// Any single byte at its largest value: every header field gets its most
// hostile setting once. The load may succeed or fail, but stays in bounds.
TEST(LoaderCorrupt, EveryByteAtItsLargestValueLoadsOrFailsWithAReason) {
  std::vector<uint8_t> file = xmw::write(rich_song());
  LoadedSong loaded;
  for (size_t at = 0; at < file.size(); ++at) {
    std::vector<uint8_t> bad = file;
    bad[at] = 0xFF;
    if (loaded.load(bad) == 0) {
      ASSERT_NE(loaded.error.failure, xm::LOAD_OK) << "byte " << at;
      ASSERT_NE(loaded.error.text[0], '\0') << "byte " << at;
    }
    ASSERT_LE(loaded.heap_used(), xm::load_memory_bound(bad.size())) << "byte " << at;
  }
}

// Writes a module whose later instruments all seek back onto the first one's
// sample, so that the same data would be loaded again and again.
std::vector<uint8_t> sample_data_reused() {
  xmw::Song song;
  song.channels = 1;
  song.orders = {0};
  song.patterns.emplace_back(1, 1);
  song.instruments.emplace_back().samples = {xmw::Sample::pcm8(std::vector<int16_t>(20000, 1))};
  size_t second_at = xmw::write(song).size();
  song.instruments.push_back(song.instruments[0]);
  song.instrument_count = 255;
  std::vector<uint8_t> file = xmw::write(song);
  // Back to the first sample's header: every instrument from the second on starts here.
  put32(file, second_at, static_cast<uint32_t>(-(20000 + 40)));
  return file;
}

// 64 channels, 255 patterns created from the order table, and a sample of
// 4,194,303 frames of which ten bytes are present.
std::vector<uint8_t> largest_constant_part() {
  xmw::Song song;
  song.channels = 64;
  song.orders = {255};
  song.patterns.emplace_back(1, 64);
  xmw::Sample s = xmw::Sample::pcm8(std::vector<int16_t>(10, 3));
  s.length_bytes = 4194303;
  song.instruments.emplace_back().samples = {s};
  return xmw::write(song);
}

// 255 instruments reading the same header over and over, each with 16 empty samples.
std::vector<uint8_t> instruments_reread() {
  xmw::Song song;
  song.channels = 1;
  song.orders = {0};
  song.patterns.emplace_back(1, 1);
  xmw::Instrument& ins = song.instruments.emplace_back();
  ins.samples.resize(16);
  ins.header_size = 0;
  ins.sample_header_size = 0;
  song.instrument_count = 255;
  std::vector<uint8_t> file = xmw::write(song);
  file.resize(file.size() + 241, 0);  // the 0-byte header is still read as 241 bytes
  size_t at = file.size() - 241;
  put32(file, at, 0);
  file[at + 27] = 16;
  return file;
}

TEST(LoaderMemory, DeclaredSizesStayInProportionToTheFile) {
  static const struct {
    const char* name;
    std::vector<uint8_t> (*file)();
    uint32_t result;
    xm::LoadFailure failure;
  } cases[] = {
      {"65535 patterns declared",
       [] {
         xmw::Song s;
         s.orders = {0};
         s.pattern_count = 65535;
         return xmw::write(s);
       },
       1, xm::LOAD_OK},  // cut short: what is there plays
      {"256 rows of 64 channels in ten bytes",
       [] {
         xmw::Song s;
         s.channels = 64;
         s.orders = {0};
         s.patterns.emplace_back().rows = 256;
         s.patterns[0].raw_data = std::vector<uint8_t>(10, 0x80);
         return xmw::write(s);
       },
       1, xm::LOAD_OK},  // cut short: ten cells, the rest empty
      {"16 samples of 4,194,303 frames with no data",
       [] {
         xmw::Song s;
         s.orders = {0};
         s.patterns.emplace_back(1, 4);
         xmw::Sample big = xmw::Sample::pcm8({});
         big.length_bytes = 4194303;
         s.instruments.emplace_back().samples.assign(16, big);
         return xmw::write(s);
       },
       1, xm::LOAD_OK},  // all 16 empty: the file ends before their data
      {"sample data loaded again by later instruments", sample_data_reused, 0, xm::LOAD_DATA_REUSED},
      {"largest constant part", largest_constant_part, 1, xm::LOAD_OK},
      {"instruments re-read", instruments_reread, 1, xm::LOAD_OK},
      {"4-bit coded data, the densest",
       [] {
         xmw::Song s;
         s.orders = {0};
         s.patterns.emplace_back(1, 4);
         s.instruments.emplace_back().samples = {xmw::Sample::adpcm4({1}, std::vector<uint8_t>(200000, 0))};
         return xmw::write(s);
       },
       1, xm::LOAD_OK},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> file = c.file();
    LoadedSong loaded;
    EXPECT_EQ(loaded.load(file), c.result) << c.name << ": " << loaded.error.text;
    EXPECT_EQ(loaded.error.failure, c.failure) << c.name << ": " << loaded.error.text;
    EXPECT_LE(loaded.heap_used(), xm::load_memory_bound(file.size())) << c.name;
  }
}

TEST(Heap, BlocksAreZeroedAndTheLimitHolds) {
  platform::Heap* heap = platform::heap_create(1000);
  ASSERT_NE(heap, nullptr);
  auto* a = static_cast<uint8_t*>(platform::heap_alloc(heap, 600));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::count(a, a + 600, 0), 600);
  EXPECT_EQ(platform::heap_alloc(heap, 401), nullptr);  // would pass the limit
  EXPECT_NE(platform::heap_alloc(heap, 400), nullptr);
  EXPECT_EQ(platform::heap_bytes_used(heap), 1000u);
  EXPECT_EQ(platform::heap_alloc(heap, SIZE_MAX), nullptr);
  platform::heap_destroy(heap);
  EXPECT_EQ(platform::heap_alloc(nullptr, 1), nullptr);

  // Without a limit, a request that cannot be met fails instead of wrapping around.
  heap = platform::heap_create(SIZE_MAX);
  EXPECT_EQ(platform::heap_alloc(heap, SIZE_MAX), nullptr);
  EXPECT_EQ(platform::heap_alloc(heap, SIZE_MAX - 8), nullptr);
  platform::heap_destroy(heap);
}

// Small and large blocks (large ones may be mapped on their own, small ones
// cut from shared regions, several of them here) are zeroed, aligned for any
// type, writable to their last byte and apart from each other.
TEST(Heap, BlocksOfEverySizeAreZeroedAlignedAndSeparate) {
  platform::Heap* heap = platform::heap_create();
  ASSERT_NE(heap, nullptr);
  std::vector<size_t> sizes = {0, 1, 100, 4080, 16367, 16368, 16384, 65536, 1000000, 3};
  for (int i = 0; i < 300; ++i) sizes.push_back(9000 + i * 13);  // 3 MB of small blocks
  std::vector<std::pair<uint8_t*, size_t>> blocks;
  for (size_t size : sizes) {
    auto* b = static_cast<uint8_t*>(platform::heap_alloc(heap, size));
    ASSERT_NE(b, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t), 0u) << size;
    EXPECT_EQ(std::count(b, b + size, 0), static_cast<ptrdiff_t>(size)) << size;
    // A block of 0 bytes still has an address of its own.
    for (const auto& [other, other_size] : blocks)
      ASSERT_TRUE(b + std::max<size_t>(size, 1) <= other || other + std::max<size_t>(other_size, 1) <= b) << size;
    std::fill(b, b + size, static_cast<uint8_t>(blocks.size() + 1));
    blocks.emplace_back(b, size);
  }
  for (size_t i = 0; i < blocks.size(); ++i) {
    auto [b, size] = blocks[i];
    EXPECT_EQ(std::count(b, b + size, static_cast<uint8_t>(i + 1)), static_cast<ptrdiff_t>(size)) << size;
  }
  platform::heap_destroy(heap);
}

}  // namespace
