// The one-pass detector on modules built to cost it the most: nested pattern
// loops whose counters make a new row state on every row, at the shortest
// rows, with 9 and 64 channels. Prints, per module, the CPU time of
// player_render_length and of player_render_measure and the process's peak
// memory, e.g. "64 channels: length 0.37 s (too long), measure 0.29 s, peak 64 MB".
// The budget aims at about a second and 64 MB of states on any input.
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "tools/module_writers/xm_writer.h"
#include "xmplayer_render.h"

namespace {

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Eight nested E6F loops (16^8 row states) and a jump back, at BPM 65535.
std::vector<uint8_t> nested_loops(int channels) {
  xmw::Song s;
  s.channels = static_cast<uint16_t>(channels);
  s.tempo = 1;
  s.bpm = 0xFFFF;
  s.orders = {0};
  xmw::Pattern& p = s.patterns.emplace_back(16, channels);
  for (int c = 0; c < 8; ++c) {
    p.at(c, c) = {0, 0, 0, 0xE, 0x60};
    p.at(15 - c, c) = {0, 0, 0, 0xE, 0x6F};
  }
  p.at(15, channels - 1) = {0, 0, 0, 0xB, 0x00};
  return xmw::write(s);
}

}  // namespace

int main() {
  for (int channels : {9, 64}) {
    std::vector<uint8_t> file = nested_loops(channels);
    char error[PLAYER_ERROR_BYTES];
    PlayerRender* r = player_render_open(file.data(), static_cast<uint32_t>(file.size()), SRC_MEMORY, error,
                                         sizeof error);
    if (!r) {
      std::fprintf(stderr, "pass_walk_bench: %s\n", error);
      return 1;
    }
    double t0 = cpu_seconds();
    PlayerSongLength length;
    int ending = player_render_length(r, &length);
    double t1 = cpu_seconds();
    uint64_t frames = 0;
    player_render_measure(r, 1, UINT64_MAX, &frames);
    double t2 = cpu_seconds();
    player_render_close(r);
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d channels: length %.2f s (%s), measure %.2f s, peak %ld MB\n", channels, t1 - t0,
                ending == RENDER_SONG_TOO_LONG ? "too long" : "measured", t2 - t1, usage.ru_maxrss / 1024);
  }
  return 0;
}
