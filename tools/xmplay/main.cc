// xmplay: plays XM modules in a terminal, renders them to WAV files and
// describes them, over the player library.
#include <cstdio>

#include "tools/xmplay/commands.h"
#include "tools/xmplay/display_text.h"
#include "tools/xmplay/messages.h"
#include "tools/xmplay/options.h"
#include "tools/xmplay/song.h"
#include "xmplayer.h"

#ifndef XMPLAY_VERSION
#define XMPLAY_VERSION "0"
#endif

// Parses the command line into Options, then hands them to the command its mode selects, whose
// return value becomes the exit status. A parsing problem ends the run with EXIT_USAGE before a
// mode is looked at.
int main(int argc, char** argv) {
  xmplay::Options options;
  std::string problem = xmplay::parse_options(argc, argv, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "xmplay: %s\nTry 'xmplay --help' for more information.\n",
                 xmplay::terminal_text(problem).c_str());
    return xmplay::EXIT_USAGE;
  }
  switch (options.mode) {
    case xmplay::Mode::help:
      std::fputs(xmplay::usage_text(), stdout);
      // The text may still sit in the stdio buffer; flushing here lets a full disk or closed
      // descriptor change the exit status.
      return xmplay::flush_standard_output() ? xmplay::EXIT_OK : xmplay::EXIT_UNPLAYABLE;
    case xmplay::Mode::version:
      std::printf("xmplay %s (player library %s)\n", XMPLAY_VERSION, player_version());
      return xmplay::flush_standard_output() ? xmplay::EXIT_OK : xmplay::EXIT_UNPLAYABLE;
    case xmplay::Mode::render:
      return xmplay::run_render(options);
    case xmplay::Mode::info:
      return xmplay::run_info(options);
    case xmplay::Mode::play:
      break;
  }
  return xmplay::run_play(options);
}
