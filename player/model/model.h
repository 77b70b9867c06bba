// The in-memory song: the records the loader builds and playback reads.
//
// Glossary used across the player:
//   sample  one signed 16-bit value of one side (or of a mono instrument sample)
//   frame   the samples of all sides at one instant (output: left, right)
//   block   1,024 output frames, the unit the streaming thread renders
//   tick    frames_per_tick output frames; a row lasts speed + pattern_delay ticks
//   period  signed pitch count, 64 per semitone with the linear table; smaller = higher
//   32.32   unsigned fixed point: whole frames in the high word, 2^-32 units in the low
//   16.16   signed fixed point used by the envelopes
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "player/model/format_rules.h"
#include "xmplayer.h"

namespace xm {

struct Voice;
struct Channel;
struct PassEnd;

struct Cell {
  uint8_t note;         // 0 none, 1..96 C-0..B-7, 97.. key off
  uint8_t instrument;   // 0 none, else 1..instrument_count
  uint8_t volume_byte;  // volume column, as read
  uint8_t effect;       // effect type, as read
  uint8_t param;        // effect parameter, as read
};

struct Pattern {
  uint16_t row_count;    // 1..256 stored, 64 created, as read (0 possible) when packed size is 0
  uint16_t packed_size;  // as read; 0 for created patterns
  Cell* cells;           // row_count * channel_count cells, or null (packed size 0)
};

enum : uint8_t { ENV_ON = 1, ENV_SUSTAIN = 2, ENV_LOOP = 4 };
enum : uint8_t { LOOP_NONE = 0, LOOP_FORWARD = 1, LOOP_PINGPONG = 2 };

constexpr uint32_t MAX_CHANNELS = 64;
// The voice pool: a pair per channel and at most this many background voices.
constexpr uint32_t MAX_BACKGROUND_VOICES = 64;
constexpr uint32_t MAX_VOICES = 2 * MAX_CHANNELS + MAX_BACKGROUND_VOICES;
constexpr uint32_t MAX_ORDERS = 256;  // entries of the order table
constexpr int ENVELOPE_POINTS = 12;
constexpr int SAMPLES_PER_INSTRUMENT = 16;
constexpr uint8_t LAST_NOTE = 96;         // notes 1..96 are C-0..B-7; a higher one is a key-off
constexpr int NOTE_MAP_SIZE = LAST_NOTE;  // a sample map entry per note
constexpr uint32_t MAX_SAMPLE_FRAMES = 4194304;  // sample lengths stay below this
constexpr size_t NAME_BYTES = 22;                // an instrument's or a sample's name in the file
constexpr size_t HEADER_TEXT_BYTES = 20;         // the module's name and the tracker's in the file

struct EnvelopePoint {
  uint16_t x;  // tick
  uint16_t y;  // level 0..64 (volume) or position 0..64, 32 = centre (panning)
};

struct Sample {
  uint32_t length;      // frames
  uint32_t loop_start;  // frames
  uint32_t loop_length; // frames
  uint8_t volume;       // 0..64 in well-formed files, not clamped
  int8_t finetune;      // 1/128 semitone
  uint8_t is_16bit;     // used only while loading
  uint8_t panning;      // 0..255, 128 = centre
  int8_t relative_note; // semitones added to the played note
  uint8_t packing;      // 0xAD: 4-bit delta-table coding
  uint8_t loop_type;    // LOOP_NONE, LOOP_FORWARD, LOOP_PINGPONG (3 stored as read)
  int8_t loaded_finetune;  // finetune as loaded; the set-fine-tune effect changes finetune
  uint16_t peak;        // largest magnitude among the data's values, guards included; 0: not measured (32,768)
  int16_t* data;        // length + 3 values (guard values after the end), same heap block
  char name[NAME_BYTES];  // as stored, padding included; not zero-terminated
};

struct Instrument {
  Sample* samples[SAMPLES_PER_INSTRUMENT];
  uint8_t sample_map[NOTE_MAP_SIZE];  // entry note-1 -> sample index, as read
  EnvelopePoint volume_points[ENVELOPE_POINTS];
  EnvelopePoint panning_points[ENVELOPE_POINTS];
  uint8_t volume_point_count;   // as read; may exceed 12
  uint8_t panning_point_count;  // as read; may exceed 12
  uint8_t volume_sustain;
  uint8_t volume_loop_start;
  uint8_t volume_loop_end;
  uint8_t panning_sustain;
  uint8_t panning_loop_start;
  uint8_t panning_loop_end;
  uint8_t volume_type;   // ENV_* bits; 0 when fewer than 2 points
  uint8_t panning_type;  // ENV_* bits; 0 when fewer than 2 points
  uint8_t auto_vibrato_type;
  uint8_t auto_vibrato_sweep;
  uint8_t auto_vibrato_depth;
  uint8_t auto_vibrato_rate;
  uint16_t fadeout;  // file value doubled, modulo 65,536
  char name[NAME_BYTES];  // as stored, padding included; not zero-terminated
};

// The logical view of one of an instrument's two envelopes.
struct Envelope {
  const EnvelopePoint* points;
  uint8_t point_count;
  uint8_t sustain;
  uint8_t loop_start;
  uint8_t loop_end;
  uint8_t type;
};

inline Envelope volume_envelope(const Instrument& in) {
  return {in.volume_points, in.volume_point_count, in.volume_sustain,
          in.volume_loop_start, in.volume_loop_end, in.volume_type};
}
inline Envelope panning_envelope(const Instrument& in) {
  return {in.panning_points, in.panning_point_count, in.panning_sustain,
          in.panning_loop_start, in.panning_loop_end, in.panning_type};
}

constexpr size_t FORMAT_NAME_BYTES = 24;

// A jump requested from another thread: order in the low 16 bits, row 0.
constexpr uint32_t NO_JUMP_REQUEST = 0xFFFFFFFFu;

struct Module {
  Pattern* patterns;          // pattern_count entries
  Instrument* instruments;    // instrument_count entries; number n is entry n - 1
  uint32_t tick_frames_left; // frames still to render in the current tick
  int32_t global_volume;      // 64 after load, not clamped by effects
  int32_t tick;               // ticks elapsed in the current row
  int32_t speed;              // ticks per row
  int32_t current_order;
  int32_t current_row;
  int32_t pattern_delay;      // extra ticks of the current row
  int32_t pattern_delay_rows; // a delay in rows, made ticks once the row's speed is settled (rules)
  int32_t next_order;         // -1 = none
  int32_t next_row;           // -1 = none
  uint32_t channel_count;     // 1..64
  Voice* voices;              // the voice pool: pair of channel k at 2k, 2k + 1, then the background ones
  uint32_t voice_count;       // 2 * channel_count + the format's background voices, set at load
  Channel* channels;          // channel_count entries
  // Set for a render that ends after one pass: the row start where the
  // pass closes ends the song. pass_armed: the row playing is the pass's
  // last row.
  const PassEnd* pass_end;
  bool pass_armed;
  // Set at the row start that takes a jump requested from outside, for the
  // song's position to follow it; cleared by whoever follows it.
  bool jump_taken;
  bool song_end_requested;    // run time: a MOD row with F00 ends the song after it
  uint32_t frames_per_tick;  // output_rate * 2.5 / BPM (120000 / BPM at 48 kHz); BPM 0 counts as 1
  uint32_t output_rate;       // output frames per second; ticks and pitch steps follow it
  // The song's numbers as its file gives them.
  uint16_t song_length;       // 1..256
  uint16_t restart_position;  // as read
  uint8_t header_channel_count;
  uint8_t global_volslide_memory;  // Hxy memory; high byte of the channel-count word after load
  uint16_t pattern_count;
  uint16_t instrument_count;  // only the low byte counts
  uint16_t flags;             // bit 0: linear frequency table
  uint16_t default_tempo;
  uint16_t default_bpm;
  uint8_t order_table[MAX_ORDERS];
  uint8_t loaded_volslide_memory;  // global_volslide_memory as loaded, for a restart
  // How the song's format plays it, and the format's name for the song.
  const FormatRules* rules;    // never null: XM_RULES after module_clear
  char format_name[FORMAT_NAME_BYTES];  // "XM", "MOD (M.K.)", "MOD (15 samples)"
  uint16_t sample_slots;       // MOD: 31 or 15 sample headers in the file
  int32_t period_min;          // portamentos stay within these engine periods; 0..0 = no limits
  int32_t period_max;
  // What the file says of itself, as stored (not zero-terminated); playback never reads them.
  char module_name[HEADER_TEXT_BYTES];
  char tracker_name[HEADER_TEXT_BYTES];
  uint16_t format_version;  // 0x0104 for version 1.04
  // Set by player_jump_to_order from any thread, taken at the next row start.
  std::atomic<uint32_t> jump_request{NO_JUMP_REQUEST};
  // Every field 0, zero data: what a note plays when its instrument has no
  // sample for it. Kept per song so that separate players never share it
  // (the set-fine-tune effect writes its finetune).
  Sample empty_sample;
  int16_t empty_sample_data[3];
};

// Zeroes every field, points empty_sample at its zero data and clears the
// jump request; the loader starts from this.
void module_clear(Module& m);

// The song at its start, where the load leaves it and a restart puts it back:
// order 0, row 0 next, default speed and tempo, global volume 64, every
// channel and voice silent, and what effects changed in the song's records
// undone. Allocates nothing.
void song_restart(Module& m);

constexpr uint16_t FLAG_LINEAR_TABLE = 1;

constexpr size_t SONG_TITLE_BYTES = 24;  // 20 characters 32..127, then four zero bytes

// Sample for note n (1..96) of an instrument, or the song's empty_sample.
inline Sample* sample_for_note(Module& m, const Instrument& in, int note) {
  uint8_t e = in.sample_map[note - 1];
  if (e < SAMPLES_PER_INSTRUMENT && in.samples[e]) return in.samples[e];
  return &m.empty_sample;
}

// The output rates a song can be played at, in frames per second.
constexpr uint32_t MIN_OUTPUT_RATE = XMPLAYER_MIN_RATE;
constexpr uint32_t MAX_OUTPUT_RATE = XMPLAYER_MAX_RATE;

// A tick lasts 2.5 s / BPM: at 48 kHz, this many frames at 1 BPM.
constexpr uint32_t TICK_FRAMES_AT_ONE_BPM = XMPLAYER_OUTPUT_RATE * 5 / 2;  // 120000
// The fastest tempo the tempo effect (Fxx) can set; a module's header is held to it too.
constexpr uint32_t MAX_BPM = 255;
// Frames per tick for a tempo at the song's output rate; BPM 0 counts as 1.
void set_bpm(Module& m, uint32_t bpm);

// Plays the song at `frames_per_second` (MIN_OUTPUT_RATE..MAX_OUTPUT_RATE)
// from its start: for a song that has not run its first tick yet, as after a
// load or a restart.
void set_output_rate(Module& m, uint32_t frames_per_second);

}  // namespace xm
