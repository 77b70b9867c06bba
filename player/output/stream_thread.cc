// The streaming thread: polls the device every 5 ms and refills each block it leaves.
#include "player/output/stream_thread.h"

#include "platform/services/thread.h"
#include "platform/services/wave_out.h"
#include "player/output/playback.h"

namespace xm {

namespace {

constexpr uint32_t POLL_MS = 5;

// True once the device has played the song's last block and one block of
// the silence after it, so that nothing of the song is cut by the reset.
bool song_heard_to_end(const Playback& pb, uint32_t position) {
  uint32_t stop_at = pb.song_end_bytes + BLOCK_BYTES;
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
      platform::sleep_ms(POLL_MS);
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
  while (p.next_block != playing) refill_left_block(pb);
}

}  // namespace xm
