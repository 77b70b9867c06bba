// The JSON form of --info. Its keys are a promise to scripts: every object
// has all of them, null where a module that failed has no value, and new
// keys may be added but none renamed or removed.
#include "tools/xmplay/info_json.h"

#include <cstdio>
#include <string>
#include <nlohmann/json.hpp>

#include "tools/xmplay/song_clock.h"

namespace xmplay {

namespace {

using nlohmann::json;

const char* loop_name(uint32_t loop_type) {
  switch (loop_type) {
    case 1: return "forward";
    case 2: return "ping-pong";
    default: return "none";
  }
}

json instruments_json(const std::vector<InstrumentDescription>& instruments) {
  json list = json::array();
  for (const InstrumentDescription& instrument : instruments) {
    json samples = json::array();
    for (const SampleDescription& s : instrument.samples)
      samples.push_back({{"name", s.name}, {"frames", s.frame_count}, {"bits", s.bits}, {"loop", loop_name(s.loop_type)}});
    list.push_back({{"name", instrument.name}, {"samples", std::move(samples)}});
  }
  return list;
}

const char* ending_name(const SongLength& length) {
  if (length.ending == RENDER_SONG_TOO_LONG) return "unknown";
  if (!ending_problem(length).empty()) return "over_limit";
  return length.ending == RENDER_SONG_REPEATS ? "jumps_back" : "end";
}

json song_json(const ModuleDescription& d, const Options& options) {
  const PlayerSongInfo& in = d.info;
  json o;
  o["title"] = d.title;
  o["format"] = d.format;
  o["format_version"] = nullptr;  // a MOD module stores none, nor a tracker's name
  o["tracker"] = nullptr;
  if (!is_mod(d)) {
    o["format_version"] = d.format_version;
    o["tracker"] = d.tracker;
  }
  o["channels"] = in.channel_count;
  o["patterns"] = in.pattern_count;
  o["song_length"] = in.song_length;
  o["restart_position"] = in.restart_position;
  o["linear_frequencies"] = in.linear_frequencies != 0;
  o["tempo"] = in.tempo;
  o["bpm"] = in.bpm;
  o["start_order"] = options.start_order;
  o["instruments"] = instruments_json(d.instruments);
  std::string ending = ending_name(d.length);
  o["ending"] = ending;
  o["duration"] = nullptr;
  if (ending == "end" || ending == "jumps_back")
    o["duration"] = {{"frames", d.length.frames},
                     {"rate", FRAMES_PER_SECOND},
                     {"ms", d.length.frames * 1000 / FRAMES_PER_SECOND}};
  o["loop"] = nullptr;
  if (ending == "jumps_back") o["loop"] = {{"order", d.length.loop_order}, {"row", d.length.loop_row}};
  o["warnings"] = d.warnings;
  return o;
}

// The library escapes U+0000..U+001F and leaves DEL and the C1 controls
// (U+0080..U+009F) as they are: valid JSON, but a terminal showing it acts on
// them (U+009B starts an escape sequence). In the text it wrote they can only
// stand inside strings, and as valid UTF-8, so they are escaped here.
std::string escape_all_controls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char escape[8];
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == 0x7F) {
      out += "\\u007f";
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", next);
      out += escape;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

void print_json(const ModuleDescription& d, const Options& options) {
  json o;
  if (d.problem_kind == PLAYER_OK) {
    o = song_json(d, options);
    o["error"] = nullptr;
  } else {
    o = song_json(ModuleDescription{}, options);
    for (auto& [key, value] : o.items()) value = nullptr;
    o["error"] = {{"kind", problem_kind_name(d.problem_kind)}, {"message", d.problem}};
  }
  o["file"] = d.file;
  // File names need not be UTF-8; such bytes become U+FFFD rather than ending the run.
  std::string line = escape_all_controls(o.dump(-1, ' ', false, json::error_handler_t::replace));
  std::printf("%s\n", line.c_str());
}

}  // namespace xmplay
