// libFuzzer target: any bytes as a module from memory; what loads is played
// offline for up to RENDER_SECONDS_MAX seconds. Built with AddressSanitizer
// and UndefinedBehaviorSanitizer; a load that takes more from the song heap
// than the loader's bound is a finding too, and so is an input that costs
// more CPU than its seconds of audio may. Each loaded song is measured for
// one pass first, which must stay within its own work budget.
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/render_one/render_one.h"

namespace {

// Any input up to 1 MB renders its 3 seconds in 0.3 s of CPU or less in a
// release build; this instrumented build runs about this many times slower
// (coverage, AddressSanitizer, UndefinedBehaviorSanitizer).
constexpr size_t CPU_BOUND_INPUT_BYTES = 1 << 20;
constexpr double RELEASE_CPU_SECONDS_MAX = 0.3;
constexpr double INSTRUMENTED_SLOWDOWN = 10;

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static xm::Player* player = new xm::Player();  // 70 KB: not on the stack
  double started = thread_cpu_seconds();
  render_one::RunReport r = render_one::load_and_render(*player, data, size);
  double cpu = thread_cpu_seconds() - started;
  if (r.heap_bytes > xm::load_memory_bound(size)) {
    std::fprintf(stderr, "song heap %zu bytes for a %zu-byte module, above the bound\n", r.heap_bytes, size);
    std::abort();
  }
  if (size <= CPU_BOUND_INPUT_BYTES && cpu > RELEASE_CPU_SECONDS_MAX * INSTRUMENTED_SLOWDOWN) {
    std::fprintf(stderr, "%.2f s of CPU for %u blocks of a %zu-byte module, above the bound of %.2f s\n", cpu,
                 r.blocks_rendered, size, RELEASE_CPU_SECONDS_MAX * INSTRUMENTED_SLOWDOWN);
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
