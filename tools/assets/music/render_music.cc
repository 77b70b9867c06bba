// render_music: plays an XM module once through the player's offline renderer
// and writes it as a 48 kHz 16-bit stereo WAV file, printing its levels.
//
//   render_music <module.xm> <output.wav> [channel...]
//
// With channel numbers (1-based) given, only those channels are heard: the
// cells of the others are emptied after loading, so one part can be checked
// on its own; speed, tempo and global volume effects are kept.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "player/output/offline_render.h"
#include "player/source/source.h"

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_music <module.xm> <output.wav> [channel...]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (module.empty()) {
    std::fprintf(stderr, "render_music: cannot read %s\n", argv[1]);
    return 1;
  }
  auto player = std::make_unique<xm::Player>();
  xm::LoadError why{};
  if (!xm::offline_open(*player, module.data(), static_cast<uint32_t>(module.size()), xm::SRC_MEMORY | xm::FLAG_NO_LOOP, &why)) {
    std::fprintf(stderr, "render_music: %s does not load\n", argv[1]);
    return 1;
  }
  if (argc > 3) {
    xm::Module& m = player->module;
    std::vector<bool> keep(m.channel_count, false);
    for (int i = 3; i < argc; ++i) {
      int ch = std::atoi(argv[i]);
      if (ch >= 1 && ch <= static_cast<int>(m.channel_count)) keep[static_cast<size_t>(ch - 1)] = true;
    }
    for (uint32_t p = 0; p < m.pattern_count; ++p) {
      xm::Pattern& pat = m.patterns[p];
      if (!pat.cells) continue;
      for (uint32_t r = 0; r < pat.row_count; ++r)
        for (uint32_t c = 0; c < m.channel_count; ++c)
          if (!keep[c]) {
            // Speed, tempo and global volume stay: they time the whole song.
            xm::Cell& cell = pat.cells[r * m.channel_count + c];
            bool song_wide = cell.effect == 15 || cell.effect == 16;
            cell = song_wide ? xm::Cell{0, 0, 0, cell.effect, cell.param} : xm::Cell{};
          }
    }
  }

  std::vector<int16_t> pcm;
  int16_t block[xm::BLOCK_FRAMES][2];
  for (;;) {
    xm::BlockResult r = xm::offline_render(*player, block);
    if (r == xm::BlockResult::SONG_ENDED_NOTHING) break;
    for (auto& frame : block) pcm.insert(pcm.end(), {frame[0], frame[1]});
    if (r == xm::BlockResult::SONG_ENDED_AFTER_THIS) break;
    if (pcm.size() > 2u * xm::OUTPUT_RATE * 60 * 20) {
      std::fprintf(stderr, "render_music: no end after 20 minutes\n");
      return 1;
    }
  }
  xm::offline_close(*player);

  double sum = 0;
  int peak = 0;
  size_t clipped = 0;
  for (int16_t s : pcm) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    clipped += (s >= 32767 || s <= -32767) ? 1 : 0;
    sum += static_cast<double>(s) * s;
  }
  double rms = std::sqrt(sum / static_cast<double>(std::max<size_t>(pcm.size(), 1)));
  std::printf("%.1f s, peak %d (%.1f dBFS), rms %.1f dBFS, %zu clipped samples\n",
              static_cast<double>(pcm.size()) / 2 / xm::OUTPUT_RATE, peak, 20 * std::log10(std::max(peak, 1) / 32768.0),
              20 * std::log10(std::max(rms, 1.0) / 32768.0), clipped);

  std::vector<uint8_t> wav;
  uint32_t data_bytes = static_cast<uint32_t>(pcm.size() * 2);
  for (char c : {'R', 'I', 'F', 'F'}) wav.push_back(static_cast<uint8_t>(c));
  put32(wav, 36 + data_bytes);
  for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) wav.push_back(static_cast<uint8_t>(c));
  put32(wav, 16);
  put16(wav, 1);
  put16(wav, 2);
  put32(wav, xm::OUTPUT_RATE);
  put32(wav, xm::OUTPUT_RATE * 4);
  put16(wav, 4);
  put16(wav, 16);
  for (char c : {'d', 'a', 't', 'a'}) wav.push_back(static_cast<uint8_t>(c));
  put32(wav, data_bytes);
  for (int16_t s : pcm) put16(wav, static_cast<uint16_t>(s));
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
  return out ? 0 : 1;
}
