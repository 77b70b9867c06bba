// The tick clock: row length, the pending position taken at a row start,
// and the choice of the next row and order.
#include "player/sequencer/sequencer.h"

#include <atomic>

#include "player/sequencer/pass_walk.h"

namespace xm {

// A jump requested from another thread is swapped out in one step, so it is
// either taken whole or left for the next row start, never lost or half-taken.
bool take_next_position(Module& m) {
  uint32_t request = m.jump_request.exchange(NO_JUMP_REQUEST, std::memory_order_acquire);
  if (request != NO_JUMP_REQUEST) {
    uint32_t order = request & 0xFFFFu;
    m.next_order = order < m.song_length ? static_cast<int32_t>(order) : 0;
    m.next_row = 0;
    m.jump_taken = true;
  }
  if (m.next_order < 0 && m.next_row < 0) return false;
  if (m.next_order >= 0) m.current_order = m.next_order;
  if (m.next_row >= 0) m.current_row = m.next_row;
  m.next_order = -1;
  m.next_row = -1;
  return true;
}

// At the end of a song that does not loop nothing is chosen: the row still
// plays all its ticks, and the following row start reports the end.
void choose_next_position(Module& m, bool no_loop) {
  const Pattern& p = current_pattern(m);
  // Compared as 16-bit values: a stored count of 0 or 32,768 and above lasts one row.
  if (static_cast<int16_t>(m.current_row + 1) < static_cast<int16_t>(p.row_count)) {
    m.next_row = m.current_row + 1;
  } else if (m.current_order + 1 < m.song_length) {
    m.next_order = m.current_order + 1;
    m.next_row = 0;
  } else if (!no_loop) {
    m.next_order = m.restart_position < m.song_length ? m.restart_position : 0;
    m.next_row = 0;
  }
}

void settle_next_position(Module& m, bool no_loop) {
  if (m.pattern_delay_rows != 0) {
    m.pattern_delay = m.pattern_delay_rows * m.speed;
    m.pattern_delay_rows = 0;
  }
  if (m.song_end_requested) {
    m.song_end_requested = false;
    m.next_order = no_loop ? -1 : (m.restart_position < m.song_length ? m.restart_position : 0);
    m.next_row = no_loop ? -1 : 0;
    return;
  }
  if (m.next_row == -1) choose_next_position(m, no_loop);
}

uint32_t sequencer_tick(Module& m, bool no_loop) {
  if (m.tick == 0) {
    if (!take_next_position(m)) return SONG_ENDED;
    if (m.pass_end && pass_closes(m)) return SONG_ENDED;
    process_row(m);
    settle_next_position(m, no_loop);
  } else {
    process_tick(m);
  }
  m.tick += 1;
  if (m.tick >= m.speed + m.pattern_delay) {
    m.tick = 0;
    m.pattern_delay = 0;
  }
  return m.frames_per_tick;
}

}  // namespace xm
