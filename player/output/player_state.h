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
#include "player/voice/mixer.h"
#include "player/voice/pitch.h"
#include "xmplayer.h"

namespace xm {

constexpr uint32_t BLOCK_COUNT = 16;
constexpr uint32_t UNITY_VOLUME = 32768;
constexpr uint32_t NO_SEEK_REQUEST = 0xFFFFFFFFu;

// One block of output: BLOCK_FRAMES frames of left, right.
using OutputBlock = int16_t[BLOCK_FRAMES][2];

// Play flags beside the source kind (SRC_* in player/source/source.h).
constexpr uint32_t FLAG_NO_LOOP = ::FLAG_NO_LOOP;
constexpr uint32_t FLAG_START_PAUSED = ::FLAG_START_PAUSED;

// Read-outs of one block, written by the render, read from any thread.
struct Readout {
  std::atomic<uint32_t> levels;     // left mean level << 16 | right mean level
  std::atomic<uint32_t> row_order;  // row | order << 16, at the end of the block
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

  // Controls, written from any thread.
  std::atomic<uint8_t> paused;
  std::atomic<uint32_t> master_volume;  // 1..32768, 32768 = unity
  uint8_t no_loop;
  std::atomic<uint32_t> exit_flag;
  // Set by player_seek_ms: a position in ms, taken whole at the next refill.
  std::atomic<uint32_t> seek_request{NO_SEEK_REQUEST};
};

// Clears the output state and read-outs for a new song: next and heard
// block, elapsed time, the ring and the end mark.
void reset_output(Player& p);

}  // namespace xm
