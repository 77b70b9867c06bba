// Pitch: Amiga and linear periods, frequencies and 32.32 steps.
#include "player/voice/pitch.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using xm::Sample;

Sample with_finetune(int8_t finetune) {
  Sample s{};
  s.finetune = finetune;
  return s;
}

TEST(PitchTest, AmigaPeriods) {
  static const struct {
    int32_t n;
    int8_t finetune;
    int32_t period;
  } cases[] = {
      {48, 0, 1712},    {49, 0, 1616},     {47, 0, 1814},   {48, 64, 1664},
      {48, -64, 1763},  {48, 127, 1617},   {48, -128, 1814}, {0, 0, 27392},
      {36, 0, 3424},    {60, 0, 856},      {95, 0, 113},    {0, -128, 29021},
      {0, 127, 25868},
      {2, 0, 24404},  // the single-precision 1/12 lifts 24403.497 across the half
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " finetune " << int{c.finetune});
    EXPECT_EQ(xm::amiga_period(c.n, c.finetune), c.period);
    EXPECT_EQ(xm::note_to_period(c.n, with_finetune(c.finetune), xm::NoteTable::AMIGA), c.period);
  }
}

// The Amiga trackers' table in Amiga periods, four engine periods each; the
// octaves beyond it doubled, or halved with the half dropped (151 -> 75).
TEST(PitchTest, ProtrackerPeriods) {
  static const struct {
    int32_t n;
    int8_t finetune;
    int32_t amiga_period;
  } cases[] = {
      {36, 0, 856}, {48, 0, 428}, {52, 0, 339}, {62, 0, 190}, {71, 0, 113},
      {24, 0, 1712}, {72, 0, 107}, {78, 0, 75}, {83, 0, 56},  {91, 0, 35},
      {48, -128, 453},  // eight eighths down: the next note down
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " finetune " << int{c.finetune});
    EXPECT_EQ(xm::note_to_period(c.n, with_finetune(c.finetune), xm::NoteTable::PROTRACKER), 4 * c.amiga_period);
  }
}

TEST(PitchTest, LinearPeriods) {
  static const struct {
    int32_t n;
    int8_t finetune;
    int32_t period;
  } cases[] = {
      {48, 0, 4608},
      {48, -1, 4608},  // -1 / 2 truncates to 0
      {48, -3, 4609},
      {48, 127, 4545},
      {-5, 0, 8000},   // effective notes below C-0 are not clamped
      {130, 0, -640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " finetune " << int{c.finetune});
    EXPECT_EQ(xm::note_to_period(c.n, with_finetune(c.finetune), xm::NoteTable::LINEAR), c.period);
  }
}

TEST(PitchTest, Frequencies) {
  static const struct {
    const char* label;
    bool linear;
    int32_t period;
    int32_t delta;
    uint32_t hertz;
  } cases[] = {
      {"linear e 0", true, 4608, 0, 8363},
      {"linear e 768", true, 3840, 0, 16726},
      {"linear e -768", true, 5376, 0, 4181},  // exact 1/768 would give the tie 4181.5
      {"linear e 64", true, 4544, 0, 8860},
      {"linear e -4608", true, 9216, 0, 131},
      {"linear delta raises", true, 4608, 64, 8860},
      {"linear exponent far down", true, 4608 + 10775, 0, 0},
      {"amiga C-4", false, 1712, 0, 8363},
      {"amiga delta lowers", false, 1600, 112, 8363},
      {"amiga period 1", false, 1, 0, 14317456},
      {"amiga period beyond the clock", false, 14317457, 0, 0},
      {"amiga sum 0", false, 10, -10, 40},
      {"linear sum 0", true, 0, 0, 40},
      {"linear sum negative", true, 100, -200, 40},
      // Saturated periods: the sum is exact, it does not wrap to the other sign.
      {"amiga period at the minimum", false, INT32_MIN, -1, 40},
      {"linear period at the minimum", true, INT32_MIN, -1, 40},
      {"amiga period at the maximum", false, INT32_MAX, 1, 0},
      {"linear period at the maximum", true, INT32_MAX, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(xm::pitch_frequency(c.period, c.delta, c.linear, xm::XM_RULES.amiga_clock), c.hertz);
  }
}

TEST(PitchTest, Steps) {
  static const struct {
    uint32_t hertz;
    uint32_t output_rate;
    uint32_t step_int;
    uint32_t step_frac;
  } cases[] = {
      {8363, 48000, 0, 748308572}, {40, 48000, 0, 3579139},     {48000, 48000, 1, 0},
      {0, 48000, 0, 0},            {14317456, 48000, 298, 1204022498}, {96001, 48000, 2, 89478},
      // Other output rates: the same hertz over the rate.
      {22050, 44100, 0, 1u << 31}, {8363, 8000, 1, 194884141},  {8363, 192000, 0, 187077143},
      {14317456, 8000, 1789, 2929167695u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hertz << " Hz at " << c.output_rate);
    const xm::Step s = xm::frequency_step(c.hertz, c.output_rate);
    EXPECT_EQ(s.step_int, c.step_int);
    EXPECT_EQ(s.step_frac, c.step_frac);
  }
}

TEST(PitchTest, SemitoneDeltas) {
  static const struct {
    const char* label;
    bool linear;
    uint8_t stored_note;
    int32_t x;
    int8_t finetune;
    int32_t delta;
  } cases[] = {
      {"amiga octave from C-4", false, 48, 12, 0, 856 - 1712},
      {"amiga fifth from C-4", false, 48, 7, 0, 1143 - 1712},
      {"amiga with finetune", false, 48, 1, -128, 1712 - 1814},
      {"linear fifth", true, 48, 7, 0, 448},
      {"linear fifth, any note", true, 3, 7, 100, 448},
      {"amiga zero", false, 60, 0, 33, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(xm::semitone_delta(c.stored_note, c.x, with_finetune(c.finetune), c.linear ? xm::NoteTable::LINEAR : xm::NoteTable::AMIGA), c.delta);
  }
}

TEST(PitchTest, StoredNoteIsUnsigned) {
  // An effective note of -128 is stored as 128 and takes part as 128: k = 4
  // and, three semitones up, k = 1, periods round(13.375 x 2^(4/12)) = 17 and
  // round(13.375 x 2^(1/12)) = 14. Taken as -128, the periods would run to
  // tens of millions.
  EXPECT_EQ(xm::semitone_delta(128, 3, with_finetune(0), xm::NoteTable::AMIGA), 14 - 17);
}

}  // namespace
