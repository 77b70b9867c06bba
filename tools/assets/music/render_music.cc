// render_music: plays an XM module once through the player's renderer and
// writes it as a 48 kHz 16-bit stereo WAV file, printing its levels.
//
//   render_music <module.xm> <output.wav> [channel...]
//
// With channel numbers (1-based) given, only those channels are heard: the
// others are muted from the first frame, so one part can be checked on its
// own while every effect of the song still acts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "tools/wav/wav_format.h"
#include "xmplayer_render.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_music <module.xm> <output.wav> [channel...]\n");
    return 2;
  }
  PlayerError error{};
  PlayerRender* render = player_render_open_with_error(argv[1], 0, SRC_FILE | FLAG_NO_LOOP, &error);
  if (!render) {
    std::fprintf(stderr, "render_music: %s: %s\n", argv[1], error.text);
    return 1;
  }
  if (argc > 3) {
    uint64_t heard = 0;
    for (int i = 3; i < argc; ++i) {
      int ch = std::atoi(argv[i]);
      if (ch >= 1 && ch <= 64) heard |= uint64_t{1} << (ch - 1);
    }
    player_render_set_muted_channels(render, ~heard);
  }

  constexpr uint64_t MAX_FRAMES = uint64_t{wav::FRAMES_PER_SECOND} * 60 * 20;
  std::vector<int16_t> pcm;
  std::vector<int16_t> block(2 * XMPLAYER_BLOCK_FRAMES);
  while (uint32_t got = player_render_frames(render, block.data(), XMPLAYER_BLOCK_FRAMES)) {
    pcm.insert(pcm.end(), block.begin(), block.begin() + 2 * got);
    if (pcm.size() / 2 > MAX_FRAMES) {
      std::fprintf(stderr, "render_music: no end after 20 minutes\n");
      player_render_close(render);
      return 1;
    }
  }
  player_render_close(render);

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
              static_cast<double>(pcm.size()) / 2 / wav::FRAMES_PER_SECOND, peak,
              20 * std::log10(std::max(peak, 1) / 32768.0), 20 * std::log10(std::max(rms, 1.0) / 32768.0), clipped);

  uint8_t header[wav::HEADER_BYTES];
  wav::write_header(header, pcm.size() / 2);
  std::vector<uint8_t> data(pcm.size() * 2);
  for (size_t i = 0; i < pcm.size(); ++i) {
    data[2 * i] = static_cast<uint8_t>(pcm[i]);
    data[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(pcm[i]) >> 8);
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return out ? 0 : 1;
}
