// The read-outs: levels, row and order, elapsed time and title, readable from any thread.
#include <cstring>

#include "player/api/player_instance.h"
#include "xmplayer.h"

namespace {

// Answers queries about what is being heard now by reading atomics that playback publishes,
// without taking a lock. Levels, row and order come from the ring entry selected by heard_block,
// so they follow the device rather than the block rendered last. The title is assembled from
// 32-bit words into a local copy before it reaches the caller.
const xm::Readout& heard_readout() {
  xm::Player& p = xm::player_instance().player;
  return p.readout_ring[p.heard_block.load(std::memory_order_relaxed) % xm::BLOCK_COUNT];
}

void copy_title(char (&title)[xm::SONG_TITLE_BYTES]) {
  const xm::Playback& pb = xm::player_instance();
  for (size_t i = 0; i < xm::TITLE_WORDS; ++i) {
    uint32_t word = pb.title_words[i].load(std::memory_order_relaxed);
    std::memcpy(title + 4 * i, &word, 4);
  }
  // A title read while another is being published may mix the two, but it
  // always ends within its buffer.
  title[xm::SONG_TITLE_BYTES - 1] = '\0';
}

}  // namespace

extern "C" uint32_t player_levels(void) {
  return heard_readout().levels.load(std::memory_order_relaxed);
}

extern "C" uint32_t player_row_order(void) {
  return heard_readout().row_order.load(std::memory_order_relaxed);
}

extern "C" uint32_t player_elapsed_ms(void) {
  return xm::player_instance().player.elapsed_ms.load(std::memory_order_relaxed);
}

extern "C" void player_position(PlayerPosition* position) {
  if (!position) return;
  *position = PlayerPosition{};
  const xm::Playback& pb = xm::player_instance();
  // An inactive player leaves the cleared result, with playing at 0. start_song stores the rate
  // before it sets active, so the division below has a rate.
  if (!pb.active.load(std::memory_order_acquire)) return;
  const xm::Readout& heard = heard_readout();
  uint32_t row_order = heard.row_order.load(std::memory_order_relaxed);
  position->frames = heard.frame.load(std::memory_order_relaxed);
  position->ms = position->frames * 1000 / pb.player.frames_per_second.load(std::memory_order_relaxed);
  // One word carries both values, so they belong together: 0x00030010 is order 3, row 16.
  position->order = row_order >> 16;
  position->row = row_order & 0xFFFFu;
  position->playing = 1;
}

extern "C" char* player_title(char* buffer) {
  if (!buffer) return nullptr;
  char title[xm::SONG_TITLE_BYTES];
  copy_title(title);
  std::memcpy(buffer, title, sizeof title);
  return buffer;
}

extern "C" uint16_t* player_title_wide(uint16_t* buffer) {
  if (!buffer) return nullptr;
  char title[xm::SONG_TITLE_BYTES];
  copy_title(title);
  // Going through unsigned char keeps high bytes positive: 0xE4 becomes 0x00E4, not 0xFFE4.
  for (size_t i = 0; i < 21; ++i) buffer[i] = static_cast<unsigned char>(title[i]);
  return buffer;
}
