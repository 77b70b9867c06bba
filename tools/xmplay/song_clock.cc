// Song time shown as text.
#include "tools/xmplay/song_clock.h"

#include <cstdio>

namespace xmplay {

namespace {

// Minutes wrap at 60 and gain a leading zero only behind an hour: 154 gives "2:34", 3725 gives
// "1:02:05".
std::string hms(uint64_t seconds) {
  char text[32];
  uint64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(h),
                  static_cast<unsigned long long>(m), static_cast<unsigned long long>(s));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(m),
                  static_cast<unsigned long long>(s));
  }
  return text;
}

}  // namespace

std::string format_duration(uint64_t frames, uint32_t frames_per_second) {
  // Multiplying first keeps the milliseconds: 72000 frames at 48000 give 1500, shown as
  // "0:01.500". The rate must not be zero.
  uint64_t ms = frames * 1000 / frames_per_second;
  char fraction[8];
  // The remainder stays below 1000, so three padded digits always suffice.
  std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(ms % 1000));
  return hms(ms / 1000) + fraction;
}

std::string format_clock(uint64_t milliseconds) { return hms(milliseconds / 1000); }

}  // namespace xmplay
