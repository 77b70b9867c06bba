// The play clock as a position in the song: the player's elapsed time, set
// to the start of an order position when a jump there is heard.
#pragma once

#include <cstdint>
#include <optional>

#include "xmplayer_render.h"

namespace xmplay {

class SongPosition {
 public:
  // `song` is a render of the song that plays no frames; it is used to
  // measure from the order positions jumped to.
  SongPosition(PlayerRender* song, uint32_t start_order);

  // A jump to order position `order` was asked for.
  void jumped(uint32_t order);

  // A seek to target_ms was asked for while the player's elapsed time read
  // elapsed_ms; the clock shows the target until the player has taken it.
  void seeked(uint64_t target_ms, uint64_t elapsed_ms);

  // The position in milliseconds, from the order being heard and the
  // player's elapsed time.
  uint64_t update(uint32_t heard_order, uint64_t elapsed_ms);

  // Where the song's first pass starts to play order position `order`, when
  // that can be told: in a song that ends, one pass less what is left from
  // there; in one that jumps back, the same up to the order it returns to.
  std::optional<uint64_t> order_start_ms(uint32_t order);

 private:
  PlayerRender* song_;
  uint64_t base_ms_ = 0;          // position at elapsed_base_ms_
  uint64_t elapsed_base_ms_ = 0;
  bool pending_ = false;          // a jump not yet heard
  uint32_t pending_order_ = 0;
  std::optional<uint64_t> pending_start_ms_;
  bool seek_pending_ = false;     // a seek the player has not taken yet
  uint64_t seek_elapsed_ms_ = 0;  // elapsed time when it was asked for
};

}  // namespace xmplay
