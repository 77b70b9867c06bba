// The fixed records of the song model.
#include "player/model/model.h"

#include <cstring>

namespace xm {

void module_clear(Module& m) {
  // Everything before the atomic is plain data.
  std::memset(static_cast<void*>(&m), 0, offsetof(Module, jump_request));
  m.jump_request.store(NO_JUMP_REQUEST, std::memory_order_relaxed);
  m.empty_sample = Sample{};
  std::memset(m.empty_sample_data, 0, sizeof m.empty_sample_data);
  m.empty_sample.data = m.empty_sample_data;
}

void set_bpm(Module& m, uint32_t bpm) {
  m.samples_per_tick = bpm == 0 ? TICK_FRAMES_AT_ONE_BPM : TICK_FRAMES_AT_ONE_BPM / bpm;
}

}  // namespace xm
