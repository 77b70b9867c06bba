// Output frames and song time: the rate, the longest render, and how times are shown.
#pragma once

#include <cstdint>
#include <string>

#include "tools/wav/wav_format.h"

namespace xmplay {

constexpr uint32_t FRAMES_PER_SECOND = wav::FRAMES_PER_SECOND;
constexpr uint32_t BYTES_PER_FRAME = wav::BYTES_PER_FRAME;
constexpr uint32_t WAV_HEADER_BYTES = wav::HEADER_BYTES;

// What a WAV can hold; raw output keeps the same bound. The seconds are those at 48 kHz.
constexpr uint64_t MAX_RENDER_FRAMES = wav::MAX_FRAMES;
constexpr uint32_t MAX_RENDER_SECONDS = static_cast<uint32_t>(MAX_RENDER_FRAMES / FRAMES_PER_SECOND);

// "m:ss.mmm", or "h:mm:ss.mmm" from an hour on; milliseconds rounded down.
std::string format_duration(uint64_t frames, uint32_t frames_per_second = FRAMES_PER_SECOND);

// "m:ss", or "h:mm:ss" from an hour on.
std::string format_clock(uint64_t milliseconds);

}  // namespace xmplay
