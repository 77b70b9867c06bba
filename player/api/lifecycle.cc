// player_play (also to an end frame and from an order), player_stop, player_set_rate and why a
// play failed (player_last_error, its kind, player_last_warning).
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/services/heap.h"
#include "platform/services/thread.h"
#include "platform/services/wave_out.h"
#include "player/api/load_error_kind.h"
#include "player/api/player_instance.h"
#include "xmplayer.h"
#include "xmplayer_render.h"
#include "player/loader/loader.h"
#include "player/output/render.h"
#include "player/output/stream_thread.h"
#include "player/sequencer/pass_walk.h"
#include "player/source/source.h"

namespace xm {

namespace {

// Guards play and stop against each other; the streaming thread never takes it.
std::mutex lifecycle;

// Read by the loader only while a song loads.
constinit SongSource song_source{};

// Set by player_set_rate from any thread, taken by the next player_play.
std::atomic<uint32_t> chosen_rate{OUTPUT_RATE};

char last_error[LOAD_ERROR_TEXT_BYTES];
char last_warning[LOAD_ERROR_TEXT_BYTES];
int last_error_kind = PLAYER_OK;

void set_last_error(int kind, const char* text) {
  last_error_kind = kind;
  std::snprintf(last_error, sizeof last_error, "%s", text);
}

void stop_locked(Playback& pb) {
  if (pb.stream.exists) {
    pb.player.exit_flag.store(1, std::memory_order_release);
    // After the join the thread has either released the song itself (a song
    // that ended) or left it all to us; either way nothing is released twice.
    platform::thread_join(pb.stream);
  }
  playback_release(pb);
}

// Everything player_play does after stopping the old song; false on failure,
// with what was acquired left for the caller's stop.
bool start_song(Playback& pb, const void* source, uint32_t size, uint32_t flags, uint32_t start_order,
                uint64_t end_frame) {
  Player& p = pb.player;
  constexpr uint32_t KNOWN_FLAGS = SRC_MEMORY | SRC_FILE | FLAG_NO_LOOP | FLAG_START_PAUSED;
  LoadError why{};
  const char* note = (flags & FLAG_ONE_PASS) ? " (FLAG_ONE_PASS is for renders only)" : "";
  if (refuse_unknown_flags(flags, KNOWN_FLAGS, note, why)) {
    set_last_error(PLAYER_ERROR_ARGUMENT, why.text);
    return false;
  }
  source_prepare(song_source, source, size, flags);
  p.no_loop = (flags & FLAG_NO_LOOP) ? 1 : 0;
  p.paused.store((flags & FLAG_START_PAUSED) ? 1 : 0, std::memory_order_relaxed);
  uint32_t unset = 0;
  p.master_volume.compare_exchange_strong(unset, UNITY_VOLUME, std::memory_order_relaxed);

  const uint32_t rate = chosen_rate.load(std::memory_order_relaxed);
  p.song_heap = platform::heap_create();
  if (p.song_heap == nullptr) {
    set_last_error(PLAYER_ERROR_OUT_OF_MEMORY, "cannot create the song's memory");
    return false;
  }
  uint32_t loaded = song_load(p.module, p.song_title, song_source, p.song_heap, &why);
  source_close(song_source);
  if (loaded == 0) {
    set_last_error(load_error_kind(why.failure), why.text[0] != '\0' ? why.text : "the module cannot be loaded");
    return false;
  }
  std::snprintf(last_warning, sizeof last_warning, "%s", why.warning);
  playback_publish_title(pb);
  set_output_rate(p.module, rate);
  p.frames_per_second.store(rate, std::memory_order_relaxed);

  reset_output(p);
  p.end_frame = end_frame;
  // Where each order starts, for the position after a jump, and the pass a
  // seek takes its shortcuts from; bounded work.
  seek_learn_pass(p, measure_pass(p.module, p.order_frames));
  p.seek_request.store(NO_SEEK_REQUEST, std::memory_order_relaxed);
  if (start_order != 0) {
    // Taken at the first row start, before the pre-render, so that the
    // device's first frame is that order's (a jump after the start would
    // follow 341 ms of order 0, or of silence when started paused).
    start_order &= 0xFFFFu;
    if (start_order >= p.module.song_length) start_order = 0;
    p.module.jump_request.store(start_order, std::memory_order_relaxed);
    if (p.order_frames[start_order] != ORDER_NOT_PLAYED) p.song_frame = p.order_frames[start_order];
  }
  playback_prerender(pb);
  p.exit_flag.store(0, std::memory_order_relaxed);
  // Without threads (the web) the device itself asks for each refill.
  const bool threaded = platform::threads_available();
  // Before the thread exists: a song over at once is released (cleared) by it.
  pb.active.store(true, std::memory_order_release);
  // Opened last: a device may play silence from its opening on (SDL's does),
  // which should not stand before the song. One that did not open shows
  // when it cannot start.
  bool device_open = platform::wave_out_open(pb.device, output_format(rate));
  if (!threaded) platform::wave_out_set_listener(pb.device, stream_pump, &pb);
  auto* buffer = reinterpret_cast<const uint8_t*>(pb.device_buffer);
  if (!platform::wave_out_start_loop(pb.device, buffer, DEVICE_BUFFER_BYTES)) {
    set_last_error(PLAYER_ERROR_AUDIO, device_open ? "the audio device cannot start" : "no audio device");
    return false;
  }
  if (threaded && !platform::thread_create(pb.stream, stream_thread, &pb)) {
    set_last_error(PLAYER_ERROR_AUDIO, "cannot start the streaming thread");
    return false;
  }
  return true;
}

}  // namespace

}  // namespace xm

extern "C" void* player_play(const void* source, uint32_t size, uint32_t flags) {
  return player_play_to(source, size, flags, xm::NO_END_FRAME);
}

extern "C" void* player_play_to(const void* source, uint32_t size, uint32_t flags, uint64_t end_frame) {
  return player_play_from_order(source, size, flags, 0, end_frame);
}

extern "C" void* player_play_from_order(const void* source, uint32_t size, uint32_t flags, uint32_t start_order,
                                        uint64_t end_frame) {
  xm::Playback& pb = xm::player_instance();
  std::lock_guard<std::mutex> hold(xm::lifecycle);
  xm::stop_locked(pb);
  xm::last_error[0] = '\0';
  xm::last_error_kind = PLAYER_OK;
  xm::last_warning[0] = '\0';
  if (source == nullptr) return nullptr;
  if (!xm::start_song(pb, source, size, flags, start_order, end_frame)) {
    xm::stop_locked(pb);
    xm::last_warning[0] = '\0';
    return nullptr;
  }
  return &pb.device.backend_device;
}

extern "C" void player_stop(void) {
  std::lock_guard<std::mutex> hold(xm::lifecycle);
  xm::stop_locked(xm::player_instance());
}

extern "C" int player_set_rate(uint32_t frames_per_second) {
  if (frames_per_second < xm::MIN_OUTPUT_RATE || frames_per_second > xm::MAX_OUTPUT_RATE) return 0;
  xm::chosen_rate.store(frames_per_second, std::memory_order_relaxed);
  return 1;
}

extern "C" const char* player_last_error(void) { return xm::last_error; }

extern "C" const char* player_last_warning(void) { return xm::last_warning; }

extern "C" int player_last_error_kind(void) { return xm::last_error_kind; }
