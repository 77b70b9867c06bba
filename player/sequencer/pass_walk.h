// The one-pass detector: walks a song row by row through only the effects
// that choose the next position or the row's length, to find where one pass
// ends and how long it lasts, exactly and with bounded work.
//
// A pass ends at the end of the order list, or at the first row start that
// returns to a state already played. The state of a row start is its order
// position and row plus every channel's pattern-loop counter, and its loop
// row while the loop runs: these decide which rows follow, so a revisited
// state means the song repeats from there for ever. (A loop row left over
// from a finished loop is not part of it; see loop_state.) Speed and tempo
// only set how long rows last; a pattern delay lasts one row.
//
// Bounded work: a budget of rows walked and of memory for the states seen.
// Beyond it the song is too long to measure, which callers treat as a song
// that never ends.
#pragma once

#include <cstdint>

#include "player/model/model.h"

namespace xm {

enum class PassEnding : uint32_t {
  ENDS = 0,      // the pass reaches the end of the order list
  REPEATS = 1,   // the pass returns to a state it has played
  OVER_LIMIT = 2,  // measure_from only: the frame limit came first
  TOO_LONG = 3,  // the budget ran out first
};

// Rows a measurement may walk, all passes together, and the memory its
// record of states seen may take. A row costs a look at its cells and a
// record of its state, under a microsecond even at 64 channels and a new
// loop state on every row, so a measure stays near a second. No real song
// comes near the limit: an order list holds at most 65,536 rows, and a
// million rows last more than 5 hours at the fastest speed.
constexpr uint64_t WALK_ROW_BUDGET = 1'000'000;
constexpr uint64_t WALK_MEMORY_BUDGET = uint64_t{64} << 20;

struct LoopState {
  int32_t loop_row;
  uint8_t loop_count;
};

// Where a pass closes, for the render that ends after one pass: the state of
// the pass's last row and the position the song returns to after it.
struct PassEnd {
  int32_t last_order;
  int32_t last_row;
  LoopState last_loops[MAX_CHANNELS];
  int32_t return_order;
  int32_t return_row;
};

struct PassLength {
  PassEnding ending;
  uint64_t pass_frames;        // one pass
  // REPEATS: each further pass, from the return point back to it. ENDS: the
  // next pass, which a looping song plays from its restart position to the
  // end; 0 when that one does not end within the budget.
  uint64_t later_pass_frames;
  uint32_t loop_order;         // REPEATS: where the song returns
  uint32_t loop_row;
  PassEnd end;                 // REPEATS: what closes the pass
};

// Marks an order position the pass never starts at row 0.
constexpr uint64_t ORDER_NOT_PLAYED = ~uint64_t{0};

// One pass from the song's start: order 0, row 0, the header's speed and
// tempo, no loops. Reads the song, changes nothing in it. When order_frames
// is given (MAX_ORDERS entries) it receives, per order position, the frame at
// which the pass first starts it at row 0, or ORDER_NOT_PLAYED; a measure cut
// short by its budget leaves the later ones ORDER_NOT_PLAYED.
PassLength measure_pass(const Module& song, uint64_t* order_frames = nullptr);

// Frames that `passes` plays (at least 1) take from where the running song
// stands, each pass after the first restarting at the restart position;
// frames_pending are frames already rendered ahead of the listener. Stops at
// limit_frames (OVER_LIMIT). Reads the song, changes nothing in it.
// REPEATS: *return_order and *return_row (when given) receive the row the
// song returns to.
PassEnding measure_from(const Module& song, uint64_t frames_pending, uint32_t passes,
                        uint64_t limit_frames, uint64_t* frames, uint32_t* return_order = nullptr,
                        uint32_t* return_row = nullptr);

// For a running song whose pass_end is set: true at the row start where the
// pass closes. Called at every row start once the position is taken.
bool pass_closes(Module& m);

}  // namespace xm
