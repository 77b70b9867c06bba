// One untrusted module, loaded from memory and played offline for a while:
// the work the fuzzer does for every input and the regression replay repeats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/loader/loader.h"
#include "player/output/player_state.h"
#include "player/sequencer/pass_walk.h"

namespace render_one {

// Long enough to pass through every row of a small module (24 rows at speed
// 6 and 125 BPM); a song that does not end by then is cut off. Rendering is
// most of a fuzzing run's time, so longer would mean far fewer runs.
constexpr uint32_t RENDER_SECONDS_MAX = 3;
constexpr uint32_t RENDER_BLOCKS_MAX = RENDER_SECONDS_MAX * xm::OUTPUT_RATE / xm::BLOCK_FRAMES;

// The first three bytes of a module, the start of its ID text, choose how
// the song is played, so that looping songs and jumps requested from outside
// meet hostile modules too; they are put back to "Ext" before the load, so
// that the loader's check of the ID text passes on them and sees the rest.
// "Extended Module: " itself chooses neither.
struct PlayChoice {
  bool loop;           // byte 0 bit 1: play on past the end (else FLAG_NO_LOOP)
  bool jump;           // byte 1 bit 0: after the first block, request a jump ...
  uint8_t jump_order;  // ... to the order position in byte 2
};
PlayChoice play_choice(const uint8_t* bytes, size_t byte_count);

struct RunReport {
  bool loaded;
  uint32_t song_length;     // order positions of the loaded song
  xm::PassLength pass;      // one pass of the loaded song, measured before it plays
  xm::LoadError why;        // why the load failed
  size_t heap_bytes;        // song heap used by the load
  uint32_t blocks_rendered; // BLOCK_FRAMES frames each
};

// Loads bytes (a copy of exactly their size) into p, measures one pass of the
// song (bounded work whatever the bytes) and plays it as its PlayChoice
// says until the song ends or after blocks_max blocks; closes p again.
RunReport load_and_render(xm::Player& p, const uint8_t* bytes, size_t byte_count,
                          uint32_t blocks_max = RENDER_BLOCKS_MAX);

// The two halves, for measuring them apart: the load leaves p ready to play
// when it succeeds and closed when it fails; the render plays at most
// blocks_max blocks and returns how many it rendered.
RunReport load_only(xm::Player& p, const uint8_t* bytes, size_t byte_count, PlayChoice how);
uint32_t render_loaded(xm::Player& p, uint32_t blocks_max, PlayChoice how);

}  // namespace render_one
