// The command line of xmplay: what to do, with which files, and how.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xmplayer.h"

namespace xmplay {

enum class Mode { play, render, info, help, version };

// What --render writes.
enum class AudioFormat { wav, raw, flac };

struct Options {
  Mode mode = Mode::play;
  std::vector<std::string> module_paths;  // folders replaced by their .xm files
  std::string output_path;  // --render; "-" is standard output
  bool output_folder = false;  // --render names a folder: one file per module
  AudioFormat format = AudioFormat::wav;  // --format, --raw, or a name ending in .flac
  bool json = false;        // --info as JSON
  bool force = false;       // --render may replace an existing file
  bool loop_forever = false;
  uint32_t loop_count = 0;  // --loop N: passes of the song; 0 = not given
  double seconds = 0;       // --seconds S (render); 0 = not given
  uint32_t volume = XMPLAYER_UNITY_VOLUME;  // 0..XMPLAYER_UNITY_VOLUME, steps of 2 dB
  uint32_t start_order = 0;
  uint32_t rate = XMPLAYER_OUTPUT_RATE;  // --rate: output frames per second
  uint64_t muted_channels = 0;  // --mute, --solo: bit k silences channel k + 1
};

// Parses argv. Returns an empty string and fills options, or the message
// of a usage error (without the program name). A folder among the paths
// stands for its .xm files (any case) in name order; a folder without any
// stays, for the command to report.
std::string parse_options(int argc, char** argv, Options& options);

// The text of --help.
const char* usage_text();

}  // namespace xmplay
