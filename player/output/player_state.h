// The player record: everything one playing song needs, from the loaded
// module to the device buffer and the read-outs.
//
// Glossary: a block is BLOCK_FRAMES stereo frames of the device buffer; the
// device plays the BLOCK_COUNT blocks in an endless loop.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/services/heap.h"
#include "player/model/model.h"
#include "player/output/seek_repeat.h"
#include "player/sequencer/pass_walk.h"
#include "player/voice/mixer.h"
#include "player/voice/pitch.h"
#include "xmplayer.h"

namespace xm {

constexpr uint32_t BLOCK_COUNT = 16;
constexpr uint32_t UNITY_VOLUME = 32768;
constexpr uint32_t NO_SEEK_REQUEST = 0xFFFFFFFFu;
constexpr uint64_t NO_END_FRAME = ~uint64_t{0};

// One block of output: BLOCK_FRAMES frames of left, right.
using OutputBlock = int16_t[BLOCK_FRAMES][2];

// Play flags beside the source kind (SRC_* in player/source/source.h).
constexpr uint32_t FLAG_NO_LOOP = ::FLAG_NO_LOOP;
constexpr uint32_t FLAG_START_PAUSED = ::FLAG_START_PAUSED;

// Read-outs of one block, written by the render, read from any thread.
struct Readout {
  std::atomic<uint32_t> levels;     // left mean level << 16 | right mean level
  std::atomic<uint32_t> row_order;  // row | order << 16, at the end of the block
  std::atomic<uint64_t> frame;      // the song's position (Player::song_frame) at the block's start
};

// Where a row starts inside the block last rendered, and the song's
// position there.
struct RowMark {
  uint32_t offset;  // frames from the block's start
  uint16_t order;
  uint16_t row;
  uint64_t frame;
};

struct Player {
  Module module;
  char song_title[SONG_TITLE_BYTES];
  platform::Heap* song_heap;  // all of the song's records; null when no song is loaded

  // Output state, written by the thread that renders.
  uint32_t next_block;  // 0..15: the block render_block fills next
  std::atomic<uint32_t> heard_block;
  std::atomic<uint32_t> elapsed_ms;
  Readout readout_ring[BLOCK_COUNT];
  MixAccumulator mix_accumulator;
  // Set once the render has met the end of a song that does not loop;
  // nothing is rendered after it.
  std::atomic<uint8_t> song_ended;
  // The song's position: frames from its start, as the song plays from its
  // start, of the next frame to render. A seek sets it; a jump to an order
  // position puts it where the song's first pass starts that order (if it
  // does); loops count on, as a looping render's frames do.
  uint64_t song_frame;
  uint64_t end_frame;  // the song ends where song_frame reaches it; NO_END_FRAME: never
  // Where the first pass starts each order position (ORDER_NOT_PLAYED: never,
  // or not measured), for the position after a jump.
  uint64_t order_frames[MAX_ORDERS];
  // The rows of the block last rendered, in order; the first at offset 0.
  RowMark row_marks[BLOCK_FRAMES + 1];
  uint32_t row_mark_count;
  // A seek under way: the song runs unheard from its start to seek_target,
  // seek_frames_left frames still to go.
  bool seeking;
  uint64_t seek_target;
  uint64_t seek_frames_left;
  // The seek's shortcut over whole repeats of the song, and what it knows of the song's pass
  // (song_pass.known once measured).
  RepeatSearch repeat;
  SongPass song_pass;

  // Controls, written from any thread.
  std::atomic<uint8_t> paused;
  std::atomic<uint32_t> master_volume;  // 1..32768, 32768 = unity
  std::atomic<uint64_t> muted_channels;  // bit k: channel k + 1 plays in silence; taken per block
  std::atomic<uint32_t> frames_per_second;  // the song's output rate, for read-outs from any thread
  uint8_t no_loop;
  std::atomic<uint32_t> exit_flag;
  // Set by player_seek_ms: a position in ms, taken whole by the thread that
  // renders; a newer one replaces a seek under way.
  std::atomic<uint32_t> seek_request{NO_SEEK_REQUEST};
};

// Clears the output state and read-outs for a new song: next and heard
// block, elapsed time, the ring, the end mark, the position (the order
// frames unknown) and any seek under way.
void reset_output(Player& p);

}  // namespace xm
