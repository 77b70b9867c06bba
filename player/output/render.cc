// The block render: ticks, mixing, conversion and read-outs of one block, and the silent run of a seek.
#include "player/output/render.h"

#include <algorithm>
#include <iterator>

#include "player/output/seek_repeat.h"
#include "player/sequencer/sequencer.h"
#include "player/voice/channel_update.h"

namespace xm {

void reset_output(Player& p) {
  p.next_block = 0;
  p.heard_block.store(0, std::memory_order_relaxed);
  p.elapsed_ms.store(0, std::memory_order_relaxed);
  for (Readout& r : p.readout_ring) {
    r.levels.store(0, std::memory_order_relaxed);
    r.row_order.store(0, std::memory_order_relaxed);
  }
  p.song_ended.store(0, std::memory_order_relaxed);
  p.song_frame = 0;
  p.end_frame = NO_END_FRAME;
  std::fill(std::begin(p.order_frames), std::end(p.order_frames), ORDER_NOT_PLAYED);
  for (Readout& r : p.readout_ring) r.frame.store(0, std::memory_order_relaxed);
  p.row_mark_count = 0;
  p.seeking = false;
  p.seek_target = 0;
  p.seek_frames_left = 0;
  p.repeat.searching = false;
  p.song_pass.known = false;
}

namespace {

void mark_row(Player& p, uint32_t offset) {
  const Module& m = p.module;
  p.row_marks[p.row_mark_count++] = {offset, static_cast<uint16_t>(m.current_order),
                                     static_cast<uint16_t>(m.current_row), p.song_frame};
}

// The elapsed time render_block counts for a run of `run` frames that starts
// `block_offset` frames into a block: truncated per piece between block ends
// (modulo 2^32, as the count wraps).
uint32_t elapsed_of_run(uint64_t run, uint32_t block_offset, uint32_t output_rate) {
  const uint64_t first = std::min<uint64_t>(run, BLOCK_FRAMES - block_offset);
  run -= first;
  const uint64_t whole_blocks = run / BLOCK_FRAMES;
  return static_cast<uint32_t>(first * 1000 / output_rate + whole_blocks * (BLOCK_FRAMES * 1000 / output_rate) +
                               run % BLOCK_FRAMES * 1000 / output_rate);
}

// Runs the sequencer and mixes up to `frames` (at most BLOCK_FRAMES) frames
// into the cleared accumulator, counting elapsed time and the position and
// marking the rows. Without `mix` it only moves the song on by `frames`
// (any number), a tick at a time, counting elapsed time as blocks that
// started `block_offset` frames before would, and with `to_row_start` stops
// at the first row start after the first frame. Returns the frames run: fewer
// only when the song ended, which is then marked, or at that row start.
uint32_t run_frames(Player& p, uint32_t frames, bool mix, uint32_t block_offset = 0, bool to_row_start = false) {
  Module& m = p.module;
  const uint64_t muted = p.muted_channels.load(std::memory_order_relaxed);
  for (uint32_t c = 0; c < m.channel_count; ++c) channel_set_muted(m.channels[c], (muted >> c) & 1);
  if (mix) {
    clear_accumulator(p.mix_accumulator);
    p.row_mark_count = 0;
    mark_row(p, 0);
  }
  uint32_t frames_left = frames;
  uint32_t n = m.tick_frames_left;
  uint32_t elapsed = p.elapsed_ms.load(std::memory_order_relaxed);
  while (frames_left > 0) {
    if (p.song_frame >= p.end_frame) {
      p.song_ended.store(1, std::memory_order_relaxed);
      break;
    }
    if (n == 0) {
      const bool row_start = m.tick == 0;
      if (to_row_start && row_start && frames_left < frames) break;
      n = sequencer_tick(m, p.no_loop != 0);
      if (n == SONG_ENDED) {
        // What was mixed before the end is kept; the rest stays silent.
        n = 0;
        p.song_ended.store(1, std::memory_order_relaxed);
        break;
      }
      if (m.jump_taken) {
        m.jump_taken = false;
        const uint64_t there = p.order_frames[m.current_order & 0xFF];
        if (there != ORDER_NOT_PLAYED) p.song_frame = there;
      }
      if (mix && row_start) mark_row(p, frames - frames_left);
    }
    uint32_t run = std::min(frames_left, n);
    if (p.end_frame - p.song_frame < run) run = static_cast<uint32_t>(p.end_frame - p.song_frame);
    if (mix) {
      mix_voices(m, p.mix_accumulator, frames - frames_left, run);
      elapsed += run * 1000 / m.output_rate;  // truncated per run, so the count runs slow
    } else {
      skip_voices(m, run);
      elapsed += elapsed_of_run(run, (block_offset + frames - frames_left) % BLOCK_FRAMES, m.output_rate);
    }
    p.song_frame += run;
    n -= run;
    frames_left -= run;
  }
  m.tick_frames_left = n;
  p.elapsed_ms.store(elapsed, std::memory_order_relaxed);
  return frames - frames_left;
}

}  // namespace

BlockResult render_block(Player& p, OutputBlock& block) {
  if (p.song_ended.load(std::memory_order_relaxed)) return BlockResult::SONG_ENDED_NOTHING;
  Module& m = p.module;
  bool ended = false;

  p.readout_ring[p.next_block].frame.store(p.song_frame, std::memory_order_relaxed);
  if (!p.paused.load(std::memory_order_relaxed)) {
    uint32_t run = run_frames(p, BLOCK_FRAMES, true);
    ended = p.song_ended.load(std::memory_order_relaxed) != 0;
    // An end right at the block start leaves nothing to deliver.
    if (ended && run == 0) return BlockResult::SONG_ENDED_NOTHING;
    p.readout_ring[p.next_block].row_order.store(
        static_cast<uint32_t>(m.current_row) | (static_cast<uint32_t>(m.current_order) << 16),
        std::memory_order_relaxed);
  } else {
    clear_accumulator(p.mix_accumulator);
  }

  const MixAccumulator& acc = p.mix_accumulator;
  const uint32_t volume = p.master_volume.load(std::memory_order_relaxed);
  const uint32_t levels = acc.wide ? convert_block_best<int64_t>()(acc.frames, block, volume)
                                   : convert_block_best<int32_t>()(acc.narrow, block, volume);
  p.readout_ring[p.next_block].levels.store(levels, std::memory_order_relaxed);
  p.next_block = (p.next_block + 1) % BLOCK_COUNT;
  return ended ? BlockResult::SONG_ENDED_AFTER_THIS : BlockResult::RENDERED;
}

namespace {

// Where the song stops by itself, when the measure knows: at the end of its
// pass (FLAG_NO_LOOP, FLAG_ONE_PASS), NO_END_FRAME when it never does, 0 when
// that is not known.
uint64_t own_end(const Player& p) {
  const bool stops = p.no_loop != 0 || p.module.pass_end != nullptr;
  if (!stops) return NO_END_FRAME;
  const SongPass& pass = p.song_pass;
  if (!pass.known) return 0;
  if (pass.ending == PassEnding::ENDS || (pass.ending == PassEnding::REPEATS && p.module.pass_end))
    return pass.pass_frames;
  return pass.ending == PassEnding::REPEATS ? NO_END_FRAME : 0;
}

}  // namespace

void seek_begin(Player& p, uint64_t frames) {
  song_restart(p.module);
  p.module.jump_taken = false;
  p.song_ended.store(0, std::memory_order_relaxed);
  p.elapsed_ms.store(0, std::memory_order_relaxed);
  p.song_frame = 0;
  p.seeking = true;
  p.seek_target = frames;
  p.seek_frames_left = frames;
  repeat_search_begin(p);
  // Past the end of a song that stops there: at its end at once, without
  // walking there (unless a jump asked for from outside changes its way).
  const uint64_t end = std::min(own_end(p), p.end_frame);
  if (end != 0 && frames > end && p.module.jump_request.load(std::memory_order_relaxed) == NO_JUMP_REQUEST) {
    p.song_frame = end;
    // As whole blocks: the walk would truncate per tick as well, a few ms
    // of a read-out nobody sees once the song is over.
    p.elapsed_ms.store(elapsed_of_run(end, 0, p.module.output_rate), std::memory_order_relaxed);
    p.song_ended.store(1, std::memory_order_relaxed);
    p.seeking = false;
  }
}

bool seek_continue(Player& p, uint64_t budget_frames) {
  // Tick by tick; the elapsed time counts as blocks from the start would.
  // While the search for a repeat goes on, the walk stops at each row start.
  constexpr uint64_t MOST_FRAMES = uint64_t{1} << 30;
  const Module& m = p.module;
  while (p.seeking && budget_frames > 0) {
    if (p.repeat.searching && m.tick == 0 && m.tick_frames_left == 0) repeat_search_step(p);
    const uint32_t frames = static_cast<uint32_t>(std::min({p.seek_frames_left, budget_frames, MOST_FRAMES}));
    const auto block_offset = static_cast<uint32_t>((p.seek_target - p.seek_frames_left) % BLOCK_FRAMES);
    // Done at the target, or past the end of a song that does not loop. A
    // jump taken on the way moves the position, never the target: the seek
    // then ends where the song has run that many frames.
    if (frames == 0) {
      p.seeking = false;
      break;
    }
    const uint32_t ran = run_frames(p, frames, false, block_offset, p.repeat.searching);
    if (p.song_ended.load(std::memory_order_relaxed)) {
      p.seeking = false;
      break;
    }
    p.seek_frames_left -= ran;
    budget_frames -= std::min<uint64_t>(budget_frames, ran);
  }
  return !p.seeking;
}

void seek_song(Player& p, uint64_t frames) {
  seek_begin(p, frames);
  seek_continue(p, ~uint64_t{0});
}

}  // namespace xm
