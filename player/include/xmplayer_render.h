/* xmplayer_render.h - off-line rendering of XM modules, for C and C++.
 *
 * Beside the real-time player of xmplayer.h: a song rendered into the
 * caller's memory as fast as the machine allows, with no audio device and no
 * thread. The samples are exactly those the real-time player writes into its
 * device buffer at the same volume.
 *
 * Conventions
 *  - A PlayerRender holds one loaded song. Any number may exist at once, also
 *    beside a song playing through xmplayer.h; each is used by one thread at
 *    a time.
 *  - Output: 48,000 frames per second; a frame is two signed 16-bit samples,
 *    left then right.
 *  - Failures show in results only; player_render_open can say why. A NULL
 *    render is harmless everywhere: nothing happens and counts are 0.
 */
#ifndef XMPLAYER_RENDER_H
#define XMPLAYER_RENDER_H

#include <stdint.h>

#include "xmplayer.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PlayerRender PlayerRender;

/* The song as its header describes it, after loading. */
typedef struct PlayerSongInfo {
  char title[24];              /* at most 20 characters, zero-terminated */
  uint32_t channel_count;      /* 1..64 */
  uint32_t pattern_count;      /* patterns stored in the file */
  uint32_t instrument_count;   /* 0..255 */
  uint32_t song_length;        /* order positions, 1..256 */
  uint32_t restart_position;   /* as stored; a value not below song_length means 0 */
  uint32_t linear_frequencies; /* 1: linear frequency table, 0: Amiga table */
  uint32_t tempo;              /* ticks per row at the start */
  uint32_t bpm;                /* beats per minute at the start */
} PlayerSongInfo;

/* What player_render_measure found. */
enum {
  RENDER_SONG_ENDS = 0,      /* the song ended as often as asked */
  RENDER_SONG_REPEATS = 1,   /* it jumps back to where it has been, so it never ends */
  RENDER_SONG_OVER_LIMIT = 2 /* it had not ended within the limit */
};

/* Loads a song. source, size and the source kind in flags are those of
 * player_play. With FLAG_NO_LOOP the render ends where the song ends;
 * otherwise the song loops for ever, as it does in the player.
 * FLAG_START_PAUSED is ignored. Returns NULL on failure and, when error is
 * not NULL, writes why into it as one zero-terminated line of at most
 * error_bytes bytes. */
PlayerRender* player_render_open(const void* source, uint32_t size, uint32_t flags, char* error,
                                 uint32_t error_bytes);

/* Releases the song. NULL is harmless. */
void player_render_close(PlayerRender* render);

/* Fills info with the figures of the song as loaded. */
void player_render_info(const PlayerRender* render, PlayerSongInfo* info);

/* As player_set_volume, for this render only; a new render is at step 25. */
void player_render_set_volume(PlayerRender* render, uint32_t step);

/* As player_jump_to_order: row 0 of order position `position` once the
 * current row has played; before the first frame, the song starts there. */
void player_render_jump_to_order(PlayerRender* render, uint32_t position);

/* Renders the next frame_count frames into frames (2 x frame_count samples).
 * Returns the frames written, which is fewer than asked only at the end of a
 * song opened with FLAG_NO_LOOP: the player renders in blocks of 1,024
 * frames, and the block in which the song ends is delivered whole, silent
 * after the end; then 0. */
uint32_t player_render_frames(PlayerRender* render, int16_t* frames, uint32_t frame_count);

/* Counts, without rendering, the frames that `passes` plays of the song
 * (at least 1) take from where the render stands, each pass after the first
 * restarting at the restart position as a looping player does; the count
 * ends where the last pass ends, exactly to the frame. Stops early at
 * limit_frames. Writes the count to *frames and returns RENDER_SONG_ENDS,
 * RENDER_SONG_REPEATS or RENDER_SONG_OVER_LIMIT.
 * The render is used up by this: player_render_frames then returns 0. Use
 * a second render of the same song for the audio. */
int player_render_measure(PlayerRender* render, uint32_t passes, uint64_t limit_frames,
                          uint64_t* frames);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* XMPLAYER_RENDER_H */
