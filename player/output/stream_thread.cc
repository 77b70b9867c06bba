// The streaming thread: polls the device every 5 ms and refills each block it leaves.
#include "player/output/stream_thread.h"

#include "platform/services/thread.h"
#include "platform/services/wave_out.h"
#include "player/output/playback.h"

namespace xm {

namespace {

constexpr uint32_t POLL_MS = 5;

// Blocks of the silence after a song's end that the device must have taken
// before the reset: a device reports what it has taken, and its own buffer
// (SDL's and the sound card's, Wine's ALSA buffer behind waveOut: up to some
// 200 ms) still holds the end of the song then.
constexpr uint32_t DRAIN_BLOCKS = 12;
static_assert(DRAIN_BLOCKS < BLOCK_COUNT, "the song's last block is still in the loop");

// True once the device has taken the song's last block and enough of the
// silence after it that nothing of the song is cut by the reset.
bool song_heard_to_end(const Playback& pb, uint32_t position) {
  uint32_t stop_at = pb.song_end_bytes + DRAIN_BLOCKS * BLOCK_BYTES;
  return static_cast<int32_t>(position - stop_at) >= 0;  // the position wraps at 2^32
}

// The device has finished block next_block: refill it. While paused the
// read-outs keep describing the moment of the pause.
void refill_left_block(Playback& pb) {
  Player& p = pb.player;
  if (p.paused.load(std::memory_order_relaxed) == 0) {
    p.heard_block.store((p.heard_block.load(std::memory_order_relaxed) + 1) % BLOCK_COUNT,
                        std::memory_order_relaxed);
  }
  playback_refill(pb);
}

}  // namespace

void stream_thread(void* playback) {
  Playback& pb = *static_cast<Playback*>(playback);
  Player& p = pb.player;
  platform::thread_raise_own_priority();
  for (;;) {
    uint32_t position = platform::wave_out_position(pb.device);
    if (pb.song_over && song_heard_to_end(pb, position)) {
      if (p.exit_flag.load(std::memory_order_acquire) == 0) playback_release(pb);
      return;
    }
    // Bits 12..15 of the byte count: the 4 KB block under the play position.
    uint32_t playing = (position >> 12) & (BLOCK_COUNT - 1);
    for (;;) {
      // A seek under way runs in slices, between looks at the device.
      if (!playback_seek_step(pb)) platform::sleep_ms(POLL_MS);
      if (p.exit_flag.load(std::memory_order_acquire) != 0) return;
      if (p.next_block == playing) break;
      refill_left_block(pb);
    }
  }
}

void stream_pump(void* playback) {
  Playback& pb = *static_cast<Playback*>(playback);
  Player& p = pb.player;
  if (p.exit_flag.load(std::memory_order_acquire) != 0) return;
  uint32_t position = platform::wave_out_position(pb.device);
  if (pb.song_over && song_heard_to_end(pb, position)) {
    playback_release(pb);
    return;
  }
  uint32_t playing = (position >> 12) & (BLOCK_COUNT - 1);
  playback_seek_step(pb);
  while (p.next_block != playing) refill_left_block(pb);
}

}  // namespace xm
