// Sample decoding in place: 8-bit data widened back to front, 4-bit data
// expanded front to back from the last quarter of the block.
#include "player/loader/sample_decode.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace xm {

namespace {

void add_up_from(int16_t* data, uint32_t first, uint32_t length, uint16_t acc) {
  for (uint32_t j = first; j < length; ++j) {
    acc = static_cast<uint16_t>(acc + static_cast<uint16_t>(data[j]));
    data[j] = static_cast<int16_t>(acc);
  }
}

}  // namespace

#ifdef __SSE2__

// Eight running sums at a time: within the register in three shifted adds,
// then the sum of everything before it added to all eight.
void decode_16bit(int16_t* data, uint32_t length) {
  __m128i before = _mm_setzero_si128();
  uint32_t j = 0;
  for (; j + 8 <= length; j += 8) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + j));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
    x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
    x = _mm_add_epi16(x, before);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + j), x);
    const __m128i last = _mm_shufflehi_epi16(x, 0xFF);
    before = _mm_unpackhi_epi64(last, last);
  }
  add_up_from(data, j, length, static_cast<uint16_t>(_mm_cvtsi128_si32(before)));
}

void widen_8bit(int16_t* data, uint32_t length) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  // Backwards, eight entries at a time: entries j - 8 .. j - 1 cover bytes
  // 2j - 16 .. 2j - 1, at or after the bytes j - 8 .. j - 1 they are made from,
  // which are read first; bytes still to be read lie below j - 8.
  uint32_t j = length;
  for (; j >= 8; j -= 8) {
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + j - 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(data + j - 8), _mm_unpacklo_epi8(_mm_setzero_si128(), b));
  }
  while (j-- > 0) data[j] = static_cast<int16_t>(bytes[j] << 8);
}

#else

void decode_16bit(int16_t* data, uint32_t length) { add_up_from(data, 0, length, 0); }

void widen_8bit(int16_t* data, uint32_t length) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  // Backwards: entry j covers bytes 2j and 2j + 1, which are never still unread.
  for (uint32_t j = length; j-- > 0;) data[j] = static_cast<int16_t>(bytes[j] << 8);
}

#endif

void decode_8bit(int16_t* data, uint32_t length) {
  widen_8bit(data, length);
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

void measure_peak(Sample& s) {
  // In 16 bits, so that the compiler takes many values per instruction.
  int16_t highest = 0, lowest = 0;
  const size_t count = size_t{s.length} + 3;
  for (size_t i = 0; i < count; ++i) {
    highest = std::max(highest, s.data[i]);
    lowest = std::min(lowest, s.data[i]);
  }
  s.peak = static_cast<uint16_t>(std::max<int32_t>(highest, -int32_t{lowest}));
}

}  // namespace xm
