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
  bool cut_short;                // the source ended among the instruments: the rest stays empty
  uint32_t header_bpm;           // the header's BPM when it was above MAX_BPM, else 0
};

// Records the failure in *why and returns false, so that a step can `return fail(...)`.
bool fail(Loader& ld, LoadFailure failure, const char* format, ...) __attribute__((format(XM_PRINTF_STYLE, 3, 4)));

// Records that the source ended among the instruments or samples (the first
// such cut is the load's warning) and returns true: the load goes on with
// what it has, and whatever was not read stays empty.
bool cut_here(Loader& ld, const char* format, ...) __attribute__((format(printf, 2, 3)));

// True when all byte_count bytes arrived.
inline bool read_all(Loader& ld, void* dest, uint32_t byte_count) {
  return source_read(ld.src, dest, byte_count) == byte_count;
}

inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) { return le16(p) | static_cast<uint32_t>(le16(p + 2)) << 16; }

bool load_patterns(Loader& ld);
bool load_instruments(Loader& ld);

}  // namespace xm
