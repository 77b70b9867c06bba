// What the steps of one load share, and the steps themselves.
#pragma once

#include <cstdint>
#include <cstdio>

#include "player/loader/loader.h"

// MinGW's C99 printf (which the Windows build selects) is checked as gnu_printf there.
#ifdef __MINGW_PRINTF_FORMAT
#define XM_PRINTF_STYLE __MINGW_PRINTF_FORMAT
#else
#define XM_PRINTF_STYLE printf
#endif

namespace xm {

struct Loader {
  Module& m;
  SongSource& src;
  platform::Heap* heap;
  LoadError* why;
  uint32_t file_pattern_count;   // patterns stored in the file
  uint32_t highest_pattern;      // largest pattern number among the played orders
  uint32_t instrument_limit;     // low byte of the instrument count
  uint32_t sample_data_budget;   // file bytes that sample data may still take
  bool cut_short;                // the source ended early: what was not read stays empty
  uint32_t header_bpm;           // the header's BPM when it was above MAX_BPM, else 0
  Cell* empty_cells;             // shared by the patterns the file does not hold; null until needed
};

// Records the failure in *why and returns false, so that a step can `return fail(...)`.
bool fail(Loader& ld, LoadFailure failure, const char* format, ...) __attribute__((format(XM_PRINTF_STYLE, 3, 4)));

// Records that the source ended early (the first such cut is the load's
// warning) and returns true: the load goes on with what it has, and
// whatever was not read stays empty.
bool cut_here(Loader& ld, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True when all byte_count bytes arrived.
inline bool read_all(Loader& ld, void* dest, uint32_t byte_count) {
  return source_read(ld.src, dest, byte_count) == byte_count;
}

inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }

// A sample header as the loaders read it, the loop already fixed up.
struct SampleHeader {
  uint32_t length;  // frames
  uint32_t loop_start;
  uint32_t loop_length;
  uint8_t volume;
  int8_t finetune;
  uint8_t is_16bit;
  uint8_t panning;
  int8_t relative_note;
  uint8_t packing;
  uint8_t loop_type;
  char name[NAME_BYTES];  // as stored
};

// The Sample block for h: the fields from h, room for length + 3 values;
// null when the song heap cannot supply it.
Sample* allocate_sample(Loader& ld, const SampleHeader& h);

bool load_patterns(Loader& ld);
bool load_instruments(Loader& ld);

// Voices, channels, the pattern table and the instrument table (channel_count,
// pattern_count and instrument_limit set) in one block.
bool allocate_song_block(Loader& ld);
// The 20 name bytes as the title: characters 32..127 kept, the others dropped.
void filter_title(const uint8_t* name, char (&title)[SONG_TITLE_BYTES]);

// MOD modules (mod_loader.cc). The first MOD_HEAD_BYTES bytes tell whether
// the data are one, and how they are laid out.
constexpr uint32_t MOD_HEAD_BYTES = 1084;

struct ModLayout {
  uint32_t channel_count;  // 1..32
  uint32_t sample_slots;   // 31, or 15 for the old modules without a signature
  bool pattern_pairs;      // FLT8: each pattern is stored as two 4-channel halves
  char signature[5];       // as found at byte 1080; "" without one
};

// Whether head (got bytes from the start) is a MOD module, and its layout.
bool mod_layout(const uint8_t* head, uint32_t got, ModLayout* layout);
// Loads the MOD module from the source's start; head holds its first bytes.
uint32_t mod_load(Loader& ld, const ModLayout& layout, const uint8_t* head, char (&song_title)[SONG_TITLE_BYTES]);

}  // namespace xm
