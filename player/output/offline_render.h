// The offline renderer: a song played on its own Player record, block after
// block as fast as the machine allows, for tests, tools and benchmarks. It
// runs the very render_block of the real-time path; no device is involved.
#pragma once

#include <cstdint>

#include "player/loader/loader.h"
#include "player/output/player_state.h"
#include "player/output/render.h"

namespace xm {

// Loads a song into p with the play flags: the source kind (SRC_MEMORY,
// SRC_FILE, SRC_RESOURCE, with source and size as player_play takes them),
// FLAG_NO_LOOP and FLAG_START_PAUSED. Whatever p held is closed first.
// Returns false when the load fails; *why (when given) says why.
bool offline_open(Player& p, const void* source, uint32_t size, uint32_t flags, LoadError* why = nullptr);

// Starts playback of the module already in p.module (built by hand rather
// than loaded) with FLAG_NO_LOOP and FLAG_START_PAUSED taken from flags.
void offline_start(Player& p, uint32_t flags);

// Renders the next block straight into frames (BLOCK_FRAMES left/right pairs)
// unless the result is SONG_ENDED_NOTHING, which leaves frames alone.
BlockResult offline_render(Player& p, OutputBlock& frames);

// Frees the song heap and clears the title; p can be opened again.
void offline_close(Player& p);

}  // namespace xm
