// Output frames and song time: the rate, the longest render, and how times are shown.
#pragma once

#include <cstdint>
#include <string>

#include "xmplayer.h"

namespace xmplay {

constexpr uint32_t FRAMES_PER_SECOND = XMPLAYER_OUTPUT_RATE;
constexpr uint32_t BYTES_PER_FRAME = 4;  // 16-bit stereo
constexpr uint32_t WAV_HEADER_BYTES = 44;

// A RIFF file counts its bytes in 32 bits, so a WAV holds at most this many
// frames (about 6 hours 12 minutes); raw output keeps the same bound.
constexpr uint64_t MAX_RENDER_FRAMES = (0xFFFFFFFFull - (WAV_HEADER_BYTES - 8)) / BYTES_PER_FRAME;
constexpr uint32_t MAX_RENDER_SECONDS = static_cast<uint32_t>(MAX_RENDER_FRAMES / FRAMES_PER_SECOND);

// "m:ss.mmm", or "h:mm:ss.mmm" from an hour on; milliseconds rounded down.
std::string format_duration(uint64_t frames);

// "m:ss", or "h:mm:ss" from an hour on.
std::string format_clock(uint64_t milliseconds);

}  // namespace xmplay
