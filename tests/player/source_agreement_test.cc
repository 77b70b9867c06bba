// The same bytes read and load the same way through the file source as from memory: random
// read and seek steps around the cache blocks, and damaged modules that seek past their end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/support/seed_songs.h"
#include "player/source/source.h"
#include "tests/support/render_one/source_agreement.h"

namespace {

std::string temp_path(const char* name) { return testing::TempDir() + "xmas_agreement_" + name; }

TEST(SourceAgreement, FileReadsLikeMemoryUnderRandomSteps) {
  constexpr uint32_t B = xm::FILE_CACHE_BYTES;
  std::mt19937 random(2024);
  for (uint32_t size : {0u, 1u, 100u, B - 1, B, B + 1, 3 * B + 17}) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    std::vector<render_one::SourceStep> steps;
    for (int i = 0; i < 300; ++i) {
      auto kind = static_cast<render_one::SourceStep::Kind>(random() % 3);
      // Mostly small reads and nearby seeks, now and then a long read or a seek far away.
      int32_t value = random() % 8 == 0 ? static_cast<int32_t>(random() % (4 * B))
                                        : static_cast<int32_t>(random() % 600) - (kind == render_one::SourceStep::SEEK_RELATIVE ? 300 : 0);
      if (kind == render_one::SourceStep::SEEK_ABSOLUTE && random() % 4 == 0) value = static_cast<int32_t>(size + random() % 3) - 1;
      if (kind == render_one::SourceStep::READ && value < 0) value = -value;
      steps.push_back({kind, value});
    }
    EXPECT_EQ(render_one::file_reads_differ(bytes.data(), bytes.size(), steps, temp_path("steps")), "") << size;
  }
}

// Offset of instrument 1's header: after the module header and every pattern.
size_t first_instrument(const std::vector<uint8_t>& xm) {
  auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, &xm[at], 4); return v; };
  size_t at = 60 + u32(60);
  for (uint16_t p = 0, patterns = static_cast<uint16_t>(xm[70] | xm[71] << 8); p < patterns && at + 9 <= xm.size(); ++p)
    at += u32(at) + (xm[at + 7] | xm[at + 8] << 8);
  return at;  // the file's length or beyond for a song without instruments
}

// Each seed song with one 32-bit word replaced by a size far past the end (the fault seen in the
// field was instrument 1's header size 0x280001) or by all ones.
TEST(SourceAgreement, DamagedModulesLoadAlikeFromFileAndMemory) {
  int damaged = 0;
  for (const auto& [name, song] : xmfuzz::seed_songs()) {
    const std::vector<uint8_t> bytes = xmw::write(song);
    std::vector<size_t> offsets;
    if (first_instrument(bytes) + 4 <= bytes.size()) offsets.push_back(first_instrument(bytes));
    for (size_t at = 0; at + 4 <= bytes.size() && at < 1024; at += 4) offsets.push_back(at);
    for (size_t at : offsets) {
      for (uint32_t word : {0x280001u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> copy = bytes;
        std::memcpy(&copy[at], &word, 4);
        EXPECT_EQ(render_one::file_load_differs(copy.data(), copy.size(), temp_path("load"), 2), "")
            << name << " with " << std::hex << word << " at " << std::dec << at;
        ++damaged;
      }
    }
  }
  EXPECT_GT(damaged, 1000);
}

}  // namespace
