// What sets one module format's playback apart from another's, chosen once
// at load: the engine reads these instead of asking which format it plays.
#pragma once

#include <cstdint>

namespace xm {

// The vibrato and tremolo waves: a wave value v (sine, ramp or square, of
// peak `peak`) times the depth becomes a pitch offset of
// (v × depth >> vibrato_shift) × vibrato_scale engine periods and a volume
// offset of v × depth >> tremolo_shift; the shifts round toward minus
// infinity, or toward zero (the same size on both sides of the wave).
struct WaveRules {
  const uint8_t* sine;  // positive half-wave, 32 entries, rising to `peak`
  int32_t peak;
  uint8_t vibrato_shift;
  uint8_t vibrato_scale;
  uint8_t tremolo_shift;
  bool round_toward_zero;
};

// How notes become periods when the song does not use the linear table.
enum class AmigaNotes : uint8_t {
  FORMULA,     // 13.375 × 2^(k / 12) engine periods, fine-tune between neighbours
  PROTRACKER,  // the Amiga trackers' own period table, in whole Amiga periods
};

// The effect handlers a format's songs are played with (the tables of
// effect_tables in the sequencer, by this number).
enum class EffectSet : uint8_t { XM = 0, MOD = 1 };
constexpr int EFFECT_SET_COUNT = 2;

struct FormatRules {
  // Hertz times engine period for the Amiga frequency table (engine periods
  // are four times the Amiga's own).
  uint32_t amiga_clock;
  AmigaNotes amiga_notes;
  // Channels sit at fixed sides (fixed_panning_left/right, LRRL…) and an
  // instrument never sets the panning.
  bool fixed_channel_panning;
  int32_t fixed_panning_left;
  int32_t fixed_panning_right;
  EffectSet effects;
  WaveRules waves;
  // Voices beyond each channel's pair for notes that go on sounding after
  // their channel has started another (the voice pool's bound).
  uint16_t background_voices;
};

// XM: the 8363 Hz × 1712 table; instruments pan.
extern const FormatRules XM_RULES;
// MOD: the PAL Amiga's clock (7,093,789.2 Hz, two clocks per period step)
// and the Amiga trackers' periods, waves, sides and effects.
extern const FormatRules MOD_RULES;

// The fixed side of channel k: left, right, right, left, and so on.
inline int32_t fixed_channel_panning(const FormatRules& r, uint32_t channel) {
  return (channel % 4 == 0 || channel % 4 == 3) ? r.fixed_panning_left : r.fixed_panning_right;
}

}  // namespace xm
