// Writes the 32-channel module that bench/xmplay_speed renders: every
// channel busy with looped notes, vibrato and volume slides, for about a minute.
#include <cstdio>
#include <vector>

#include "tools/module_writers/xm_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xmplay_bench_song <output.xm>\n");
    return 2;
  }
  constexpr int CHANNELS = 32, PATTERNS = 8, ROWS = 64, INSTRUMENTS = 8;
  xmw::Song song;
  song.title = "32 channels";
  song.channels = CHANNELS;
  for (int i = 0; i < INSTRUMENTS; ++i) {
    // A saw of a different length each, looped forward or ping-pong.
    std::vector<int16_t> saw(static_cast<size_t>(200 + 150 * i));
    for (size_t k = 0; k < saw.size(); ++k) saw[k] = static_cast<int16_t>(k * 200 / saw.size()) - 100;
    xmw::Instrument& in = song.instruments.emplace_back();
    xmw::Sample& s = in.samples.emplace_back(xmw::Sample::pcm8(saw));
    s.loop_type = i % 2 ? 2 : 1;
    s.loop_length = static_cast<uint32_t>(saw.size());
    s.volume = 40;
  }
  for (int p = 0; p < PATTERNS; ++p) {
    song.orders.push_back(static_cast<uint8_t>(p));
    xmw::Pattern& pat = song.patterns.emplace_back(ROWS, CHANNELS);
    for (int c = 0; c < CHANNELS; ++c) {
      for (int r = (c % 4); r < ROWS; r += 4) {
        uint8_t note = static_cast<uint8_t>(25 + (c * 7 + r * 5 + p * 3) % 48);
        uint8_t effect = r % 8 == 0 ? 0x4 : 0xA;  // vibrato or volume slide
        uint8_t param = r % 8 == 0 ? 0x46 : 0x01;
        pat.at(r, c) = {note, static_cast<uint8_t>(1 + (c + r) % INSTRUMENTS), 0, effect, param};
      }
    }
  }
  std::vector<uint8_t> file = xmw::write(song);
  FILE* f = std::fopen(argv[1], "wb");
  bool ok = f && std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (f) ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "xmplay_bench_song: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
