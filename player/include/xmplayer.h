/* xmplayer.h - the XM and MOD module player's programming interface, for C and C++.
 *
 * Conventions
 *  - One song at a time. player_play builds everything a song needs (audio
 *    device, song memory, loaded module, the first 341 ms of audio, the
 *    streaming thread); player_stop takes it all down again.
 *  - Threads: player_play and player_stop (and player_last_error) belong to
 *    one controlling thread. Every other call may come from any thread at
 *    any time, also when no song plays. Never call player_stop from inside
 *    the player's own thread (there is no callback that could).
 *  - Failures show only in results: player_play returns NULL when anything
 *    fails, and player_last_error then says why. Nothing is logged.
 *  - Latency: about 320 ms of audio is always rendered ahead, so pause,
 *    resume, volume and jump are heard after at most that long, and the
 *    read-outs describe the audio being heard, not the newest rendered.
 *  - Output: XMPLAYER_OUTPUT_RATE (48,000) frames per second unless
 *    player_set_rate chose another, 16-bit stereo. A block is
 *    XMPLAYER_BLOCK_FRAMES (1,024) frames; levels are the mean absolute
 *    sample value of a block, 0..32767.
 *  - Text: the title holds at most 20 characters, each 32..127.
 *
 * Building and running against an installed copy
 *  - pkg-config: `cc prog.c $(pkg-config --cflags --libs xmplayer)` for the
 *    whole player (it needs SDL2 for the audio device), or
 *    `pkg-config ... xmplayer-render` for a program that only renders
 *    (xmplayer_render.h, player_version; no SDL2, no audio device). Add
 *    `--static` to link a static library. CMake: find_package(xmplayer) and
 *    the targets xmplayer::xmplayer, xmplayer::xmplayer_static,
 *    xmplayer::xmplayer_render or xmplayer::xmplayer_render_static.
 *  - With the library installed in a prefix outside the system's library
 *    path (say $HOME/opt), tell the program where to find it at run time:
 *    link with `-Wl,-rpath,$HOME/opt/lib`, or run it with
 *    `LD_LIBRARY_PATH=$HOME/opt/lib`; and set
 *    PKG_CONFIG_PATH=$HOME/opt/lib/pkgconfig (or CMAKE_PREFIX_PATH=$HOME/opt)
 *    when building.
 */
#ifndef XMPLAYER_H
#define XMPLAYER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface; player_version gives that of the library
 * actually loaded, as "MAJOR.MINOR.PATCH". */
#define XMPLAYER_VERSION_MAJOR 1
#define XMPLAYER_VERSION_MINOR 3
#define XMPLAYER_VERSION_PATCH 0
const char* player_version(void);

/* The output format: frames per second, and the frames of one block, the
 * unit in which the player renders and measures its levels. */
enum {
  XMPLAYER_OUTPUT_RATE = 48000,
  XMPLAYER_BLOCK_FRAMES = 1024
};

/* The output rates player_set_rate and player_render_set_rate accept. */
enum {
  XMPLAYER_MIN_RATE = 8000,
  XMPLAYER_MAX_RATE = 192000
};

/* The master volume's top step (player_set_volume): unity gain. */
enum { XMPLAYER_UNITY_VOLUME = 25 };

/* The third argument of player_play: one source kind, plus options. */
enum {
  SRC_RESOURCE = 0,      /* neither source bit: a resource of the executable */
  SRC_MEMORY = 1,        /* a block of memory; tested first, so 3 means memory */
  SRC_FILE = 2,          /* a file, by path */
  FLAG_NO_LOOP = 8,      /* stop at the end of the song instead of looping */
  FLAG_START_PAUSED = 16 /* start in the paused state */
};

/* Stops whatever plays, then loads and starts a song: an XM module, or a
 * MOD module (4 to 32 channels, or the old 15-sample kind), told apart by
 * their content whatever the file is called.
 *   SRC_MEMORY:   source = address of the module's bytes, size = their count
 *   SRC_FILE:     source = path (a zero-terminated string), size unused
 *   SRC_RESOURCE: source = resource name or integer identifier,
 *                 size = module handle holding it (0 = this executable).
 *                 On Windows an RCDATA resource of that module. On other
 *                 systems there are no executable resources: only modules
 *                 that programs built with this project register in the
 *                 player's own table (the demo's music) are found, and any
 *                 other name fails with "no resource ..."; use SRC_FILE or
 *                 SRC_MEMORY there.
 * Returns a non-NULL address (of the player's device handle) on success,
 * NULL on failure. A NULL source only stops the current song and returns
 * NULL. A song without FLAG_NO_LOOP loops for ever; with it, the song plays
 * to the end of its order list, is heard out, and the player then stops by
 * itself. A song that jumps back to an earlier order never reaches that end,
 * so it plays for ever also with FLAG_NO_LOOP (xmplayer_render.h can tell
 * the length of one pass). A module cut short after its patterns plays,
 * with what is missing silent (player_last_warning). */
void* player_play(const void* source, uint32_t size, uint32_t flags);

/* The output rate, frames per second (XMPLAYER_MIN_RATE..XMPLAYER_MAX_RATE),
 * at which the next player_play opens the audio device and plays its song;
 * kept from song to song, 48,000 until set. The song is played at that rate,
 * not resampled (see player_render_set_rate). A device that cannot play at
 * the rate makes player_play fail. Returns 1 when taken, 0 for a rate out of
 * range (the rate stays as it was). May be called from any thread; a song
 * already playing keeps its rate. */
int player_set_rate(uint32_t frames_per_second);

/* Stops the song and releases everything it held; the read-outs return 0
 * and the title is empty afterwards. Harmless when nothing plays. */
void player_stop(void);

/* Output turns silent and the song stands still; the read-outs keep the
 * moment of the pause. */
void player_pause(void);
void player_resume(void);

/* Master volume in 26 steps of 2 dB: 25 (or any larger value) is unity, 0
 * is silence. Kept from song to song. */
void player_set_volume(uint32_t step);

/* Channel mute: bit k of channel_mask silences channel k + 1 (channels
 * count from 1, as trackers show them; bits beyond the song's channels are
 * kept but do nothing). A muted channel plays on in silence: its notes,
 * effects and the song's tempo, global volume and jumps all go on, only its
 * sound is gone, faded out (and back in on unmuting) over 128 frames. Solo
 * is the mask of all other channels. Kept from song to song, 0 until set;
 * heard after the ~320 ms rendered ahead. */
void player_set_muted_channels(uint64_t channel_mask);
uint64_t player_muted_channels(void);

/* Continues at row 0 of order position `position` (its low 16 bits) once
 * the current row has played; a position beyond the song goes to order 0. */
void player_jump_to_order(uint32_t position);

/* Continues at `position_ms` milliseconds from the song's start (1 ms per
 * rate / 1000 frames, 48 at 48 kHz), exactly as if the song had played
 * there from its start: the song restarts and runs unheard to that point on
 * the player's own thread,
 * moving its voices on without mixing them (10 hours of a plain song take
 * well under a second), and once it is seen to come back to a state it has
 * played, skipping whole repeats of the song at once (as far as the call
 * reaches, in a few passes of the song). The ~320 ms rendered ahead plays out, then silence
 * until the position is reached, then the song from there. A newer seek
 * replaces one still running. Elapsed time then counts from the song's
 * start. A position past the end of a song that does not loop ends it; once
 * such a song has ended, seeking does nothing. Order jumps pending at the
 * time are kept. */
void player_seek_ms(uint32_t position_ms);

/* As player_play, and the song ends where its position (player_position)
 * reaches end_frame: the device plays the song exactly to that frame, then
 * silence, and the player stops by itself once it has been heard out. A seek
 * or jump moves the position and so brings the end nearer or further.
 * UINT64_MAX: no such end, as player_play. Together with the lengths of
 * xmplayer_render.h this plays one pass (or N) of a song that jumps back,
 * frame for frame as a render of it. */
void* player_play_to(const void* source, uint32_t size, uint32_t flags, uint64_t end_frame);

/* As player_play_to, and the song starts at row 0 of order position
 * `start_order` (its low 16 bits; a position beyond the song: order 0), as
 * if player_jump_to_order had been taken before its first row: the device's
 * first frame is that order's, with nothing of order 0 or silence before it,
 * and the position starts where the song's first pass starts that order.
 * With FLAG_START_PAUSED the song stands at that order until resumed.
 * start_order 0 is player_play_to. */
void* player_play_from_order(const void* source, uint32_t size, uint32_t flags, uint32_t start_order,
                             uint64_t end_frame);

/* Where a song stands, exact to the frame. */
typedef struct PlayerPosition {
  /* Frames from the song's start, as the song plays from its start: a seek
   * to T puts it at T; a jump to an order position (also the first one of a
   * song started there) puts it where the song's first pass starts that
   * order at row 0, or leaves it counting on if that pass never does; loops
   * count on, as the frames of a looping render do. */
  uint64_t frames;
  uint64_t ms;     /* frames in milliseconds (rate / 1000 frames each), rounded down */
  uint32_t order;  /* the order position and row there */
  uint32_t row;
  uint32_t playing; /* 1 while a song is loaded and not yet heard to its end
                       (also while paused); 0 otherwise, with every field 0 */
} PlayerPosition;

/* The position of what is heard now: that of the start of the block the
 * device plays (within 1,024 frames, 21.3 ms, of the exact one), with the
 * order and row reached at that block's end, as player_row_order. While a
 * seek runs, the position sought. A NULL position is harmless. */
void player_position(PlayerPosition* position);

/* Left level in the high 16 bits, right level in the low 16 bits. */
uint32_t player_levels(void);
/* Row in the low 16 bits, order position in the high 16 bits. */
uint32_t player_row_order(void);
/* Milliseconds of song rendered (1 ms per rate / 1000 frames, counted per
 * tick run).
 * The count drops the fraction of a millisecond of every run between two
 * ticks or block ends, so it runs slow (331 for 341.3 ms of song at 125 BPM,
 * and more at a higher BPM); it also counts the ~320 ms rendered ahead. For
 * the exact position of what is heard use player_position. */
uint32_t player_elapsed_ms(void);

/* Copies the title, zero-terminated, into buffer (at least 24 bytes) and
 * returns buffer; a NULL buffer is harmless and returns NULL. */
char* player_title(char* buffer);
/* The title as 16-bit characters, zero-terminated (buffer of at least 21);
 * a NULL buffer is harmless and returns NULL. */
uint16_t* player_title_wide(uint16_t* buffer);

/* Why the last player_play failed, as one short line; "" after a success,
 * before any play and after a play with a NULL source. The text stays valid
 * until the next player_play. */
const char* player_last_error(void);

/* Why a load failed, as a number to branch on; the text beside it
 * (player_last_error, or the error of player_render_open) names the detail.
 * New kinds may be added; treat an unknown one as PLAYER_ERROR_DAMAGED. */
enum {
  PLAYER_OK = 0,                 /* no failure */
  PLAYER_ERROR_ARGUMENT = 1,     /* the call itself: unknown flag bits, a NULL module address */
  PLAYER_ERROR_CANNOT_READ = 2,  /* the file cannot be opened or seeked, or there is no such resource */
  PLAYER_ERROR_NOT_A_MODULE = 3, /* the data are no module at all (empty, text, ...) */
  PLAYER_ERROR_OTHER_FORMAT = 4, /* a module of a format this player does not play (S3M, IT) */
  PLAYER_ERROR_CUT_SHORT = 5,    /* a module that ends inside its header */
  PLAYER_ERROR_DAMAGED = 6,      /* a module with a value no module can have (channel count 0, ...) */
  PLAYER_ERROR_OUT_OF_MEMORY = 7,  /* not enough memory for the song */
  PLAYER_ERROR_AUDIO = 8         /* player_play only: the audio device or the player's thread cannot start */
};

/* The kind of the last player_play's failure: PLAYER_OK exactly when
 * player_last_error is "". Flag bits other than those above (SRC_MEMORY,
 * SRC_FILE, FLAG_NO_LOOP, FLAG_START_PAUSED) fail as PLAYER_ERROR_ARGUMENT
 * after the current song has stopped. */
int player_last_error_kind(void);

/* What the last successful player_play had to make up while loading, as one
 * line, e.g. "cut short inside instrument 2; the rest is silent"; "" when
 * the module loaded whole, before any play and after a failed one. Valid
 * until the next player_play. */
const char* player_last_warning(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* XMPLAYER_H */
