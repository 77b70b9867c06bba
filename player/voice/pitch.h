// Pitch: periods from notes, frequencies from periods, and the 32.32
// resampling step from a frequency. `linear` is bit 0 of the song's flags.
#pragma once

#include <cstdint>

#include "player/model/model.h"
#include "xmplayer.h"

namespace xm {

// The default output rate, frames per second; a song plays at its Module's output_rate.
constexpr uint32_t OUTPUT_RATE = XMPLAYER_OUTPUT_RATE;

struct Step {
  uint32_t step_int;   // whole sample frames per output frame
  uint32_t step_frac;  // 2^-32 units
};

// How a song's notes become periods: its frequency table, and for the Amiga
// table the format's way.
enum class NoteTable : uint8_t { AMIGA, LINEAR, PROTRACKER };
inline NoteTable note_table(const Module& m) {
  if (m.flags & FLAG_LINEAR_TABLE) return NoteTable::LINEAR;
  return m.rules->amiga_notes == AmigaNotes::PROTRACKER ? NoteTable::PROTRACKER : NoteTable::AMIGA;
}

// Amiga period of effective note n with fine-tune (1/128 semitone).
int32_t amiga_period(int32_t n, int8_t finetune);
// The Amiga trackers' period of note n (36 = their C-1, 856 Amiga periods)
// with fine-tune (1/8 semitone steps of 16/128), in engine periods.
int32_t protracker_period(int32_t n, int8_t finetune);
// Period of effective note n for a sample, in the song's note table.
int32_t note_to_period(int32_t n, const Sample& s, NoteTable table);
// Pitch delta that raises a stored effective note by x semitones (arpeggio).
int32_t semitone_delta(uint8_t stored_note, int32_t x, const Sample& s, NoteTable table);
// Playback frequency in hertz of a period with a pitch offset; an Amiga
// period sounds at amiga_clock / period (the format's clock, FormatRules).
uint32_t pitch_frequency(int32_t period, int32_t delta, bool linear, uint32_t amiga_clock);
// Sample frames per output frame at output_rate frames per second, in 32.32.
Step frequency_step(uint32_t hertz, uint32_t output_rate);

}  // namespace xm
