// random_int: a PCG32 generator with rejection sampling, seeded from the clock at first use.
#include <ctime>

#include "platform/display/display.h"

namespace platform {
namespace {

struct Generator {
  bool seeded = false;
  uint64_t state = 0;
};
Generator generator;

constexpr uint64_t MULTIPLIER = 6364136223846793005u;
constexpr uint64_t INCREMENT = 1442695040888963407u;

uint32_t next_u32() {
  uint64_t old = generator.state;
  generator.state = old * MULTIPLIER + INCREMENT;
  uint32_t shifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  uint32_t rotation = static_cast<uint32_t>(old >> 59);
  return (shifted >> rotation) | (shifted << ((32 - rotation) & 31));
}

}  // namespace

void random_seed(uint64_t seed) {
  generator.state = 0;
  next_u32();
  generator.state += seed;
  next_u32();
  generator.seeded = true;
}

int random_int(int max) {
  if (!generator.seeded) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    random_seed(static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec));
  }
  if (max <= 0) return 0;
  const uint32_t range = static_cast<uint32_t>(max) + 1;
  // Draws below 2^32 mod range would make the low results more likely; they are drawn again.
  const uint32_t threshold = (0u - range) % range;
  for (;;) {
    uint32_t r = next_u32();
    if (r >= threshold) return static_cast<int>(r % range);
  }
}

}  // namespace platform
