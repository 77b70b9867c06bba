// The player page's program: the player's interface for the page's script, plus the one-pass
// measure and the WAV render that the page's worker runs.
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/wav/wav_format.h"
#include "xmplayer.h"
#include "xmplayer_render.h"

namespace {

using wav::BYTES_PER_FRAME;
using wav::FRAMES_PER_SECOND;
constexpr uint32_t WAV_HEADER_BYTES = wav::HEADER_BYTES;
constexpr uint64_t MAX_RENDER_FRAMES = wav::MAX_FRAMES;  // the longest render a WAV header can state

std::vector<uint8_t> module_bytes;  // the song loaded, kept for the player and for renders
PlayerSongInfo song_info;
int song_ending = RENDER_SONG_ENDS;  // RENDER_SONG_* of one measured pass
uint64_t song_frames = 0;            // frames of one pass
char problem[160];                   // why the last open or render failed, one line
std::vector<uint8_t> rendered_wav;   // the last render
const uint32_t* device_word = nullptr;  // player_play's result: non-zero while the device is open

void set_problem(const char* text) { std::snprintf(problem, sizeof problem, "%s", text); }

PlayerRender* open_render(uint32_t flags) {
  char error[128] = "";
  PlayerRender* render = player_render_open(module_bytes.data(), static_cast<uint32_t>(module_bytes.size()),
                                            SRC_MEMORY | flags, error, sizeof error);
  if (render == nullptr) set_problem(error[0] != '\0' ? error : "the module cannot be loaded");
  return render;
}

}  // namespace

extern "C" {

// Room for a module of byte_count bytes, to be filled by the page before xmplay_web_load.
EMSCRIPTEN_KEEPALIVE uint8_t* xmplay_web_module_buffer(uint32_t byte_count) {
  player_stop();
  module_bytes.assign(byte_count, 0);
  return module_bytes.data();
}

// Loads the module in the buffer for its figures and measures one pass. 1 on success; 0 with
// xmplay_web_problem saying why.
EMSCRIPTEN_KEEPALIVE int xmplay_web_load() {
  song_info = PlayerSongInfo{};
  song_frames = 0;
  PlayerRender* render = open_render(FLAG_NO_LOOP);
  if (render == nullptr) return 0;
  player_render_info(render, &song_info);
  song_ending = player_render_measure(render, 1, MAX_RENDER_FRAMES + 1, &song_frames);
  player_render_close(render);
  problem[0] = '\0';
  return 1;
}

EMSCRIPTEN_KEEPALIVE const char* xmplay_web_problem() { return problem; }
EMSCRIPTEN_KEEPALIVE const char* xmplay_web_title() { return song_info.title; }
EMSCRIPTEN_KEEPALIVE uint32_t xmplay_web_channels() { return song_info.channel_count; }
EMSCRIPTEN_KEEPALIVE uint32_t xmplay_web_song_length() { return song_info.song_length; }
// Milliseconds of one pass, or -1 when the song has no end to measure.
EMSCRIPTEN_KEEPALIVE double xmplay_web_total_ms() {
  if (song_ending != RENDER_SONG_ENDS || song_frames > MAX_RENDER_FRAMES) return -1;
  return static_cast<double>(song_frames * 1000 / FRAMES_PER_SECOND);
}

// Plays the loaded module once through the sound device. 1 on success, else 0 with the reason.
EMSCRIPTEN_KEEPALIVE int xmplay_web_play() {
  if (module_bytes.empty()) return 0;
  device_word = static_cast<const uint32_t*>(
      player_play(module_bytes.data(), static_cast<uint32_t>(module_bytes.size()), SRC_MEMORY | FLAG_NO_LOOP));
  if (device_word == nullptr) {
    set_problem(player_last_error());
    return 0;
  }
  return 1;
}

// 1 while the song started by xmplay_web_play plays (paused or not); 0 once it was stopped or has
// ended by itself.
EMSCRIPTEN_KEEPALIVE int xmplay_web_playing() { return device_word != nullptr && *device_word != 0 ? 1 : 0; }

// Where the song heard now stands, in milliseconds from its start, exact after seeks and jumps
// (player_elapsed_ms runs slow and counts what is rendered ahead); 0 when nothing plays.
EMSCRIPTEN_KEEPALIVE double xmplay_web_position_ms() {
  PlayerPosition position{};
  player_position(&position);
  return static_cast<double>(position.ms);
}

// Renders one pass into a WAV file image, exactly as xmplay --render writes it. Returns its address
// (xmplay_web_wav_bytes long) or null with the reason.
EMSCRIPTEN_KEEPALIVE const uint8_t* xmplay_web_render_wav() {
  rendered_wav = {};
  if (song_ending == RENDER_SONG_REPEATS) {
    set_problem("the song never ends (it jumps back to a part it has played)");
    return nullptr;
  }
  if (song_ending != RENDER_SONG_ENDS || song_frames > MAX_RENDER_FRAMES) {
    set_problem("the song is too long for a WAV file");
    return nullptr;
  }
  // Looping, cut where the measured pass ends: up to there the samples are those of a song that
  // stops at its end.
  PlayerRender* render = open_render(0);
  if (render == nullptr) return nullptr;
  rendered_wav.assign(WAV_HEADER_BYTES + song_frames * BYTES_PER_FRAME, 0);
  wav::write_header(*reinterpret_cast<uint8_t(*)[WAV_HEADER_BYTES]>(rendered_wav.data()), song_frames);
  // wasm is little-endian, as WAV samples are
  auto* samples = reinterpret_cast<int16_t*>(rendered_wav.data() + WAV_HEADER_BYTES);
  uint64_t done = 0;
  while (done < song_frames) {
    const auto want = static_cast<uint32_t>(song_frames - done < 65536 ? song_frames - done : 65536);
    const uint32_t got = player_render_frames(render, samples + 2 * done, want);
    if (got == 0) break;  // never, when looping; the rest stays silent
    done += got;
  }
  player_render_close(render);
  return rendered_wav.data();
}

EMSCRIPTEN_KEEPALIVE double xmplay_web_wav_bytes() { return static_cast<double>(rendered_wav.size()); }

}  // extern "C"
