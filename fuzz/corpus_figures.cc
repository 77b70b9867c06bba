// Replays module files (or every file of directories) through load and
// offline render and prints the figures of the worst ones: render time per
// second of audio and song heap per input. Build it optimised, without
// sanitizers, for figures that mean something.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/render_one/render_one.h"
#include "player/output/offline_render.h"

namespace {

struct Worst {
  double value = 0;
  std::string path;
};

void run_file(xm::Player& p, const std::filesystem::path& path, Worst& slowest, Worst& largest, Worst& nearest,
              size_t& files, size_t& loaded) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Every input that loads is played for the fuzzer's full RENDER_SECONDS_MAX,
  // however short its ticks.
  render_one::PlayChoice how = render_one::play_choice(bytes.data(), bytes.size());
  render_one::RunReport r = render_one::load_only(p, bytes.data(), bytes.size(), how);
  double seconds = 0;
  if (r.loaded) {
    auto start = std::chrono::steady_clock::now();
    r.blocks_rendered = render_one::render_loaded(p, render_one::RENDER_BLOCKS_MAX, how);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    xm::offline_close(p);
  }
  ++files;
  if (r.heap_bytes > largest.value) largest = {static_cast<double>(r.heap_bytes), path.string()};
  double share = double(r.heap_bytes) / double(xm::load_memory_bound(bytes.size()));
  if (share > nearest.value) nearest = {share, path.string()};
  if (!r.loaded || r.blocks_rendered == 0) return;
  ++loaded;
  double audio_seconds = r.blocks_rendered * double(xm::BLOCK_FRAMES) / xm::OUTPUT_RATE;
  if (seconds / audio_seconds > slowest.value) slowest = {seconds / audio_seconds, path.string()};
}

}  // namespace

int main(int argc, char** argv) {
  auto p = std::make_unique<xm::Player>();
  Worst slowest, largest, nearest;
  size_t files = 0, loaded = 0;
  for (int i = 1; i < argc; ++i) {
    std::filesystem::path arg = argv[i];
    if (std::filesystem::is_directory(arg)) {
      for (const auto& e : std::filesystem::directory_iterator(arg))
        if (e.is_regular_file()) run_file(*p, e.path(), slowest, largest, nearest, files, loaded);
    } else {
      run_file(*p, arg, slowest, largest, nearest, files, loaded);
    }
  }
  std::printf("inputs: %zu, loaded and rendered: %zu\n", files, loaded);
  std::printf("slowest render: %.2f ms per second of audio (%s)\n", slowest.value * 1000, slowest.path.c_str());
  std::printf("largest song heap: %.0f bytes (%s)\n", largest.value, largest.path.c_str());
  std::printf("nearest the loader's memory bound: %.1f%% of it (%s)\n", nearest.value * 100, nearest.path.c_str());
  return 0;
}
