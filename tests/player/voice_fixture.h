// Hand-built song records for the voice tests: samples with their data and
// guard values, and a module whose channels own their voice pairs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "player/model/model.h"
#include "player/model/channel.h"
#include "player/voice/mixer.h"
#include "player/model/voice.h"

namespace xm_test {

// A channel as an instrument reset leaves it, at full volume and centre.
inline xm::Channel fresh_channel(xm::Voice* voice) {
  xm::Channel ch{};
  ch.voice = voice;
  ch.volume = 64;
  ch.panning = 128;
  ch.vol_env_volume = 64;
  ch.pan_env_panning = 32;
  ch.fade_volume = 65536;
  ch.period = 4608;
  return ch;
}

// A Sample and its data, laid out as the loader leaves them: length frames,
// then the loop guard copy and zero guard values. The data is a heap array of
// exactly length + 3 values, so a read outside it shows under AddressSanitizer.
struct OwnedSample {
  xm::Sample sample{};
  std::unique_ptr<int16_t[]> data;
};

inline std::unique_ptr<OwnedSample> make_sample(const std::vector<int16_t>& frames,
                                                uint8_t loop_type = xm::LOOP_NONE,
                                                uint32_t loop_start = 0, uint32_t loop_length = 0) {
  auto s = std::make_unique<OwnedSample>();
  const uint32_t length = static_cast<uint32_t>(frames.size());
  s->data = std::make_unique<int16_t[]>(length + 3);  // zero-filled
  for (uint32_t i = 0; i < length; ++i) s->data[i] = frames[i];
  s->sample.length = length;
  s->sample.loop_type = loop_type;
  if (loop_type == xm::LOOP_NONE) {
    s->sample.loop_start = 0;
    s->sample.loop_length = length;
  } else {
    s->sample.loop_start = loop_start;
    s->sample.loop_length = loop_length;
    const uint32_t end = loop_start + loop_length;
    s->data[end] = loop_type == xm::LOOP_FORWARD ? frames[loop_start] : frames[end - 1];
  }
  s->sample.data = s->data.get();
  return s;
}

// A module with `channels` channels, each on the first voice of its pair, as
// after load, and `background` background voices; plus a zeroed accumulator.
struct VoiceSong {
  explicit VoiceSong(uint32_t channels = 1, uint32_t background = 0)
      : voices(2 * channels + background), chans(channels), acc(std::make_unique<xm::MixAccumulator>()) {
    xm::module_clear(m);
    m.channel_count = channels;
    m.voices = voices.data();
    m.voice_count = static_cast<uint32_t>(voices.size());
    m.channels = chans.data();
    m.global_volume = 64;
    for (uint32_t k = 0; k < channels; ++k) {
      chans[k].voice = &voices[2 * k];
      voices[2 * k].step_int = 1;
    }
  }
  void mix(uint32_t first, uint32_t frames) { xm::mix_voices(m, *acc, first, frames); }
  int64_t left(uint32_t frame) const { return acc->wide ? acc->frames[frame][0] : acc->narrow[frame][0]; }
  int64_t right(uint32_t frame) const { return acc->wide ? acc->frames[frame][1] : acc->narrow[frame][1]; }

  xm::Module m;
  std::vector<xm::Voice> voices;
  std::vector<xm::Channel> chans;
  std::unique_ptr<xm::MixAccumulator> acc;  // value-initialised: all zero
};

// Starts `v` on a sample at a 32.32 position and step with steady gains (no ramp).
inline void play(xm::Voice& v, const xm::Sample& s, uint64_t position, uint64_t step,
                 int32_t target_left, int32_t target_right) {
  v.sample = &s;
  v.position = static_cast<uint32_t>(position >> 32);
  v.position_frac = static_cast<uint32_t>(position);
  v.step_int = static_cast<uint32_t>(step >> 32);
  v.step_frac = static_cast<uint32_t>(step);
  v.target_left = target_left;
  v.target_right = target_right;
  v.gain_left = target_left * 128;
  v.gain_right = target_right * 128;
  v.ramp_frames = 0;
  v.backward = 0;
}

inline uint64_t position_of(const xm::Voice& v) {
  return (static_cast<uint64_t>(v.position) << 32) | v.position_frac;
}

constexpr uint64_t ONE = uint64_t{1} << 32;  // 1.0 in 32.32

}  // namespace xm_test
