// Pitch and period computation: notes to periods, periods to hertz, hertz
// to the mixer's 32.32 resampling step.
#include "player/voice/pitch.h"

#include <cmath>
#include <cstdlib>

namespace xm {

namespace {

// The exponents are formed with these single-precision constants and then
// evaluated in double precision; the float rounding decides a few results
// (a linear exponent of -768 gives 4181, not the tie 4181.5).
constexpr float C12 = 1.0f / 12.0f;
constexpr float C768 = 1.0f / 768.0f;

constexpr int32_t AMIGA_K_OFFSET = 132;        // k = 132 - n
constexpr double AMIGA_BASE_PERIOD = 13.375;   // period at k = 0
constexpr double LINEAR_BASE_HZ = 8363.0;
constexpr int64_t LINEAR_BASE_PERIOD = 4608;   // sounds at 8363 Hz
constexpr int64_t LINEAR_TOP_PERIOD = 7680;    // period of note 0
constexpr uint32_t FLOOR_HZ = 40;              // for periods at or below 0

// The Amiga trackers' periods of their three octaves, fine-tune 0.
constexpr int32_t PROTRACKER_PERIODS[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
constexpr int32_t PROTRACKER_FIRST_NOTE = 36;
constexpr int32_t ENGINE_PERIODS_PER_AMIGA_PERIOD = 4;

// 2^x as 2^round(x) * 2^(x - round(x)), so the fractional power stays in -0.5..0.5.
double power_of_two(double x) {
  double whole = std::nearbyint(x);
  return std::ldexp(std::exp2(x - whole), static_cast<int>(whole));
}

// Period of the note k semitones above the k = 0 note, without fine-tune.
int64_t amiga_note_period(int64_t k) {
  double x = static_cast<double>(k) * static_cast<double>(C12);
  return static_cast<int64_t>(std::nearbyint(AMIGA_BASE_PERIOD * power_of_two(x)));
}

}  // namespace

int32_t amiga_period(int32_t n, int8_t finetune) {
  int64_t k = AMIGA_K_OFFSET - static_cast<int64_t>(n);
  int64_t p1 = amiga_note_period(k);
  // Positive fine-tune leans toward the next higher note (shorter period).
  int64_t p2 = amiga_note_period(finetune >= 0 ? k - 1 : k + 1);
  int64_t product = std::abs(static_cast<int64_t>(finetune)) * (p2 - p1);
  return static_cast<int32_t>(p1 + product / 128);
}

// Outside the three octaves each octave doubles or halves the nearest one
// (as the extended trackers' tables do);
// a fine-tune moves the period by eighths of a semitone, kept in whole
// Amiga periods as the trackers' own tables are.
int32_t protracker_period(int32_t n, int8_t finetune) {
  int32_t k = n - PROTRACKER_FIRST_NOTE;
  int32_t octaves_down = 0;
  if (k < 0) octaves_down = (-k + 11) / 12;
  if (k >= 36) octaves_down = -((k - 36) / 12 + 1);
  k += 12 * octaves_down;
  double period = PROTRACKER_PERIODS[k];
  if (finetune != 0) period = std::nearbyint(period * std::exp2(-static_cast<double>(finetune) / (128.0 * 12.0)));
  period = std::floor(std::ldexp(period, octaves_down));  // halved octaves drop the half: 151 → 75
  return static_cast<int32_t>(period) * ENGINE_PERIODS_PER_AMIGA_PERIOD;
}

int32_t note_to_period(int32_t n, const Sample& s, NoteTable table) {
  switch (table) {
    case NoteTable::AMIGA: return amiga_period(n, s.finetune);
    case NoteTable::PROTRACKER: return protracker_period(n, s.finetune);
    case NoteTable::LINEAR: break;
  }
  int64_t period = LINEAR_TOP_PERIOD - 64 * static_cast<int64_t>(n) - s.finetune / 2;
  return static_cast<int32_t>(period);
}

int32_t semitone_delta(uint8_t stored_note, int32_t x, const Sample& s, NoteTable table) {
  if (table == NoteTable::LINEAR) return x * 64;
  return note_to_period(stored_note + x, s, table) - note_to_period(stored_note, s, table);
}

uint32_t pitch_frequency(int32_t period, int32_t delta, bool linear, uint32_t amiga_clock) {
  // Exact sum: a period saturated at the 32-bit limit plus a delta must not wrap.
  int64_t sum = static_cast<int64_t>(period) + delta;
  if (sum <= 0) return FLOOR_HZ;
  if (!linear) return amiga_clock / static_cast<uint32_t>(sum);
  // The delta raises the pitch here, so it enters the exponent with the opposite sign.
  int64_t e = LINEAR_BASE_PERIOD - static_cast<int64_t>(period) + delta;
  double x = static_cast<double>(e) * static_cast<double>(C768);
  return static_cast<uint32_t>(std::nearbyint(LINEAR_BASE_HZ * power_of_two(x)));
}

Step frequency_step(uint32_t hertz, uint32_t output_rate) {
  uint64_t rest = hertz % output_rate;
  return Step{hertz / output_rate, static_cast<uint32_t>((rest << 32) / output_rate)};
}

}  // namespace xm
