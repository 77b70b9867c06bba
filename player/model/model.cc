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
  m.output_rate = XMPLAYER_OUTPUT_RATE;
  m.rules = &XM_RULES;
}

void set_bpm(Module& m, uint32_t bpm) {
  // rate * 2.5 / bpm in one division, so that 48 kHz gives 120000 / bpm exactly.
  const uint64_t twice_at_one_bpm = uint64_t{m.output_rate} * 5;
  m.frames_per_tick = static_cast<uint32_t>(twice_at_one_bpm / (2 * uint64_t{bpm == 0 ? 1 : bpm}));
}

void set_output_rate(Module& m, uint32_t frames_per_second) {
  m.output_rate = frames_per_second;
  set_bpm(m, m.default_bpm);
}

}  // namespace xm
