// make_music: compiles the score into the demo's XM module.
//
//   make_music <score> <output.xm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/assets/music/instruments.h"
#include "tools/assets/music/score.h"
#include "tools/module_writers/xm_writer.h"

// Reads a score, compiles it to patterns and an order list, adds fixed player settings and the
// instruments, and writes the result as one XM file. The output is opened only after parsing and
// compiling have succeeded, so a bad score leaves an existing file as it was. Wrong usage returns
// 2, the other failures reported here return 1.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_music <score> <output.xm>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_music: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  xmw::Song song;
  try {
    score::Score s = score::parse(text.str());
    score::Compiled c = score::compile(s);
    song.title = s.title;
    song.patterns = std::move(c.patterns);
    song.orders = std::move(c.orders);
  } catch (const score::Error& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
  // The XM header keeps this name in a 20-byte field, hence the trailing blanks.
  song.tracker = "FastTracker v2.00   ";
  song.version = 0x0104;
  song.header_size = 276;
  song.restart = 0;
  song.channels = score::CHANNELS;
  song.flags = 1;  // linear frequency table
  // Six ticks a row at 125 BPM, 20 ms a tick, make a row last 120 ms and a four-row quarter note
  // 480 ms.
  song.tempo = 6;
  song.bpm = 125;
  song.instruments = music::make_instruments();

  std::vector<uint8_t> bytes = xmw::write(song);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "make_music: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %zu bytes, %zu patterns, %zu orders\n", argv[2], bytes.size(), song.patterns.size(), song.orders.size());
  return 0;
}
