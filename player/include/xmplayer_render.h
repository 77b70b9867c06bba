/* xmplayer_render.h - off-line rendering of XM and MOD modules, for C and C++.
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
 *  - Output: XMPLAYER_OUTPUT_RATE (48,000) frames per second unless
 *    player_render_set_rate chose another; a frame is two signed 16-bit
 *    samples, left then right. Every count of frames a render gives (length,
 *    measure) is in frames of its own rate.
 *  - Failures show in results only; player_render_open can say why. A NULL
 *    render is harmless everywhere: nothing happens and counts are 0. So is
 *    a NULL pointer for a result (info, length, frames): nothing is written
 *    there, and a function that renders into it renders nothing and returns 0.
 *  - A program that only renders can link the render-only library
 *    (pkg-config xmplayer-render), which needs no SDL2; see xmplayer.h.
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

/* How a song goes on after one pass (player_render_length), and what
 * player_render_measure found. */
enum {
  RENDER_SONG_ENDS = 0,       /* it reaches the end of its order list (measure: as often as asked) */
  RENDER_SONG_REPEATS = 1,    /* it jumps back to where it has been, so it never ends by itself */
  RENDER_SONG_OVER_LIMIT = 2, /* measure only: it had not ended within limit_frames */
  RENDER_SONG_TOO_LONG = 3    /* the work or memory budget ran out before the end was found; the
                                 song is treated as one that never ends */
};

/* Render option (with the source kind in the flags of player_render_open):
 * the render ends exactly where one pass of the song ends, which is the end
 * of its order list, or the first row start at which the song would return
 * to a state it has already played (see player_render_length). The block in
 * which the pass ends is delivered whole, silent after the end, as with
 * FLAG_NO_LOOP. A song too long to measure plays as with FLAG_NO_LOOP.
 * A jump (player_render_jump_to_order) does not move the end: the render
 * still ends where the song makes the jump back that closes the pass. */
#define FLAG_ONE_PASS 32

/* One pass of a song, from its start (order 0, row 0, the tempo and speed
 * of its header), exact to the frame.
 *
 * The pass ends where the song reaches the end of its order list, or at the
 * first row start that returns to an already played state. A state is the
 * row about to be played (order position and row) together with every
 * channel's pattern-loop counter, and its loop start row while that loop
 * runs: a row revisited by a pattern loop with a different counter is a new
 * state, so loops play out. Speed and tempo are not part of the state: they change how
 * long rows last, never which row comes next, so a song that jumps back
 * after changing its tempo still ends its pass at the jump; a pattern delay
 * lasts only its row. */
typedef struct PlayerSongLength {
  uint64_t pass_frames;       /* frames of one pass from the song's start */
  uint64_t later_pass_frames; /* RENDER_SONG_REPEATS: frames of each further pass, from the return
                                 point back to it (xmplay --loop 2 plays pass_frames +
                                 later_pass_frames). RENDER_SONG_ENDS: frames of the pass a looping
                                 render plays next, from the restart position to the end of the
                                 order list; 0 if that pass never ends. RENDER_SONG_TOO_LONG: 0 */
  uint32_t ending;            /* RENDER_SONG_ENDS, RENDER_SONG_REPEATS or RENDER_SONG_TOO_LONG */
  uint32_t loop_order;        /* RENDER_SONG_REPEATS: the order position the song returns to */
  uint32_t loop_row;          /* ... and the row; both 0 otherwise */
} PlayerSongLength;

/* Loads a song. source, size and the source kind in flags are those of
 * player_play (SRC_MEMORY, SRC_FILE or SRC_RESOURCE: on Windows a resource
 * of the executable or of the module handle given as size; elsewhere see
 * SRC_RESOURCE in xmplayer.h: SRC_FILE and SRC_MEMORY are the portable kinds).
 * Options in flags:
 *  - FLAG_NO_LOOP: the render ends where the song reaches the end of its
 *    order list. It keeps the meaning it has for player_play: a song that
 *    jumps back to an earlier order never reaches that end, so its render
 *    never ends; use FLAG_ONE_PASS to end such a song after one pass.
 *  - FLAG_ONE_PASS: the render ends after one pass (above).
 *  - neither: the song loops for ever, as it does in the player.
 * FLAG_START_PAUSED is ignored; any other bit fails the open.
 * Returns NULL on failure and, when error is not NULL, writes why into it as
 * one zero-terminated line of at most error_bytes bytes; 128 bytes hold any
 * message (PLAYER_ERROR_BYTES). A module cut short after its header loads,
 * with what is missing silent; player_render_warning says so. */
PlayerRender* player_render_open(const void* source, uint32_t size, uint32_t flags, char* error,
                                 uint32_t error_bytes);

/* Room for any message of player_render_open, terminating zero included. */
#define PLAYER_ERROR_BYTES 128

/* Why player_render_open_with_error failed. */
typedef struct PlayerError {
  int kind;                      /* PLAYER_ERROR_* of xmplayer.h; PLAYER_OK after a success */
  char text[PLAYER_ERROR_BYTES]; /* the message player_render_open gives; "" after a success */
} PlayerError;

/* As player_render_open, with the failure's kind beside its text in *error
 * (when error is not NULL). Flag bits other than SRC_MEMORY, SRC_FILE,
 * FLAG_NO_LOOP, FLAG_START_PAUSED and FLAG_ONE_PASS are refused, as
 * PLAYER_ERROR_ARGUMENT, here and in player_render_open. */
PlayerRender* player_render_open_with_error(const void* source, uint32_t size, uint32_t flags,
                                            PlayerError* error);

/* What the load had to make up, as one line, e.g. "cut short inside
 * instrument 2; the rest is silent"; "" when the module loaded whole (and
 * for NULL). Valid until player_render_close. */
const char* player_render_warning(const PlayerRender* render);

/* The format the song was loaded from: "XM", or "MOD (" and the signature
 * at byte 1080 of a MOD module, e.g. "MOD (M.K.)", or "MOD (no signature)"
 * for the old 15-sample modules. In PlayerSongInfo a MOD module counts one
 * instrument per sample slot (31 or 15). "" for NULL. Valid until
 * player_render_close. */
const char* player_render_format(const PlayerRender* render);

/* The length of one pass of the song from its start (above). Works on the
 * loaded song alone: the render is not disturbed and plays on from where it
 * stands, at any time. The result is computed once per render and kept.
 * Bounded work whatever the module holds: about a second and 64 MB at most;
 * a song that needs more is RENDER_SONG_TOO_LONG. Fills *length and returns
 * its `ending`; for a NULL render, fills zeros and returns
 * RENDER_SONG_TOO_LONG. */
int player_render_length(PlayerRender* render, PlayerSongLength* length);

/* Releases the song. NULL is harmless. */
void player_render_close(PlayerRender* render);

/* Fills info with the figures of the song as loaded. */
void player_render_info(const PlayerRender* render, PlayerSongInfo* info);

/* Names as the file stores them. Each is every byte of its field, padding
 * included, then a zero: a zero byte inside ends it for the C string
 * functions, and the bytes after it are still there. XM trackers wrote their
 * text in code page 437; trailing spaces or zeros are padding. Module
 * authors often write messages and credits into instrument and sample names,
 * also of instruments without samples. */
typedef struct PlayerSongNames {
  char module_name[21];    /* the song's name (PlayerSongInfo.title keeps only its bytes 32..127) */
  char tracker_name[21];   /* the program that wrote the file, e.g. "FastTracker v2.00   " */
  uint32_t format_version; /* the file's version word: 0x0104 for version 1.04 */
} PlayerSongNames;

typedef struct PlayerInstrumentInfo {
  char name[23];         /* the instrument's 22 name bytes, then a zero */
  uint32_t sample_count; /* samples it holds, 0..16; fewer than stored when the file is cut short */
} PlayerInstrumentInfo;

typedef struct PlayerSampleInfo {
  char name[23];        /* the sample's 22 name bytes, then a zero */
  uint32_t frame_count; /* length in frames */
  uint32_t bits;        /* 8 or 16: the resolution stored in the file */
  uint32_t loop_type;   /* 0 none, 1 forward, 2 ping-pong; 3 as stored, plays as none */
} PlayerSampleInfo;

/* Fills names (when not NULL); zeros for a NULL render. */
void player_render_names(const PlayerRender* render, PlayerSongNames* names);

/* Instrument number `instrument`, 1..instrument_count (PlayerSongInfo).
 * Returns 1, or 0 with *info zeroed for a number outside or a NULL render
 * (and 0 for a NULL info). */
int player_render_instrument(const PlayerRender* render, uint32_t instrument, PlayerInstrumentInfo* info);

/* Sample number `sample`, 1..sample_count, of instrument `instrument`.
 * Returns 1, or 0 with *info zeroed for a number outside or a NULL render
 * (and 0 for a NULL info). */
int player_render_sample(const PlayerRender* render, uint32_t instrument, uint32_t sample,
                         PlayerSampleInfo* info);

/* As player_set_volume, for this render only; a new render is at step 25. */
void player_render_set_volume(PlayerRender* render, uint32_t step);

/* As player_set_muted_channels, for this render only, from its next frame
 * on; a new render mutes nothing. A channel muted from the first frame adds
 * exactly nothing: the render equals that of the song with the channel's
 * notes removed and its effects kept. */
void player_render_set_muted_channels(PlayerRender* render, uint64_t channel_mask);
uint64_t player_render_muted_channels(const PlayerRender* render);

/* Renders at frames_per_second, XMPLAYER_MIN_RATE (8,000) to
 * XMPLAYER_MAX_RATE (192,000), instead of 48,000. The song is played at that
 * rate, not resampled: a tick lasts rate x 2.5 / BPM frames (rounded down, as
 * 120000 / BPM is at 48 kHz) and every note is stepped through its sample at
 * its own pitch for that rate, so the song keeps its pitch and, to within a
 * frame per tick, its length. Only before the first frame is rendered: returns
 * 1 when the rate is taken, 0 (nothing changes) for a rate out of range, a
 * render that has rendered frames, or NULL. */
int player_render_set_rate(PlayerRender* render, uint32_t frames_per_second);

/* The render's output rate in frames per second; 0 for NULL. */
uint32_t player_render_rate(const PlayerRender* render);

/* As player_jump_to_order: row 0 of order position `position` once the
 * current row has played; before the first frame, the song starts there. */
void player_render_jump_to_order(PlayerRender* render, uint32_t position);

/* Renders the next frame_count frames into frames (2 x frame_count samples).
 * Returns the frames written, which is fewer than asked only at the end of a
 * song opened with FLAG_NO_LOOP: the player renders in blocks of
 * XMPLAYER_BLOCK_FRAMES frames, and the block in which the song ends is delivered whole, silent
 * after the end; then 0. */
uint32_t player_render_frames(PlayerRender* render, int16_t* frames, uint32_t frame_count);

/* One pass of the song from where the render stands (as player_render_length
 * defines a pass, the states counted from here): fills pass_frames, ending
 * (RENDER_SONG_ENDS, RENDER_SONG_REPEATS or RENDER_SONG_TOO_LONG) and, for
 * RENDER_SONG_REPEATS, loop_order and loop_row: where this pass returns to a
 * row it has played. later_pass_frames is 0. Started at a later order (a jump
 * before the first frame), this is the pass that really plays from there.
 * Returns `ending`; the render is not disturbed. */
int player_render_measure_pass(PlayerRender* render, PlayerSongLength* length);

/* Where the render stands: the position (as player_position defines it) of
 * the next frame player_render_frames delivers, with the order and row that
 * frame belongs to; `playing` is 0 once a song opened with FLAG_NO_LOOP or
 * FLAG_ONE_PASS has ended (and for NULL, with every field 0). */
void player_render_position(const PlayerRender* render, PlayerPosition* position);

/* Continues the render at `frames` from the song's start, exactly as if it
 * had rendered there from its start: what follows equals a render from the
 * start with its first `frames` frames thrown away. The song runs there
 * unheard, without mixing; once it is seen to come back to a state it has
 * played, whole repeats of the song are skipped at once, so that a seek
 * however far costs a few passes of the song. Pending jumps are kept; a
 * position past the end of a song that does not loop ends it (at once when
 * its end is known, player_render_length). player_render_seek_ms takes
 * milliseconds (rate / 1000 frames each). */
void player_render_seek_frames(PlayerRender* render, uint64_t frames);
void player_render_seek_ms(PlayerRender* render, uint32_t position_ms);

/* Counts, without rendering, the frames that `passes` plays of the song
 * (at least 1) take from where the render stands, each pass after the first
 * restarting at the restart position as a looping player does; the count
 * ends where the last pass ends, exactly to the frame. Stops early at
 * limit_frames (UINT64_MAX: no limit). Writes the count to *frames and
 * returns RENDER_SONG_ENDS, RENDER_SONG_REPEATS (a pass returns to a state
 * it has played, as player_render_length defines it), RENDER_SONG_OVER_LIMIT
 * or RENDER_SONG_TOO_LONG (the work budget of player_render_length ran out).
 * The render is not disturbed: it plays on from where it stands. */
int player_render_measure(PlayerRender* render, uint32_t passes, uint64_t limit_frames,
                          uint64_t* frames);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* XMPLAYER_RENDER_H */
