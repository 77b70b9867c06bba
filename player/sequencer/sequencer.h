// The tick clock of a song: row and order advance, and the first-tick and
// later-tick processing of every channel.
#pragma once

#include <cstdint>

#include "player/model/model.h"
#include "player/model/channel.h"

namespace xm {

// What sequencer_tick returns instead of a tick length once a song that does
// not loop has played its last row. Tick lengths are 1..120000 frames.
constexpr uint32_t SONG_ENDED = 0xFFFFFFFFu;

// One tick: a row's first tick or a later one. Returns the frames until the
// next tick (frames_per_tick after this tick's work), or SONG_ENDED when
// no_loop is set and the row start after the song's last row is reached,
// or when m.pass_end is set and the row start that closes the pass is
// reached. Once ended it stays ended.
uint32_t sequencer_tick(Module& m, bool no_loop);

// Takes the pending position at a row start: a jump requested from outside,
// else what the last row chose. False when none is pending, which only the
// end of a song that does not loop leaves behind.
bool take_next_position(Module& m);
// Settles the next position after a row that chose none itself: the next
// row, the next order, or at the end of the order list the restart position
// (nothing when no_loop).
void choose_next_position(Module& m, bool no_loop);
// After a row's effects: a delay in rows becomes ticks at the row's final
// speed; choose_next_position when the row chose nothing; a row that ended
// a MOD song (F00) goes where the end of its order list goes, whatever else
// it chose.
void settle_next_position(Module& m, bool no_loop);

// The first tick of the current row, for all channels.
void process_row(Module& m);
// A later tick of the current row, for all channels.
void process_tick(Module& m);

// The pattern the order table names at the current order.
inline const Pattern& current_pattern(const Module& m) {
  return m.patterns[m.order_table[m.current_order]];
}

// The channel's instrument; an all-zero one when the song has none.
const Instrument& channel_instrument(const Module& m, const Channel& ch);
// The sample the instrument maps the channel's last note to, or empty_sample.
Sample& channel_sample(Module& m, const Channel& ch, const Instrument& in);

}  // namespace xm
