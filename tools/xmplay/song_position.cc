// The play clock's position in the song, measured from order positions.
#include "tools/xmplay/song_position.h"

#include "tools/xmplay/song_clock.h"

namespace xmplay {

namespace {

// Smaller than any seek xmplay asks for, larger than the player renders
// between two looks at the clock.
constexpr uint64_t SEEK_SEEN_MS = 1000;

}  // namespace

SongPosition::SongPosition(PlayerRender* song, uint32_t start_order) : song_(song) {
  if (start_order != 0) base_ms_ = order_start_ms(start_order).value_or(0);
}

std::optional<uint64_t> SongPosition::order_start_ms(uint32_t order) {
  PlayerSongLength whole{};
  int ending = player_render_length(song_, &whole);
  if (ending == RENDER_SONG_TOO_LONG) return std::nullopt;
  // Inside the part a song returns to, every order is a whole cycle from itself.
  if (ending == RENDER_SONG_REPEATS && order > whole.loop_order) return std::nullopt;
  player_render_jump_to_order(song_, order);
  uint64_t left = 0;
  int from_there = player_render_measure(song_, 1, whole.pass_frames + 1, &left);
  if (from_there == RENDER_SONG_OVER_LIMIT || from_there == RENDER_SONG_TOO_LONG || left > whole.pass_frames)
    return std::nullopt;
  return (whole.pass_frames - left) * 1000 / FRAMES_PER_SECOND;
}

void SongPosition::jumped(uint32_t order) {
  pending_ = true;
  pending_order_ = order;
  pending_start_ms_ = order_start_ms(order);
}

void SongPosition::seeked(uint64_t target_ms, uint64_t elapsed_ms) {
  pending_ = false;  // the seek replaces a jump not yet heard
  seek_pending_ = true;
  seek_elapsed_ms_ = elapsed_ms;
  base_ms_ = target_ms;
  elapsed_base_ms_ = elapsed_ms;
}

uint64_t SongPosition::update(uint32_t heard_order, uint64_t elapsed_ms) {
  if (seek_pending_) {
    // The player's elapsed time restarts from the song's start at a seek, so
    // a move of a second or more either way shows that it has been taken.
    bool taken = elapsed_ms + SEEK_SEEN_MS <= seek_elapsed_ms_ || elapsed_ms >= seek_elapsed_ms_ + SEEK_SEEN_MS;
    if (!taken) return base_ms_;
    seek_pending_ = false;
    elapsed_base_ms_ = elapsed_ms;
  }
  if (pending_ && heard_order == pending_order_) {
    pending_ = false;
    if (pending_start_ms_) {
      base_ms_ = *pending_start_ms_;
      elapsed_base_ms_ = elapsed_ms;
    }
  }
  return base_ms_ + (elapsed_ms > elapsed_base_ms_ ? elapsed_ms - elapsed_base_ms_ : 0);
}

}  // namespace xmplay
