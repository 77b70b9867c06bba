// The one-pass detector: a row walk over a scratch copy of the song's
// position state, through the sequencer's own position rules and effect
// handlers.
#include "player/sequencer/pass_walk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/model/channel.h"
#include "player/sequencer/effects.h"
#include "player/sequencer/sequencer.h"

namespace xm {

namespace {

constexpr uint8_t EFFECT_POSITION_JUMP = 0xB;
constexpr uint8_t EFFECT_PATTERN_BREAK = 0xD;
constexpr uint8_t EFFECT_EXTENDED = 0xE;
constexpr uint8_t EFFECT_SPEED_TEMPO = 0xF;
constexpr uint8_t EXTENDED_PATTERN_LOOP = 0x6;
constexpr uint8_t EXTENDED_PATTERN_DELAY = 0xE;

// A channel's part of a row's state. The loop row counts only while a loop
// runs: once its counter is back at 0, the next loop sets its start anew
// (E60) in any song that means it, so a stale start row does not make a
// return to a played row a new state.
LoopState loop_state(const Channel& ch) {
  return {ch.loop_count != 0 ? ch.loop_row : 0, ch.loop_count};
}

// States seen, as 64-bit keys in one open-addressed table whose memory is
// known exactly.
class StateSet {
 public:
  static constexpr uint64_t EMPTY = ~uint64_t{0};  // no key is all ones (orders are below 256)

  uint64_t bytes() const { return slots_.size() * sizeof(uint64_t); }
  // Memory that the next insert may need: the old and the new table while it grows.
  uint64_t bytes_to_insert() const {
    if (4 * (count_ + 1) <= 3 * slots_.size()) return bytes();
    return bytes() + 2 * std::max<uint64_t>(bytes(), MIN_SLOTS * sizeof(uint64_t));
  }
  void clear() {
    std::vector<uint64_t>().swap(slots_);
    count_ = 0;
  }
  // False when the key was there already. Throws std::bad_alloc.
  bool insert(uint64_t key) {
    if (4 * (count_ + 1) > 3 * slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = mix(key) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == key) return false;
      if (slots_[i] == EMPTY) {
        slots_[i] = key;
        ++count_;
        return true;
      }
    }
  }

 private:
  static constexpr size_t MIN_SLOTS = 1024;

  // Every key bit reaches the low bits that pick the slot.
  static uint64_t mix(uint64_t k) {
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDull;
    k ^= k >> 33;
    k *= 0xC4CEB9FE1A85EC53ull;
    k ^= k >> 33;
    return k;
  }
  void grow() {
    std::vector<uint64_t> old(std::max(MIN_SLOTS, 2 * slots_.size()), EMPTY);
    old.swap(slots_);
    count_ = 0;
    for (uint64_t k : old) {
      if (k != EMPTY) insert(k);
    }
  }

  std::vector<uint64_t> slots_;
  size_t count_ = 0;
};

// The distinct pattern-loop states of all channels, each given a number, so
// that a row's state fits a 64-bit key.
class LoopStates {
 public:
  static constexpr size_t STATE_BYTES = sizeof(int32_t) + 1;

  uint64_t bytes() const { return bytes_; }
  // The number of the channels' present state. Throws std::bad_alloc.
  uint32_t intern(const Channel* channels, uint32_t count) {
    // Field by field: the record's padding must not take part.
    key_.assign(count * STATE_BYTES, '\0');
    for (uint32_t c = 0; c < count; ++c) {
      LoopState s = loop_state(channels[c]);
      std::memcpy(key_.data() + c * STATE_BYTES, &s.loop_row, sizeof s.loop_row);
      key_[c * STATE_BYTES + sizeof s.loop_row] = static_cast<char>(s.loop_count);
    }
    auto found = ids_.find(key_);
    if (found != ids_.end()) return found->second;
    auto it = ids_.emplace(key_, static_cast<uint32_t>(by_id_.size())).first;
    by_id_.push_back(&it->first);
    // The key's text, its node and bucket, the allocator's headers.
    bytes_ += it->first.capacity() + 112;
    return it->second;
  }
  // Channel c's part of state `id`.
  LoopState state(uint32_t id, uint32_t c) const {
    LoopState s{};
    std::memcpy(&s.loop_row, by_id_[id]->data() + c * STATE_BYTES, sizeof s.loop_row);
    s.loop_count = static_cast<uint8_t>((*by_id_[id])[c * STATE_BYTES + sizeof s.loop_row]);
    return s;
  }

 private:
  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<const std::string*> by_id_;
  std::string key_;
  uint64_t bytes_ = 0;
};

// The song's position state on a scratch Module: the same patterns and order
// table, its own position, speed, tempo and channels. Only the effects that
// choose positions or set a row's length are run, through the very handlers
// the sequencer runs; the others never touch that state.
class Walk {
 public:
  explicit Walk(const Module& song) : channels_(song.channel_count) {
    module_clear(w_);
    w_.patterns = song.patterns;
    w_.instruments = song.instruments;
    w_.channel_count = song.channel_count;
    w_.channels = channels_.data();
    w_.song_length = song.song_length;
    w_.restart_position = song.restart_position;
    w_.instrument_count = song.instrument_count;
    w_.flags = song.flags;
    w_.output_rate = song.output_rate;  // tempo changes count frames at the song's rate
    w_.rules = song.rules;
    std::memcpy(w_.order_table, song.order_table, sizeof w_.order_table);
  }

  Module& module() { return w_; }
  Channel* channels() { return channels_.data(); }

  // The row start: takes the pending position; false at the end of the order list.
  bool start_row() { return take_next_position(w_); }

  // The state of the row just started.
  uint64_t key() const {
    return uint64_t(w_.current_order & 0xFF) << 48 | uint64_t(w_.current_row & 0xFFFF) << 32 | loop_id_;
  }
  uint32_t loop_id() const { return loop_id_; }
  void set_loop_id(uint32_t id) { loop_id_ = id; }

  // Plays the row just started; returns its frames and whether a pattern
  // loop ran (the loop state may have changed).
  uint64_t play_row(bool* loop_ran) {
    *loop_ran = false;
    const Pattern& p = current_pattern(w_);
    // As process_row: a pattern without cells touches nothing, a row beyond
    // the pattern's end is empty.
    if (p.cells && w_.current_row >= 0 && static_cast<uint32_t>(w_.current_row) < p.row_count) {
      const Cell* cells = p.cells + static_cast<uint32_t>(w_.current_row) * w_.channel_count;
      RowContext ctx{};
      const EffectTables& effects = effect_tables(w_);
      for (uint32_t c = 0; c < w_.channel_count; ++c) {
        const Cell& cell = cells[c];
        switch (cell.effect) {
          case EFFECT_POSITION_JUMP:
          case EFFECT_PATTERN_BREAK:
          case EFFECT_SPEED_TEMPO:
            effects.row[cell.effect](channels_[c], cell, cell.param, w_, ctx);
            break;
          case EFFECT_EXTENDED: {
            uint8_t x = cell.param >> 4;
            if (x == EXTENDED_PATTERN_LOOP || x == EXTENDED_PATTERN_DELAY) {
              effects.extended_row[x](channels_[c], cell, cell.param, w_, ctx);
              if (x == EXTENDED_PATTERN_LOOP) *loop_ran = true;
            }
            break;
          }
          default: break;
        }
      }
    }
    settle_next_position(w_, true);
    // The row lasts speed + delay ticks, counted after its first tick; at
    // least that first tick.
    uint64_t ticks = std::max<int64_t>(1, int64_t{w_.speed} + w_.pattern_delay);
    w_.pattern_delay = 0;
    return ticks * w_.frames_per_tick;
  }

 private:
  Module w_;
  std::vector<Channel> channels_;
  uint32_t loop_id_ = 0;
};

// Measures with the walk; every allocation failure ends the measure as too
// long, since its memory is part of the budget anyway.
struct Budget {
  uint64_t rows_left;

  bool spend_row() {
    if (rows_left == 0) return false;
    --rows_left;
    return true;
  }
  static bool memory_allows(const StateSet& seen, const LoopStates& loops, uint64_t extra = 0) {
    return seen.bytes_to_insert() + loops.bytes() + extra <= WALK_MEMORY_BUDGET;
  }
};

// Interns the loop state after a row that ran a pattern loop.
bool update_loops(Walk& walk, LoopStates& loops, const StateSet& seen) {
  uint32_t count = walk.module().channel_count;
  if (!Budget::memory_allows(seen, loops, count * LoopStates::STATE_BYTES + 112)) return false;
  walk.set_loop_id(loops.intern(walk.channels(), count));
  return true;
}

// A row start as the walk keeps it: enough to tell the pass's last row.
struct RowStart {
  int32_t order;
  int32_t row;
  uint32_t loop_id;
};

void record_last_row(PassEnd& end, const RowStart& last, const LoopStates& loops, uint32_t channel_count) {
  end.last_order = last.order;
  end.last_row = last.row;
  for (uint32_t c = 0; c < channel_count; ++c) end.last_loops[c] = loops.state(last.loop_id, c);
}

// After the end of the order list: the frames of the next pass, which a
// looping song plays from its restart position; 0 when that pass does not
// end within the budget.
uint64_t pass_from_restart(Walk& walk, LoopStates& loops, StateSet& seen) {
  Module& w = walk.module();
  w.jump_request.store(w.restart_position, std::memory_order_relaxed);
  seen.clear();
  Budget budget{WALK_ROW_BUDGET / 2};
  uint64_t frames = 0;
  while (walk.start_row()) {
    if (!Budget::memory_allows(seen, loops) || !seen.insert(walk.key()) || !budget.spend_row()) return 0;
    bool loop_ran = false;
    frames += walk.play_row(&loop_ran);
    if (loop_ran && !update_loops(walk, loops, seen)) return 0;
  }
  return frames;
}

}  // namespace

PassLength measure_pass(const Module& song, uint64_t* order_frames) {
  PassLength result{};
  result.ending = PassEnding::TOO_LONG;
  if (order_frames) std::fill(order_frames, order_frames + MAX_ORDERS, ORDER_NOT_PLAYED);
  try {
    Walk walk(song);
    Module& w = walk.module();
    w.speed = song.default_tempo;
    set_bpm(w, song.default_bpm);
    w.next_order = 0;
    w.next_row = 0;
    LoopStates loops;
    StateSet seen;
    walk.set_loop_id(loops.intern(walk.channels(), w.channel_count));
    // The pass gets half the rows: the further pass walked after a return is
    // never longer than the pass itself, so it always fits the other half.
    Budget budget{WALK_ROW_BUDGET / 2};
    RowStart last_row{};
    uint64_t frames = 0;
    for (;;) {
      if (!walk.start_row()) {
        result = {PassEnding::ENDS, frames, 0, 0, 0, {}};
        result.later_pass_frames = pass_from_restart(walk, loops, seen);
        return result;
      }
      uint64_t key = walk.key();
      if (!Budget::memory_allows(seen, loops)) return result;
      if (!seen.insert(key)) break;
      if (!budget.spend_row()) return result;
      last_row = {w.current_order, w.current_row, walk.loop_id()};
      if (order_frames && w.current_row == 0 && order_frames[w.current_order & 0xFF] == ORDER_NOT_PLAYED)
        order_frames[w.current_order & 0xFF] = frames;
      bool loop_ran = false;
      frames += walk.play_row(&loop_ran);
      if (loop_ran && !update_loops(walk, loops, seen)) return result;
    }
    // Returned to a state already played: the pass ends here, and each
    // further pass runs from this state back to it.
    result.pass_frames = frames;
    result.loop_order = static_cast<uint32_t>(w.current_order);
    result.loop_row = static_cast<uint32_t>(w.current_row);
    record_last_row(result.end, last_row, loops, w.channel_count);
    result.end.return_order = w.current_order;
    result.end.return_row = w.current_row;
    result.ending = PassEnding::REPEATS;
    // A further pass that does not come back to the same state (possible
    // only through a stale loop start) has no one length: 0.
    uint64_t return_key = walk.key();
    uint64_t later = 0;
    budget.rows_left = WALK_ROW_BUDGET / 2;
    for (;;) {
      bool loop_ran = false;
      if (!budget.spend_row()) return result;
      later += walk.play_row(&loop_ran);
      if (loop_ran && !update_loops(walk, loops, seen)) return result;
      if (!walk.start_row()) return result;
      if (walk.key() == return_key) break;
    }
    result.later_pass_frames = later;
  } catch (const std::bad_alloc&) {
    result.ending = PassEnding::TOO_LONG;
  }
  return result;
}

PassEnding measure_from(const Module& song, uint64_t frames_pending, uint32_t passes, uint64_t limit_frames,
                        uint64_t* frames, uint32_t* return_order, uint32_t* return_row) {
  uint64_t count = frames_pending + song.tick_frames_left;
  *frames = 0;
  PassEnding ending = PassEnding::TOO_LONG;
  try {
    Walk walk(song);
    Module& w = walk.module();
    w.current_order = song.current_order;
    w.current_row = song.current_row;
    w.next_order = song.next_order;
    w.next_row = song.next_row;
    w.speed = song.speed;
    w.frames_per_tick = song.frames_per_tick;
    w.jump_request.store(song.jump_request.load(std::memory_order_relaxed), std::memory_order_relaxed);
    for (uint32_t c = 0; c < song.channel_count; ++c) {
      walk.channels()[c].loop_row = song.channels[c].loop_row;
      walk.channels()[c].loop_count = song.channels[c].loop_count;
    }
    // The rest of the row in progress: its later ticks.
    if (song.tick != 0) {
      int64_t ticks_left = int64_t{song.speed} + song.pattern_delay - song.tick;
      count += static_cast<uint64_t>(std::max<int64_t>(0, ticks_left)) * song.frames_per_tick;
    }
    LoopStates loops;
    StateSet seen;
    walk.set_loop_id(loops.intern(walk.channels(), w.channel_count));
    Budget budget{WALK_ROW_BUDGET};
    passes = std::max(passes, 1u);
    for (;;) {
      if (count >= limit_frames) {
        ending = PassEnding::OVER_LIMIT;
        break;
      }
      if (!walk.start_row()) {
        if (--passes == 0) {
          ending = PassEnding::ENDS;
          break;
        }
        // What a looping song does at its end.
        w.jump_request.store(w.restart_position, std::memory_order_relaxed);
        seen.clear();
        continue;
      }
      if (!Budget::memory_allows(seen, loops)) break;
      if (!seen.insert(walk.key())) {
        ending = PassEnding::REPEATS;
        if (return_order) *return_order = static_cast<uint32_t>(w.current_order);
        if (return_row) *return_row = static_cast<uint32_t>(w.current_row);
        break;
      }
      if (!budget.spend_row()) break;
      bool loop_ran = false;
      count += walk.play_row(&loop_ran);
      if (loop_ran && !update_loops(walk, loops, seen)) break;
    }
  } catch (const std::bad_alloc&) {
    ending = PassEnding::TOO_LONG;
  }
  *frames = std::min(count, limit_frames);
  return ending;
}

bool pass_closes(Module& m) {
  const PassEnd& e = *m.pass_end;
  bool closes = m.pass_armed && m.current_order == e.return_order && m.current_row == e.return_row;
  bool last = m.current_order == e.last_order && m.current_row == e.last_row;
  for (uint32_t c = 0; last && c < m.channel_count; ++c) {
    LoopState s = loop_state(m.channels[c]);
    last = s.loop_row == e.last_loops[c].loop_row && s.loop_count == e.last_loops[c].loop_count;
  }
  m.pass_armed = last;
  return closes;
}

}  // namespace xm
