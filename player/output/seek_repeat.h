// A far seek's shortcut. Once a song has played into the part that it repeats, its playing state
// at a row start comes back: the seek walks until it has seen that happen, then moves the song on
// by as many whole repeats as fit before its target at once, so that a seek costs a few passes of
// the song at most, however far it goes.
//
// Exact, not estimated: a repeat is taken only where the state provably recurs.
//  - Everything the song's future depends on is compared: the Module record (position, tick,
//    speed, tempo, global volume, ...), every channel, every voice, and the fine tunes the
//    set-fine-tune effect writes into the samples.
//  - Except where a voice stands inside a sample loop: a drone held through the whole song
//    never stands at the same place twice. Nothing reads that position but the voice's own
//    next step (a voice inside a loop never stops by itself), so the rest of the state evolves
//    without it, and over one repeat each such voice either starts anew (and ends where it did
//    the time before) or runs free round its loop (and goes the same distance again). Two
//    repeats in a row that move every voice the same distance settle which: the skip then moves
//    each voice that distance once per repeat skipped, taken modulo its loop (a ping-pong loop
//    unfolded into a forward one twice as long).
//  - Candidates are the row starts where the song's later passes start (the one-pass measure
//    knows that row), or every row start when it is not known. A cycle of any number of them
//    is found by Brent's method with one state kept, then confirmed over one more.
// A song whose state never comes back is walked the whole way, as without the shortcut: one
// that slides a volume on and on in its repeating part without a note resetting it (the
// sequencer does not clamp the channel or global volume), or that holds a note on a sample that
// does not loop for many passes.
// Nothing is allocated: the two states kept live in the Player record.
#pragma once

#include <cstdint>

#include "player/model/channel.h"
#include "player/model/model.h"
#include "player/model/voice.h"
#include "player/sequencer/pass_walk.h"

namespace xm {

struct Player;

constexpr uint32_t MAX_SAMPLE_SLOTS = 255 * SAMPLES_PER_INSTRUMENT;

// What the one-pass measure found, for a seek: where the song stops by itself, and where its
// later passes start.
struct SongPass {
  bool known;
  PassEnding ending;
  uint64_t pass_frames;
  uint64_t later_pass_frames;
  uint32_t loop_order;  // REPEATS: where later passes start
  uint32_t loop_row;
};

// The song's whole playing state at a row start, and where the seek stood there.
struct PlayState {
  unsigned char module[sizeof(Module)];  // the record's bytes; the jump request (another thread's) left out
  Channel channels[MAX_CHANNELS];
  Voice voices[MAX_VOICES];
  int8_t finetunes[MAX_SAMPLE_SLOTS];
  uint64_t run;         // frames the seek had run
  uint64_t song_frame;  // the song's position
  uint32_t elapsed_ms;
};

struct RepeatSearch {
  bool searching;
  bool have_tortoise;
  bool confirming;          // a repeat found, being confirmed over one more
  uint64_t power, lam;      // Brent's method, in candidate row starts
  uint64_t repeat_visits;   // candidates per repeat, once found
  uint64_t visits_left;     // confirming: candidates until the next comparison
  uint64_t repeat_frames;
  PlayState tortoise;       // the state each later one is compared with
  PlayState confirm;        // the state one repeat after it
  uint64_t moved[MAX_VOICES];  // how far each voice went round its loop over that repeat
  uint64_t skipped_frames;  // what the last seek skipped, for tests and benches
};

// Keeps what a seek needs of the measure (player_state.h's song_pass).
void seek_learn_pass(Player& p, const PassLength& length);

// A new seek's search: nothing seen yet.
void repeat_search_begin(Player& p);

// Called by the seek's walk at every row start while p.repeat.searching. Once a repeat is proven,
// moves the song on by the whole repeats that fit in the frames the seek has left (and before
// p.end_frame), and stops searching.
void repeat_search_step(Player& p);

}  // namespace xm
