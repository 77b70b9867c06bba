// CPU time of a far seek in a render: bench/seek_bench [song.xm] [hours]
// (default: the demo's module, 10 hours) prints
//   "seek 10 h into music.xm: 0.123 s CPU"
// The seek moves the voices on without mixing; what follows it is checked
// against a render from the start by the tests, not here.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "xmplayer_render.h"

namespace {

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path = argc > 1 ? argv[1] : DEMO_MODULE;
  double hours = argc > 2 ? std::atof(argv[2]) : 10;
  char error[PLAYER_ERROR_BYTES] = "";
  PlayerRender* render = player_render_open(path.c_str(), 0, SRC_FILE, error, sizeof error);
  if (!render) {
    std::fprintf(stderr, "seek_bench: %s: %s\n", path.c_str(), error);
    return 1;
  }
  auto frames = static_cast<uint64_t>(hours * 3600 * double{XMPLAYER_OUTPUT_RATE});
  double before = cpu_seconds();
  player_render_seek_frames(render, frames);
  double spent = cpu_seconds() - before;
  PlayerPosition at{};
  player_render_position(render, &at);
  player_render_close(render);
  if (at.frames != frames) {
    std::fprintf(stderr, "seek_bench: the render stands at frame %llu, not %llu\n",
                 static_cast<unsigned long long>(at.frames), static_cast<unsigned long long>(frames));
    return 1;
  }
  std::string name = path.substr(path.find_last_of('/') + 1);
  std::printf("seek %g h into %s: %.3f s CPU\n", hours, name.c_str(), spent);
  return 0;
}
