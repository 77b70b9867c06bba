// Formatting of the status and progress lines.
#include "tools/xmplay/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/xmplay/display_text.h"
#include "tools/xmplay/song_clock.h"

namespace xmplay {

namespace {

constexpr int METER_CELLS = 8;
constexpr double METER_FLOOR_DB = -40;

std::string position_text(const PlayState& s) {
  char text[64];
  std::snprintf(text, sizeof text, "order %02u/%02u  row %02u", s.order, s.song_length, s.row);
  return text;
}

std::string time_text(const PlayState& s) {
  std::string t = format_clock(s.position_ms);
  if (s.song_ms > 0) t += " / " + format_clock(s.song_ms);
  return t;
}

std::string meter(char side, uint32_t level) {
  int filled = meter_cells(level, METER_CELLS);
  return std::string(1, side) + " " + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(METER_CELLS - filled), '-');
}

}  // namespace

int meter_cells(uint32_t level, int cells) {
  if (level == 0) return 0;
  double db = 20 * std::log10(std::min(level, 32767u) / 32767.0);
  double share = (db - METER_FLOOR_DB) / -METER_FLOOR_DB;
  return std::clamp(static_cast<int>(std::lround(share * cells)), 0, cells);
}

std::string status_line(const PlayState& s, int width) {
  // The title comes last: a narrow terminal cuts it before the figures.
  std::string line = position_text(s) + "  " + time_text(s);
  if (s.paused) line += "  paused";
  if (s.looping) line += "  loop";
  line += "  vol " + std::to_string(s.volume) + "  " + meter('L', s.left_level) + " " + meter('R', s.right_level);
  if (s.file_count > 1) line += "  file " + std::to_string(s.file_number) + " of " + std::to_string(s.file_count);
  line += "  " + quoted_title(s.title);
  // The last column stays free, so the cursor never wraps to a new line.
  size_t room = static_cast<size_t>(std::max(width - 1, 1));
  return cut_to_columns(line, room);
}

std::string quoted_title(const std::string& title) {
  return title == "(no title)" ? title : "\"" + title + "\"";
}

std::string progress_line(const PlayState& s) { return time_text(s) + "  " + position_text(s); }

}  // namespace xmplay
