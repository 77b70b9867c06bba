// --info: each module's header figures, names and how long it plays, as
// text for people or (--json) one JSON object a line for programs.
#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/xmplay/commands.h"
#include "tools/xmplay/display_text.h"
#include "tools/xmplay/info_json.h"
#include "tools/xmplay/messages.h"
#include "tools/xmplay/module_description.h"
#include "tools/xmplay/song_clock.h"

namespace xmplay {

namespace {

std::string duration_text(const SongLength& length) {
  if (length.ending == RENDER_SONG_TOO_LONG) return "too long to measure (played as a song that never ends)";
  if (!ending_problem(length).empty()) return "more than " + format_clock(uint64_t{MAX_RENDER_SECONDS} * 1000);
  return format_duration(length.frames) + " (" + std::to_string(length.frames) + " frames at 48 kHz)";
}

std::string ending_text(const SongLength& length, const Options& options) {
  // From a later start order the pass may close on a row the song reaches
  // after its jump back, not on the row it jumps to.
  if (length.ending == RENDER_SONG_REPEATS)
    return std::string(options.start_order != 0 ? "comes back to order " : "jumps back to order ") +
           std::to_string(length.loop_order) + ", row " + std::to_string(length.loop_row) +
           " (the duration is one pass up to there)";
  if (length.ending == RENDER_SONG_ENDS) return "at the end of the order list";
  return "";
}

std::string counted(uint32_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// "XM 1.04, 8 channels, 12 instruments"; "MOD (M.K.), 4 channels, 31 samples":
// a MOD module has one instrument per sample slot.
std::string format_line(const ModuleDescription& d) {
  return d.format + (d.format_version.empty() ? "" : " " + d.format_version) + ", " +
         counted(d.info.channel_count, "channel") + ", " +
         counted(d.info.instrument_count, is_mod(d) ? "sample" : "instrument");
}

void print_text(const ModuleDescription& d, const Options& options) {
  const PlayerSongInfo& in = d.info;
  std::printf("file:         %s\n", terminal_text(d.file).c_str());
  std::printf("title:        %s\n", d.title.empty() ? "(no title)" : d.title.c_str());
  std::printf("format:       %s\n", format_line(d).c_str());
  if (!is_mod(d)) std::printf("tracker:      %s\n", d.tracker.c_str());
  std::printf("channels:     %u\n", in.channel_count);
  std::printf("patterns:     %u\n", in.pattern_count);
  std::printf("instruments:  %u\n", in.instrument_count);
  std::printf("song length:  %u\n", in.song_length);
  std::printf("restart:      %u\n", in.restart_position);
  std::printf("frequencies:  %s\n", in.linear_frequencies ? "linear" : "amiga");
  std::printf("tempo:        %u\n", in.tempo);
  std::printf("bpm:          %u\n", in.bpm);
  if (options.start_order != 0) std::printf("start order:  %u\n", options.start_order);
  std::printf("duration:     %s\n", duration_text(d.length).c_str());
  if (std::string ending = ending_text(d.length, options); !ending.empty()) std::printf("ending:       %s\n", ending.c_str());
  for (const std::string& warning : d.warnings) std::printf("warning:      %s\n", warning.c_str());
  // Last, and every one up to the last that holds anything: authors write
  // messages across the names, blank lines included.
  size_t shown = d.instruments.size();
  while (shown > 0 && d.instruments[shown - 1].name.empty() && d.instruments[shown - 1].samples.empty()) --shown;
  auto print_name = [](const std::string& label, const std::string& name) {
    std::printf("%s:%s%s\n", label.c_str(), name.empty() ? "" : " ", name.c_str());
  };
  for (size_t i = 0; i < shown; ++i) {
    const InstrumentDescription& instrument = d.instruments[i];
    if (is_mod(d)) {  // each sample slot is an instrument of one sample, named once
      print_name("sample " + std::to_string(i + 1), instrument.name);
      continue;
    }
    print_name("instrument " + std::to_string(i + 1), instrument.name);
    for (size_t k = 0; k < instrument.samples.size(); ++k)
      print_name("  sample " + std::to_string(k + 1), instrument.samples[k].name);
  }
}

}  // namespace

int run_info(const Options& options) {
  int worst = EXIT_OK;
  bool first = true;
  for (const std::string& path : options.module_paths) {
    ModuleDescription d;
    int status = guard_memory(path, [&] { return describe_module(path, options, d); });
    if (status != EXIT_OK && d.problem.empty()) {  // out of memory on the way
      d.file = module_name(path);
      d.problem_kind = PLAYER_ERROR_OUT_OF_MEMORY;
      d.problem = "not enough memory";
    }
    if (options.json) {
      print_json(d, options);
    } else if (status == EXIT_OK) {
      if (!first) std::printf("\n");
      first = false;
      print_text(d, options);
    }
    if (!flush_standard_output()) status = EXIT_UNPLAYABLE;
    worst = std::max(worst, status);
  }
  return worst;
}

}  // namespace xmplay
