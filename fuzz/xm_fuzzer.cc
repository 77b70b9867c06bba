// libFuzzer target: any bytes as a module from memory; what loads is played
// offline for up to RENDER_SECONDS_MAX seconds. Built with AddressSanitizer
// and UndefinedBehaviorSanitizer; a load that takes more from the song heap
// than the loader's bound is a finding too. Each loaded song is measured for
// one pass first, which must stay within its own work budget.
#include <cstdio>
#include <cstdlib>

#include "tools/render_one/render_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static xm::Player* player = new xm::Player();  // 70 KB: not on the stack
  render_one::RunReport r = render_one::load_and_render(*player, data, size);
  if (r.heap_bytes > xm::load_memory_bound(size)) {
    std::fprintf(stderr, "song heap %zu bytes for a %zu-byte module, above the bound\n", r.heap_bytes, size);
    std::abort();
  }
  // A song that returns goes back to an order position it has.
  if (r.pass.ending == xm::PassEnding::REPEATS && r.pass.loop_order >= r.song_length) {
    std::fprintf(stderr, "one pass returns to order %u of a song of %u\n", r.pass.loop_order,
                 r.song_length);
    std::abort();
  }
  return 0;
}
