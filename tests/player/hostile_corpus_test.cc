// The fuzzer's seed modules and every input it ever found (fuzz/regressions/)
// replayed through load and offline render in the ordinary test build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/render_one/render_one.h"
#include "tests/support/mod_seed_songs.h"
#include "tests/support/seed_songs.h"

namespace {

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HostileCorpus, SeedModulesLoadAndPlay) {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  for (const auto& [name, song] : xmfuzz::seed_songs()) seeds.emplace_back(name, xmw::write(song));
  for (const auto& [name, song] : xmfuzz::mod_seed_songs()) seeds.emplace_back(name, modw::write(song));
  auto p = std::make_unique<xm::Player>();
  for (const auto& [name, file] : seeds) {
    render_one::RunReport r = render_one::load_and_render(*p, file.data(), file.size());
    EXPECT_TRUE(r.loaded) << name << ": " << r.why.text;
    EXPECT_GT(r.blocks_rendered, 0u) << name;
    EXPECT_LE(r.heap_bytes, xm::load_memory_bound(file.size())) << name;
  }
}

// Each input is read into a block of exactly its size, so that a read past
// its end shows under AddressSanitizer.
TEST(HostileCorpus, RegressionInputsLoadOrFailCleanly) {
  std::vector<std::filesystem::path> inputs;
  for (const auto& e : std::filesystem::directory_iterator(XMAS_SOURCE_DIR "/fuzz/regressions"))
    if (e.is_regular_file() && e.path().filename() != "README.md") inputs.push_back(e.path());
  if (inputs.empty()) GTEST_SKIP() << "fuzz/regressions holds no inputs: the fuzzer has found nothing to keep yet";
  auto p = std::make_unique<xm::Player>();
  for (const auto& path : inputs) {
    std::vector<uint8_t> bytes = read_file(path);
    auto exact = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), exact.get());
    render_one::RunReport r = render_one::load_and_render(*p, exact.get(), bytes.size());
    if (!r.loaded) {
      EXPECT_NE(r.why.text[0], '\0') << path.filename();
    }
    EXPECT_LE(r.heap_bytes, xm::load_memory_bound(bytes.size())) << path.filename();
  }
}

}  // namespace
