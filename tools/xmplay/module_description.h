// What --info tells of a module, gathered once and then written as text or
// as JSON: the header's figures, the names the file stores, how long one
// pass lasts, and what went wrong.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/xmplay/options.h"
#include "tools/xmplay/song.h"
#include "xmplayer_render.h"

namespace xmplay {

struct SampleDescription {
  std::string name;  // shown as its bytes mean
  uint32_t frame_count = 0;
  uint32_t bits = 0;
  uint32_t loop_type = 0;  // as PlayerSampleInfo
};

struct InstrumentDescription {
  std::string name;
  std::vector<SampleDescription> samples;
};

struct ModuleDescription {
  std::string file;  // the name messages give it
  // PLAYER_OK, or why the module could not be described (a PLAYER_ERROR_*
  // kind or USAGE_PROBLEM) with the reason as reported; the rest is empty then.
  int problem_kind = PLAYER_OK;
  std::string problem;

  PlayerSongInfo info{};
  std::string title;  // "" when the name is blank
  std::string tracker;
  std::string format;          // "XM", "MOD (M.K.)", "MOD (15 samples)"
  std::string format_version;  // "1.04"; "" for a MOD module, which stores none
  SongLength length;           // one pass from the start order
  std::vector<std::string> warnings;
  std::vector<InstrumentDescription> instruments;
};

// Describes the module at path; returns the exit status (a module that
// cannot be described has been reported on standard error).
int describe_module(const std::string& path, const Options& options, ModuleDescription& description);

// A MOD module: each sample slot an instrument of one sample, no version, no tracker's name.
inline bool is_mod(const ModuleDescription& d) { return d.format.rfind("MOD", 0) == 0; }

// "not_a_module" and the like: the stable word for a problem kind.
const char* problem_kind_name(int kind);

}  // namespace xmplay
