// player_pause, player_resume, player_set_volume, player_jump_to_order, player_seek_ms and the
// channel mute: one atomic store each.
#include "player/api/player_instance.h"
#include "player/api/volume_table.h"
#include "xmplayer.h"

extern "C" void player_pause(void) {
  xm::player_instance().player.paused.store(1, std::memory_order_relaxed);
}

extern "C" void player_resume(void) {
  xm::player_instance().player.paused.store(0, std::memory_order_relaxed);
}

extern "C" void player_set_volume(uint32_t step) {
  if (step >= xm::VOLUME_STEPS) step = xm::VOLUME_STEPS - 1;
  xm::player_instance().player.master_volume.store(xm::VOLUME_TABLE[step],
                                                   std::memory_order_relaxed);
}

extern "C" void player_jump_to_order(uint32_t position) {
  // Order and row 0 travel in one word that the sequencer takes whole at the
  // next row start, where a position beyond the song becomes order 0.
  xm::player_instance().player.module.jump_request.store(position & 0xFFFFu,
                                                         std::memory_order_release);
}

extern "C" void player_seek_ms(uint32_t position_ms) {
  // The streaming thread takes the position whole before its next block.
  if (position_ms == xm::NO_SEEK_REQUEST) --position_ms;
  xm::player_instance().player.seek_request.store(position_ms, std::memory_order_release);
}

extern "C" void player_set_muted_channels(uint64_t channel_mask) {
  xm::player_instance().player.muted_channels.store(channel_mask, std::memory_order_relaxed);
}

extern "C" uint64_t player_muted_channels(void) {
  return xm::player_instance().player.muted_channels.load(std::memory_order_relaxed);
}
