// Gathering a module's description through the render interface.
#include "tools/xmplay/module_description.h"

#include <cstdio>

#include "tools/xmplay/display_text.h"

namespace xmplay {

namespace {

// A stored name: every byte up to its field's end, a zero included.
std::string stored_name(const char* bytes, size_t field_bytes) {
  return name_text(reinterpret_cast<const uint8_t*>(bytes), field_bytes);
}

// The render interface is asked for instruments and samples by numbers from 1, so both loops
// include their count; instrument i ends up at index i - 1 of a vector that was empty.
void describe_instruments(PlayerRender* render, uint32_t count, std::vector<InstrumentDescription>& out) {
  for (uint32_t i = 1; i <= count; ++i) {
    PlayerInstrumentInfo in{};
    player_render_instrument(render, i, &in);
    InstrumentDescription& d = out.emplace_back();
    // The length is the whole array less its last byte, not strlen(), so text after a zero byte is
    // kept.
    d.name = stored_name(in.name, sizeof in.name - 1);
    for (uint32_t k = 1; k <= in.sample_count; ++k) {
      PlayerSampleInfo s{};
      player_render_sample(render, i, k, &s);
      d.samples.push_back({stored_name(s.name, sizeof s.name - 1), s.frame_count, s.bits, s.loop_type});
    }
  }
}

}  // namespace

int describe_module(const std::string& path, const Options& options, ModuleDescription& d) {
  Song song;
  int status = prepare_song(path, options, FLAG_NO_LOOP, song);
  // Taken before the status is checked, so that a module that failed still has its name in the
  // output.
  d.file = song.name;
  if (status != EXIT_OK) {
    d.problem_kind = song.problem_kind;
    d.problem = song.problem;
    return status;
  }
  PlayerRender* render = song.render.get();
  d.info = song.info;
  d.length = measure_song(song, options, 1);
  PlayerSongNames names{};
  player_render_names(render, &names);
  d.title = song.bytes.title;
  d.tracker = stored_name(names.tracker_name, sizeof names.tracker_name - 1);
  d.format = player_render_format(render);
  // is_mod() looks at d.format, which therefore has to be set before this test.
  if (!is_mod(d)) {
    char version[16];
    // High byte in hexadecimal, then the low byte as two hexadecimal digits: 0x0104 becomes
    // "1.04".
    std::snprintf(version, sizeof version, "%X.%02X", names.format_version >> 8, names.format_version & 0xFFu);
    d.format_version = version;
  }
  // An empty text means there is no warning; it is left out so that the lists printed later hold
  // no blank entries.
  if (std::string warning = player_render_warning(render); !warning.empty()) d.warnings.push_back(warning);
  describe_instruments(render, song.info.instrument_count, d.instruments);
  return EXIT_OK;
}

const char* problem_kind_name(int kind) {
  switch (kind) {
    case PLAYER_OK: return "none";
    case USAGE_PROBLEM: return "usage";
    case PLAYER_ERROR_ARGUMENT: return "argument";
    case PLAYER_ERROR_CANNOT_READ: return "cannot_read";
    case PLAYER_ERROR_NOT_A_MODULE: return "not_a_module";
    case PLAYER_ERROR_OTHER_FORMAT: return "other_format";
    case PLAYER_ERROR_CUT_SHORT: return "cut_short";
    case PLAYER_ERROR_OUT_OF_MEMORY: return "out_of_memory";
    case PLAYER_ERROR_AUDIO: return "audio";
    // Kinds not named above, also ones added to the library later, come out as "damaged" until
    // they get a case here.
    default: return "damaged";
  }
}

}  // namespace xmplay
