// Formatting of the status and progress lines.
#include "tools/xmplay/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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
  // Fields in the order shown, each with its rank: a narrow terminal drops
  // whole fields, the highest rank first, rather than cut one mid-word.
  struct Field {
    std::string text;
    int rank;
  };
  std::vector<Field> fields = {{position_text(s), 5}, {time_text(s), 7}};
  if (s.paused) fields.push_back({"paused", 6});
  if (s.looping) fields.push_back({"loop", 3});
  fields.push_back({"vol " + std::to_string(s.volume), 4});
  if (std::string muted = muted_text(s.muted_channels, s.channel_count); !muted.empty()) fields.push_back({muted, 4});
  fields.push_back({meter('L', s.left_level) + " " + meter('R', s.right_level), 2});
  if (s.file_count > 1)
    fields.push_back({"file " + std::to_string(s.file_number) + " of " + std::to_string(s.file_count), 1});
  // The last column stays free, so the cursor never wraps to a new line.
  size_t room = static_cast<size_t>(std::max(width - 1, 1));
  auto joined = [&fields] {
    std::string line;
    for (const Field& f : fields) line += (line.empty() ? "" : "  ") + f.text;
    return line;
  };
  std::string line = joined();
  while (line.size() > room && fields.size() > 1) {
    auto least = std::min_element(fields.begin(), fields.end(),
                                  [](const Field& a, const Field& b) { return a.rank < b.rank; });
    fields.erase(least);
    line = joined();
  }
  if (line.size() > room) line.resize(room);  // the time alone is wider than the terminal
  // The title takes what room is left, if that shows something of it. The
  // fields are plain ASCII, a column a byte; the title is UTF-8.
  constexpr size_t TITLE_MIN = 8;
  if (line.size() + TITLE_MIN <= room) line += cut_to_columns("  " + quoted_title(s.title), room - line.size());
  return line;
}

std::string muted_text(uint64_t muted_channels, uint32_t channel_count) {
  std::string text;
  auto muted = [&](uint32_t c) { return c < channel_count && c < 64 && ((muted_channels >> c) & 1); };
  for (uint32_t c = 0; c < channel_count && c < 64; ++c) {
    if (!muted(c) || (c > 0 && muted(c - 1))) continue;
    uint32_t last = c;
    while (muted(last + 1)) ++last;
    text.append(text.empty() ? "mute " : ",").append(std::to_string(c + 1));
    if (last > c) text.append(last == c + 1 ? "," : "-").append(std::to_string(last + 1));
  }
  return text;
}

std::string quoted_title(const std::string& title) {
  return title == "(no title)" ? title : "\"" + title + "\"";
}

std::string progress_line(const PlayState& s) { return time_text(s) + "  " + position_text(s); }

}  // namespace xmplay
