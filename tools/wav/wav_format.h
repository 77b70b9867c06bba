// The files renders are written as: 16-bit stereo PCM at the render's rate behind the canonical
// 44-byte WAV header, and the longest render such a header can state. Shared by xmplay and the web
// player's "Save as WAV", which must write the same bytes.
#pragma once

#include <cstdint>
#include <cstring>

#include "xmplayer.h"

namespace wav {

constexpr uint32_t FRAMES_PER_SECOND = XMPLAYER_OUTPUT_RATE;
constexpr uint32_t BYTES_PER_FRAME = 4;  // 16-bit stereo
constexpr uint32_t HEADER_BYTES = 44;

// A RIFF file counts its bytes in 32 bits, so a WAV holds at most this many
// frames (about 6 hours 12 minutes).
constexpr uint64_t MAX_FRAMES = (0xFFFFFFFFull - (HEADER_BYTES - 8)) / BYTES_PER_FRAME;

namespace detail {
inline void put16(uint8_t*& at, uint32_t v) {
  *at++ = static_cast<uint8_t>(v);
  *at++ = static_cast<uint8_t>(v >> 8);
}
inline void put32(uint8_t*& at, uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at, v >> 16);
}
}  // namespace detail

// The header of a file of `frames` frames (at most MAX_FRAMES) at frames_per_second, little-endian on
// every machine.
inline void write_header(uint8_t (&header)[HEADER_BYTES], uint64_t frames,
                         uint32_t frames_per_second = FRAMES_PER_SECOND) {
  using detail::put16;
  using detail::put32;
  const uint32_t data_bytes = static_cast<uint32_t>(frames * BYTES_PER_FRAME);
  uint8_t* at = header;
  std::memcpy(at, "RIFF", 4), at += 4;
  put32(at, HEADER_BYTES - 8 + data_bytes);
  std::memcpy(at, "WAVEfmt ", 8), at += 8;
  put32(at, 16);  // fmt chunk bytes
  put16(at, 1);   // PCM
  put16(at, 2);   // channels
  put32(at, frames_per_second);
  put32(at, frames_per_second * BYTES_PER_FRAME);
  put16(at, BYTES_PER_FRAME);
  put16(at, 16);  // bits per sample
  std::memcpy(at, "data", 4), at += 4;
  put32(at, data_bytes);
}

}  // namespace wav
