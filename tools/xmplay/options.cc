// Parsing of xmplay's command line: long options with their value either as
// the next argument or after '=', one module path.
#include "tools/xmplay/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "tools/xmplay/flac_output.h"
#include "tools/xmplay/song_clock.h"

namespace xmplay {

namespace {

// Turns the arguments into Options in two stages. A loop takes them one by one, checks each value
// by itself and notes which options it saw; the checks after the loop then judge combinations and
// settle the mode, the paths, the channel mask and the output format. Combinations have to wait
// because options may come in any order. The first problem found ends the parsing and is returned
// as text. The small parsers report bad input as nullopt, which leaves the wording of the message
// to parse_options().
std::optional<uint32_t> parse_count(std::string_view text, uint32_t max) {
  // Nine digits make at most 999999999, which fits in 32 bits, so the sum below cannot overflow.
  // Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether the argument after a bare --loop is meant as its count: a number,
// a signed number, or a word that names no file ("--loop two").
bool meant_as_count(std::string_view text) {
  // Digits of any length count, so "--loop 99999999999" is refused as a bad count instead of being
  // taken for a file name.
  if (all_digits(text)) return true;
  // Claims "-3" as a bad count; left alone it would be reported as an unknown option.
  if (text.size() >= 2 && (text[0] == '-' || text[0] == '+') && std::isdigit(static_cast<unsigned char>(text[1])))
    return true;
  // Another option, "-" for standard input, or a word with a dot or slash such as "song.xm" is
  // left for the main loop, and --loop stays without a count.
  if (text.empty() || text[0] == '-' || text.find_first_of("./") != std::string_view::npos) return false;
  std::error_code error;
  // A folder named "mods" exists and stays a path. When the lookup itself fails, exists() gives
  // false and the word is taken as a count.
  return !std::filesystem::exists(std::string(text), error);
}

// Whether the name ends in `extension` (lower case), in any case.
bool has_extension(const std::filesystem::path& name, std::string_view extension) {
  // extension() gives the part from the last dot on, dot included: ".XM" for "a.b.XM". A file
  // named just ".xm" has no extension and does not match.
  std::string own = name.extension().string();
  // tolower() is undefined for negative values, which a plain char can hold for bytes above 127;
  // hence the cast through unsigned char.
  for (char& c : own) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return own == extension;
}

bool is_module_name(const std::filesystem::path& name) { return has_extension(name, ".xm") || has_extension(name, ".mod"); }

// A folder's .xm and .mod files in name order, or the folder itself when it has none.
void add_path(const std::string& path, std::vector<std::string>& paths) {
  std::error_code error;
  // A path that cannot be examined counts as no folder and is passed on unchanged, so that the
  // failure shows when the module is opened.
  if (path == "-" || !std::filesystem::is_directory(path, error)) {
    paths.push_back(path);
    return;
  }
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    std::error_code entry_error;
    if (entry.is_regular_file(entry_error) && is_module_name(entry.path().filename()))
      found.push_back(entry.path().string());
  }
  // Directory order is unspecified, so the names are sorted by their bytes: "B.xm" comes before
  // "a.xm". Only this folder's files are sorted; the order of the arguments stays.
  std::sort(found.begin(), found.end());
  // Keeps the argument from vanishing silently: read_module() has a reason text for a folder
  // passed on like this.
  if (found.empty()) found.push_back(path);
  paths.insert(paths.end(), found.begin(), found.end());
}

// "1,4,7": channel numbers 1..64; the mask of their bits, or nullopt.
std::optional<uint64_t> parse_channels(std::string_view text) {
  uint64_t mask = 0;
  for (;;) {
    size_t comma = text.find(',');
    // Without a comma left, substr() takes the rest of the text. An empty piece, as in "1,,4" or
    // "1,", is refused by parse_count().
    std::optional<uint32_t> n = parse_count(text.substr(0, comma), 64);
    if (!n || *n == 0) return std::nullopt;
    // Channel n is bit n - 1, so "1,4" gives 1 + 8 = 9. A number given twice sets the same bit
    // again, and 64 shifts by 63, the most a 64-bit value allows.
    mask |= uint64_t{1} << (*n - 1);
    if (comma == std::string_view::npos) return mask;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace

// The limits, defaults and keys are written out by hand here, while parse_options() takes the
// volume and rate limits from constants and key_of_character() decides the character keys. A
// change there needs one here too.
const char* usage_text() {
  return "Usage: xmplay [OPTIONS] FILE.xm...                 play through the sound card\n"
         "       xmplay --render OUT.wav [OPTIONS] FILE.xm   render to a WAV file ('-': standard output)\n"
         "       xmplay --render OUT.flac [OPTIONS] FILE.xm  render to a FLAC file\n"
         "       xmplay --render DIR/ [OPTIONS] FILE.xm...   one WAV file per module in DIR\n"
         "       xmplay --info [--json] FILE.xm...           describe the modules\n"
         "A FILE is an XM or MOD module; a folder stands for the .xm and .mod files in\n"
         "it. A pass of a song ends at the end of its order list or where it first\n"
         "jumps back to a part it has played; --render and playing without --loop\n"
         "stop there.\n"
         "\n"
         "Options:\n"
         "  --loop           play: repeat the song until stopped\n"
         "  --loop N         N passes of the song\n"
         "  --seconds S      render: exactly S seconds, looping the song as needed\n"
         "  --format F       render: wav (the default), flac (also for a name ending in\n"
         "                   .flac; the title as a Vorbis comment) or raw\n"
         "  --raw            render: headerless 16-bit stereo little-endian samples\n"
         "  --rate HZ        output rate 8000..192000 frames per second (default 48000)\n"
         "  --json           info: one JSON object a line per module, with the keys file,\n"
         "                   error {kind, message}, title, format, format_version, tracker,\n"
         "                   channels, patterns, song_length, restart_position,\n"
         "                   linear_frequencies, tempo, bpm, start_order, instruments\n"
         "                   [{name, samples [{name, frames, bits, loop}]}], duration\n"
         "                   {frames, rate, ms}, ending, loop {order, row}, warnings\n"
         "  --volume STEP    master volume 0..25 in steps of 2 dB (default 25, unity)\n"
         "  --start-order N  start at order position N (0 is the first)\n"
         "  --mute 1,4       silence these channels (numbered from 1); their effects still act\n"
         "  --solo 2,3       silence every other channel\n"
         "  -f, --force      render: replace an existing output file\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "Keys while playing in a terminal: space pause/resume, + and - volume,\n"
         "left and right previous/next order, , and . (or Shift+Left and Shift+Right)\n"
         "10 s back/forward, n and p (or Shift+Up and Shift+Down) next/previous file,\n"
         "1 to 9 and 0 mute/unmute channels 1 to 10, q or Escape quit.\n"
         "\n"
         "Exit status: 0 success, 1 an input cannot be played or an output not\n"
         "written (the other files are still done), 2 bad usage.\n";
}

// Returns "" on success, else a message to which main() adds the program's name. After a problem,
// options may be partly filled and should not be used.
std::string parse_options(int argc, char** argv, Options& options) {
  bool render = false, info = false, seen_seconds = false, seen_loop = false, seen_sound = false;
  std::optional<AudioFormat> format;  // as given
  std::string format_option;          // by --raw or --format
  uint64_t mute = 0, solo = 0;
  std::string seconds_text;
  bool only_paths = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // An empty argument also lands here, as its first character is not a dash.
    if (only_paths || arg == "-" || arg.substr(0, 1) != "-") {
      paths.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      only_paths = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    // Only long options are split, and at the first '=': "--render=a=b.wav" has the value
    // "a=b.wav", while "-f=x" stays whole and ends as an unknown option.
    if (size_t eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    // The value of an option that needs one: after '=' or the next argument.
    auto value = [&](std::string_view& out) -> bool {
      if (inline_value) {
        out = *inline_value;
        return true;
      }
      if (i + 1 >= argc) return false;
      // Stepping i keeps the main loop from reading the value again as an option or path. A
      // leading dash does not matter, which is how "--render -" reaches standard output.
      out = argv[++i];
      return true;
    };
    auto no_value = [&]() { return !inline_value; };
    std::string_view v;
    if (name == "--help" || name == "-h") {
      if (!no_value()) return std::string(name) + " takes no value";
      options.mode = Mode::help;
      // Returns at once, so that no module is needed and later arguments are not looked at; a
      // problem in an earlier argument has already been returned.
      return "";
    } else if (name == "--version" || name == "-V") {
      if (!no_value()) return std::string(name) + " takes no value";
      options.mode = Mode::version;
      return "";
    } else if (name == "--render") {
      // The empty value is refused here because the folder test further down calls back() on
      // output_path, which needs at least one character.
      if (!value(v) || v.empty()) return "--render needs an output file (or '-' for standard output)";
      render = true;
      options.output_path = v;
    } else if (name == "--info") {
      if (!no_value()) return "--info takes no value";
      info = true;
    } else if (name == "--force" || name == "-f") {
      if (!no_value()) return std::string(name) + " takes no value";
      options.force = true;
    } else if (name == "--raw") {
      if (!no_value()) return "--raw takes no value";
      // Only a different format clashes: "--raw --format raw" passes.
      if (format && *format != AudioFormat::raw) return "--raw and --format cannot be combined";
      format = AudioFormat::raw;
      format_option = name;
    } else if (name == "--format") {
      if (!value(v)) return "--format needs wav, flac or raw";
      std::optional<AudioFormat> named;
      if (v == "wav") named = AudioFormat::wav;
      if (v == "flac") named = AudioFormat::flac;
      if (v == "raw") named = AudioFormat::raw;
      if (!named) return "--format needs wav, flac or raw, not '" + std::string(v) + "'";
      if (format && *format != *named) return "--raw and --format cannot be combined";
      format = named;
      format_option = name;
    } else if (name == "--json") {
      if (!no_value()) return "--json takes no value";
      options.json = true;
    } else if (name == "--loop") {
      seen_loop = true;
      // The count is optional: only a plain number that follows is taken as it.
      if (inline_value || (i + 1 < argc && meant_as_count(argv[i + 1]))) {
        // Cannot fail here, as one of the two sources was just found. "--loop=" yields an empty
        // text, which parse_count() refuses.
        value(v);
        std::optional<uint32_t> n = parse_count(v, 1000000);
        if (!n || *n == 0) return "--loop needs a count of 1 or more, not '" + std::string(v) + "'";
        options.loop_count = *n;
      } else {
        options.loop_forever = true;
      }
    } else if (name == "--seconds") {
      if (!value(v)) return "--seconds needs a number of seconds";
      std::string text(v);
      char* end = nullptr;
      // strtod() reports a value out of range through errno but does not clear it on success.
      errno = 0;
      double s = std::strtod(text.c_str(), &end);
      // The test of *end refuses trailing text such as "5s"; isfinite() refuses "inf" and "nan",
      // which strtod() accepts.
      if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(s) || s <= 0)
        return "--seconds needs a number of seconds above 0, not '" + text + "'";
      seen_seconds = true;
      options.seconds = s;
      // Kept as typed for the message about the longest render, which has to wait until the rate
      // is known.
      seconds_text = text;
    } else if (name == "--volume") {
      const std::string steps = "--volume needs a step 0.." + std::to_string(XMPLAYER_UNITY_VOLUME);
      if (!value(v)) return steps;
      std::optional<uint32_t> n = parse_count(v, XMPLAYER_UNITY_VOLUME);
      if (!n) return steps + ", not '" + std::string(v) + "'";
      options.volume = *n;
    } else if (name == "--rate") {
      const std::string rates = "--rate needs frames per second " + std::to_string(XMPLAYER_MIN_RATE) + ".." +
                                std::to_string(XMPLAYER_MAX_RATE);
      if (!value(v)) return rates;
      std::optional<uint32_t> n = parse_count(v, XMPLAYER_MAX_RATE);
      // parse_count() checks only the upper bound. The lower one also keeps 0 out of the division
      // by the rate further down.
      if (!n || *n < XMPLAYER_MIN_RATE) return rates + ", not '" + std::string(v) + "'";
      options.rate = *n;
      seen_sound = true;
    } else if (name == "--mute" || name == "--solo") {
      if (!value(v)) return std::string(name) + " needs channel numbers, e.g. 1,4";
      // Repeated options add up: "--mute 1 --mute 4" is the same as "--mute 1,4".
      std::optional<uint64_t> mask = parse_channels(v);
      if (!mask)
        return std::string(name) + " needs channel numbers 1..64 separated by commas, not '" + std::string(v) + "'";
      (name == "--mute" ? mute : solo) |= *mask;
      seen_sound = true;
    } else if (name == "--start-order") {
      if (!value(v)) return "--start-order needs an order position";
      // Only the range is checked; the song is not loaded yet, so its length is unknown here.
      std::optional<uint32_t> n = parse_count(v, 255);
      if (!n) return "--start-order needs an order position 0..255, not '" + std::string(v) + "'";
      options.start_order = *n;
    } else {
      return "unknown option '" + std::string(arg) + "'";
    }
  }

  if (render && info) return "--render and --info cannot be combined";
  options.mode = render ? Mode::render : info ? Mode::info : Mode::play;
  if (paths.empty()) return "no module given";
  // Folders are opened only once the arguments have parsed, and their files take the folder's
  // place in the command line's order.
  for (const std::string& path : paths) add_path(path, options.module_paths);
  if (seen_seconds && seen_loop) return "--seconds and --loop cannot be combined";
  if (!render) {
    if (seen_seconds) return "--seconds applies to --render only";
    if (format) return format_option + " applies to --render only";
    if (options.force) return "--force applies to --render only";
  }
  if (render && options.loop_forever) return "--render needs a count with --loop (e.g. --loop 2)";
  if (info && seen_loop) return "--loop does not apply to --info";
  if (info && seen_sound) return "--rate, --mute and --solo do not apply to --info";
  // "--solo 2,3" makes solo 6, and ~6 mutes the other channels. Without the test for 0, a run with
  // no --solo would mute all 64. A mute wins over a solo: adding "--mute 2" leaves only channel 3
  // sounding.
  options.muted_channels = mute | (solo != 0 ? ~solo : 0);
  // What a WAV can hold, at the rate asked for.
  const auto most_seconds = static_cast<uint32_t>(MAX_RENDER_FRAMES / options.rate);
  // Checked after the loop because --rate may follow --seconds, and a higher rate lowers the
  // limit.
  if (seen_seconds && options.seconds > most_seconds)
    return "--seconds " + seconds_text + " is too long (at most " + std::to_string(most_seconds) + ")";
  if (options.json && !info) return "--json applies to --info only";
  if (render) {
    std::error_code error;
    // A trailing slash means a folder even when none exists yet; without one, only an existing
    // folder counts.
    options.output_folder = options.output_path.back() == '/' ||
                            std::filesystem::is_directory(options.output_path, error);
    // Counts the modules after folders were expanded, so a single folder argument holding two
    // modules needs an output folder too.
    if (options.module_paths.size() > 1 && !options.output_folder)
      return "--render with several modules needs an output folder (e.g. --render out/)";
    if (options.output_folder && options.module_paths.size() == 1 && options.module_paths[0] == "-")
      return "--render to a folder needs a module file, not standard input";
    // A format that was given wins over the file name, so "--format wav" with "x.flac" writes WAV.
    // The name is consulted only for a single output file; a folder called "out.flac" still gets
    // WAV files.
    options.format = format ? *format
                     : !options.output_folder && has_extension(options.output_path, ".flac") ? AudioFormat::flac
                                                                                              : AudioFormat::wav;
    // Comes after the choice above so that it covers FLAC picked by the file name as well as by
    // --format.
    if (options.format == AudioFormat::flac && !flac_output_available())
      return "FLAC output is not available in this build";
  }
  return "";
}

}  // namespace xmplay
