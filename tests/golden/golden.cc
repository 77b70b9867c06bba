// The golden cases, their renders and hashes, and the table file.
#include "tests/golden/golden.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "demo/scene.h"
#include "demo/sprite_numbers.h"
#include "tests/support/seed_songs.h"
#include "platform/display/display.h"
#include "platform/display/display_state.h"
#include "tests/support/demo_window.h"
#include "xmplayer_render.h"

extern "C" {
// Makes the golden outputs and reads and writes their table. golden_cases lists what to make, and
// compute sends an Entry by its kind to hash_render or hash_demo_frame, which store the hash back
// in it. Both turn samples or pixels into little-endian bytes and carry one running FNV-1a hash
// through them, so the result depends on neither byte order nor chunk size. read_table and
// format_table share a line format split at white space, so a field must be neither empty nor
// contain a space.
extern const unsigned char asset_music_xm[];
extern const uint64_t asset_music_xm_size;
}

namespace golden {
namespace {

constexpr uint64_t RATE = XMPLAYER_OUTPUT_RATE;
constexpr uint64_t DEMO_LOOP_FRAMES = 60 * RATE;  // the first minute of the demo's music
// A cap, not a length: hash_render stops at the song's end and stores the frames it really got.
constexpr uint64_t DEMO_NO_LOOP_FRAMES_MAX = 5 * 60 * RATE;  // the whole pass lasts about three minutes
constexpr uint64_t SEED_LOOP_FRAMES = 5 * RATE;                // several passes of most seed songs
constexpr uint64_t SEED_NO_LOOP_FRAMES_MAX = 30 * RATE;        // some seeds jump back and never end
constexpr uint32_t DEMO_FRAME_SEED = 2024;
constexpr uint64_t DEMO_FRAME_DRAWS = 40;  // far enough for every flake to have moved and turned
// module_bytes cuts this prefix off by its length, 5, so the two must change together.
constexpr const char* SEED_PREFIX = "seed/";
constexpr const char* FRAME_PREFIX = "demo-seed-";

// Looks the subject up by name, as the embedded demo module or as a seed song written out to
// bytes. An unknown name returns false and leaves bytes as it was.
bool module_bytes(const std::string& subject, std::vector<uint8_t>& bytes) {
  if (subject == "demo") {
    bytes.assign(asset_music_xm, asset_music_xm + asset_music_xm_size);
    return true;
  }
  // rfind from position 0 can match only at the start, so this asks whether the subject begins
  // with the prefix.
  if (subject.rfind(SEED_PREFIX, 0) != 0) return false;
  for (const auto& [name, song] : xmfuzz::seed_songs()) {
    if (subject.substr(5) == name) {
      bytes = xmw::write(song);
      // Some seeds carry the fuzzer's play choice in their first bytes; the
      // song itself has the usual ID text, which the loader checks.
      std::memcpy(bytes.data(), "Ext", 3);
      return true;
    }
  }
  return false;
}

// Hashes each sample as two little-endian bytes, whatever the machine's order.
bool hash_render(Entry& e, std::string* why) {
  std::vector<uint8_t> bytes;
  if (!module_bytes(e.subject, bytes)) {
    *why = "no module is named " + e.subject;
    return false;
  }
  const bool no_loop = e.flags == "no-loop";
  if (!no_loop && e.flags != "loop") {
    *why = "flags must be loop or no-loop, not " + e.flags;
    return false;
  }
  char error[200] = "";
  // The module is opened from memory, and bytes lives until after player_render_close, so the
  // source outlasts the renderer.
  PlayerRender* render = player_render_open(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                            SRC_MEMORY | (no_loop ? FLAG_NO_LOOP : 0), error, sizeof error);
  if (!render) {
    *why = e.subject + " does not load: " + error;
    return false;
  }
  constexpr uint32_t CHUNK_FRAMES = 8192;
  // A frame is two 16-bit samples: two array elements here, four bytes in le.
  std::vector<int16_t> samples(2 * CHUNK_FRAMES);
  std::vector<uint8_t> le(4 * CHUNK_FRAMES);
  // Hashing no bytes returns the starting value, which is also the hash of a render that delivers
  // nothing.
  uint64_t hash = fnv1a64(nullptr, 0), done = 0;
  while (done < e.frames) {
    // The minimum is taken in 64 bits first, so the narrowing cast sees at most 8192.
    uint32_t ask = static_cast<uint32_t>(std::min<uint64_t>(CHUNK_FRAMES, e.frames - done));
    uint32_t got = player_render_frames(render, samples.data(), ask);
    for (uint32_t i = 0; i < 2 * got; ++i) {
      le[2 * i] = static_cast<uint8_t>(samples[i] & 0xFF);
      // Going through uint16_t keeps the sign out of the shift: -2 becomes 0xFFFE and is stored as
      // FE, FF.
      le[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
    }
    hash = fnv1a64(le.data(), 4 * size_t{got}, hash);
    done += got;
    // A short chunk means the song has ended. Without this stop, a renderer that delivers 0 frames
    // would keep the loop going for ever.
    if (got < ask) break;
  }
  player_render_close(render);
  // Stores the frames delivered, so a song that ends before its cap records its real length.
  e.frames = done;
  e.hash = hash;
  return true;
}

// Draws the scene from the seed in the subject's name, frames times, and hashes the last frame's
// pixels as little-endian 32-bit words; the figure steps once every 6 draws.
bool hash_demo_frame(Entry& e, std::string* why) {
  const std::string seed_text = e.subject.substr(std::string(FRAME_PREFIX).size());
  // stoull would throw on empty text and would accept a sign or leading spaces, so only plain
  // digits pass.
  if (seed_text.empty() || seed_text.find_first_not_of("0123456789") != std::string::npos || e.frames == 0) {
    *why = "a demo frame needs a seed in its name and at least one draw";
    return false;
  }
  bool ok = test_support::open_demo_window("golden", why);
  if (ok) {
    // Seeding must come before scene_init, which takes the flakes' places and speeds from this
    // generator.
    platform::random_seed(std::stoull(seed_text));
    demo::Scene scene{};
    demo::scene_init(scene);
    for (uint64_t i = 0; i < e.frames; ++i) {
      // The figure frame comes from the draw count, not from a clock, so the picture repeats. With
      // 40 draws the last has i = 39, and 39 / 6 is 6.
      scene.figure_frame = static_cast<int32_t>(i / 6 % demo::FIGURE_FRAMES);
      demo::scene_draw(scene);
    }
    platform::Surface screen = platform::back_buffer();
    uint64_t hash = fnv1a64(nullptr, 0);
    // Reads the pixels as one unbroken run, which needs rows without padding.
    for (int i = 0; i < screen.width * screen.height; ++i) {
      const uint32_t p = screen.pixels[i];
      const uint8_t le[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                             static_cast<uint8_t>(p >> 24)};
      hash = fnv1a64(le, 4, hash);
    }
    e.hash = hash;
  }
  // Runs after a failed open too, so a partly opened window is not left for the next case.
  platform::platform_shutdown();
  return ok;
}

}  // namespace

// Passing an earlier result as hash continues it: hashing two pieces in turn equals hashing them
// joined. The product wraps at 64 bits, as the algorithm intends. With byte_count 0 the pointer is
// never read, so null is allowed.
uint64_t fnv1a64(const void* bytes, size_t byte_count, uint64_t hash) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < byte_count; ++i) hash = (hash ^ b[i]) * 0x100000001b3ull;
  return hash;
}

// The order counts: the table is written in it, and the test that compares row names compares them
// in sequence.
std::vector<Entry> golden_cases() {
  std::vector<Entry> cases;
  cases.push_back({"render", "demo", "loop", DEMO_LOOP_FRAMES});
  cases.push_back({"render", "demo", "no-loop", DEMO_NO_LOOP_FRAMES_MAX});
  for (const auto& seed : xmfuzz::seed_songs()) {
    cases.push_back({"render", SEED_PREFIX + seed.first, "loop", SEED_LOOP_FRAMES});
    cases.push_back({"render", SEED_PREFIX + seed.first, "no-loop", SEED_NO_LOOP_FRAMES_MAX});
  }
  cases.push_back({"frame", FRAME_PREFIX + std::to_string(DEMO_FRAME_SEED), "-", DEMO_FRAME_DRAWS});
  return cases;
}

// Needs kind, subject, flags and frames filled in. On failure the entry keeps its old values and
// *why says what was wrong.
bool compute(Entry& e, std::string* why) {
  if (e.kind == "render") return hash_render(e, why);
  if (e.kind == "frame" && e.subject.rfind(FRAME_PREFIX, 0) == 0) return hash_demo_frame(e, why);
  *why = "unknown golden case " + e.kind + " " + e.subject;
  return false;
}

// Appends to entries without clearing it. When a line is malformed, the rows read before it stay
// in the vector.
bool read_table(const std::string& path, std::vector<Entry>& entries, std::string* why) {
  std::ifstream in(path);
  if (!in) {
    *why = path + ": cannot be read";
    return false;
  }
  std::string line;
  // number counts comments and blank lines as well, so the message names the line an editor shows.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Entry e;
    std::string hash_text;
    // Exactly 16 lowercase hex digits fit 64 bits, so the stoull below can neither throw nor stop
    // early.
    if (!(fields >> e.kind >> e.subject >> e.flags >> e.frames >> hash_text) || hash_text.size() != 16 ||
        hash_text.find_first_not_of("0123456789abcdef") != std::string::npos) {
      *why = path + ":" + std::to_string(number) + ": not \"kind subject flags frames hash\": " + line;
      return false;
    }
    e.hash = std::stoull(hash_text, nullptr, 16);
    entries.push_back(e);
  }
  return true;
}

std::string format_table(const std::vector<Entry>& entries) {
  std::string text =
      "# Golden outputs, reviewed like code. A render row hashes the 16-bit little-endian samples of a\n"
      "# module rendered at unity volume from its start (no-loop: until the song ends); a frame row hashes\n"
      "# the 0x00RRGGBB pixels of the demo scene drawn through the headless back end from a random seed.\n"
      "# Hash: FNV-1a 64. When a change of output is meant, rewrite with\n"
      "#   build/tests/golden/rewrite_golden_table tests/golden/golden_table.txt\n"
      "# kind   subject               flags    frames    fnv1a64\n";
  for (const Entry& e : entries) {
    char line[200];
    // The widths are minimums: a longer subject pushes its columns right but is still followed by
    // a space, so it reads back. %016llx keeps leading zeros, giving the 16 digits read_table
    // demands.
    std::snprintf(line, sizeof line, "%-8s %-21s %-8s %-9llu %016llx\n", e.kind.c_str(), e.subject.c_str(),
                  e.flags.c_str(), static_cast<unsigned long long>(e.frames), static_cast<unsigned long long>(e.hash));
    text += line;
  }
  return text;
}

}  // namespace golden
