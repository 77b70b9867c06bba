// Sample decoding in place: 8-bit data widened back to front, 4-bit data
// expanded front to back from the last quarter of the block.
#include "player/loader/sample_decode.h"

namespace xm {

void decode_16bit(int16_t* data, uint32_t length) {
  uint16_t acc = 0;
  for (uint32_t j = 0; j < length; ++j) {
    acc = static_cast<uint16_t>(acc + static_cast<uint16_t>(data[j]));
    data[j] = static_cast<int16_t>(acc);
  }
}

void decode_8bit(int16_t* data, uint32_t length) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  // Backwards: entry j covers bytes 2j and 2j + 1, which are never still unread.
  for (uint32_t j = length; j-- > 0;) data[j] = static_cast<int16_t>(bytes[j] << 8);
  decode_16bit(data, length);
}

void decode_4bit(int16_t* data, uint32_t length, const int8_t (&table)[16]) {
  const auto* packed = reinterpret_cast<const uint8_t*>(data) + packed_4bit_offset(length);
  uint8_t acc = 0;
  // Entry 2j + 1 ends at or before packed byte j, which is read first.
  for (uint32_t j = 0, n = packed_4bit_bytes(length); j < n; ++j) {
    uint8_t b = packed[j];
    acc = static_cast<uint8_t>(acc + table[b & 15]);
    data[2 * j] = static_cast<int16_t>(acc << 8);
    acc = static_cast<uint8_t>(acc + table[b >> 4]);
    data[2 * j + 1] = static_cast<int16_t>(acc << 8);
  }
}

void set_loop_guard(Sample& s) {
  if (s.length == 0) return;
  uint32_t end = s.loop_start + s.loop_length;
  if (s.loop_type == LOOP_FORWARD) s.data[end] = s.data[s.loop_start];
  if (s.loop_type == LOOP_PINGPONG) s.data[end] = s.data[end - 1];
}

}  // namespace xm
