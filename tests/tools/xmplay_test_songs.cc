// Writes the modules of the xmplay process tests into a directory, with
// reference renders made by the library's offline renderer:
//   <name>.xm         the modules, good and bad; tune.mod a MOD module
//   tune.once.pcm     the tune once (FLAG_NO_LOOP), whole blocks, as the device gets it
//   tune.looped.pcm   the tune looping, whole blocks, 250,000 frames or more
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "player/output/offline_render.h"
#include "player/source/source.h"
#include "tests/support/xmplay_songs.h"
#include "tools/module_writers/mod_writer.h"

namespace {

bool save(const std::string& path, const void* data, size_t byte_count) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, byte_count, f) == byte_count;
  return std::fclose(f) == 0 && ok;
}

bool save(const std::string& path, const std::vector<uint8_t>& bytes) { return save(path, bytes.data(), bytes.size()); }

std::vector<int16_t> offline_samples(const std::vector<uint8_t>& file, uint32_t flags, size_t max_frames) {
  auto p = std::make_unique<xm::Player>();
  std::vector<int16_t> out;
  if (!xm::offline_open(*p, file.data(), static_cast<uint32_t>(file.size()), xm::SRC_MEMORY | flags)) return out;
  static int16_t block[xm::BLOCK_FRAMES][2];
  while (out.size() < 2 * max_frames) {
    if (xm::offline_render(*p, block) == xm::BlockResult::SONG_ENDED_NOTHING) break;
    out.insert(out.end(), &block[0][0], &block[0][0] + 2 * xm::BLOCK_FRAMES);
  }
  xm::offline_close(*p);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xmplay_test_songs <directory>\n");
    return 2;
  }
  std::string dir = std::string(argv[1]) + "/";
  using xmplay_test::steady_song;
  bool ok = true;

  std::vector<uint8_t> tune = xmw::write(xmplay_test::tune());
  ok &= save(dir + "tune.xm", tune);
  std::vector<int16_t> once = offline_samples(tune, xm::FLAG_NO_LOOP, SIZE_MAX);
  std::vector<int16_t> looped = offline_samples(tune, 0, 250000);
  ok &= save(dir + "tune.once.pcm", once.data(), once.size() * 2);
  ok &= save(dir + "tune.looped.pcm", looped.data(), looped.size() * 2);

  ok &= save(dir + "endless.xm", xmw::write(xmplay_test::endless()));
  ok &= save(dir + "names.xm", xmw::write(xmplay_test::named()));

  // A MOD of one pattern, C-4 on every fourth row: 64 rows of 6 ticks at 125 BPM (7.68 s).
  modw::Song mod;
  mod.title = "mod tune";
  mod.orders = {0};
  modw::Pattern& mod_pattern = mod.patterns.emplace_back(modw::Pattern(4));
  for (int row = 0; row < modw::ROWS; row += 4) mod_pattern.at(row, row / 4 % 4) = {428, 1, 0, 0};
  std::vector<int8_t> wave(512);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int8_t>(i % 64 < 32 ? 60 : -60);
  mod.samples.push_back(modw::make_sample(wave, 0, 256));
  ok &= save(dir + "tune.mod", modw::write(mod));
  xmw::Song long_song = steady_song(4, 64, 4, 6, 125);  // 7.68 s an order
  long_song.title = "long";
  ok &= save(dir + "long.xm", xmw::write(long_song));
  ok &= save(dir + "brief.xm", xmw::write(steady_song(1, 16, 1, 6, 125)));  // 1.92 s
  ok &= save(dir + "instant.xm", xmw::write(steady_song(1, 8, 1, 1, 125)));  // 0.16 s, less than the pre-render

  xmw::Song no_channels = steady_song(1, 8, 1, 3, 125);
  no_channels.channels = 0;
  ok &= save(dir + "no_channels.xm", xmw::write(no_channels));
  xmw::Song no_orders = steady_song(1, 8, 1, 3, 125);
  no_orders.song_length = 0;
  ok &= save(dir + "no_orders.xm", xmw::write(no_orders));
  xmw::Song many_samples = steady_song(1, 8, 1, 3, 125);
  many_samples.instruments[0].sample_count = 17;
  ok &= save(dir + "many_samples.xm", xmw::write(many_samples));
  // Cut inside the module header (a cut among the patterns plays what is there).
  std::vector<uint8_t> cut = xmw::write(steady_song(2, 8, 1, 3, 125));
  cut.resize(200);
  ok &= save(dir + "cut_short.xm", cut);
  const char text[] = "This is a text file, not a module.\n";
  ok &= save(dir + "text.xm", text, sizeof text - 1);
  ok &= save(dir + "empty.xm", text, 0);

  if (!ok || once.empty() || looped.empty()) {
    std::fprintf(stderr, "xmplay_test_songs: cannot write the songs into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
