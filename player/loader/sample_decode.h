// In-place decoding of sample data inside a Sample's own block, and the
// guard value after a loop.
#pragma once

#include <cstdint>

#include "player/model/model.h"

namespace xm {

constexpr uint8_t PACKING_4BIT = 0xAD;

// Bytes of packed 4-bit data for a sample of length frames.
inline uint32_t packed_4bit_bytes(uint32_t length) { return (length + 1) / 2; }
// Byte offset in data where the packed 4-bit bytes are read: the block's last quarter.
inline uint32_t packed_4bit_offset(uint32_t length) { return 3 * packed_4bit_bytes(length); }

// length signed 8-bit deltas at the start of data become 16-bit values (x 256).
void decode_8bit(int16_t* data, uint32_t length);
// length signed 8-bit values (not deltas: MOD data) at the start of data
// become 16-bit values (x 256).
void widen_8bit(int16_t* data, uint32_t length);
// length 16-bit deltas become values.
void decode_16bit(int16_t* data, uint32_t length);
// The packed bytes at packed_4bit_offset become values through the delta
// table; an odd length decodes one extra value into entry length.
void decode_4bit(int16_t* data, uint32_t length, const int8_t (&table)[16]);

// The value after the loop region, which the mixer reads when it
// interpolates from the loop's last frame.
void set_loop_guard(Sample& s);

// Sets s.peak from the length + 3 values the mixer may read, once they are final.
void measure_peak(Sample& s);

}  // namespace xm
