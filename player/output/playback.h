// The device half of a playing song: player record, wave device, streaming thread.
//
// The wave device loops the playback's device_buffer; the lifecycle steps below
// fill it, and release the song for a stop or at the end of a song.
//
// Block numbers: the device plays device_buffer from byte 0 in an endless
// loop, so the n-th block ever rendered (pre-render included, counting from
// 0) is heard while the device position runs through [n * 4096, (n + 1) * 4096),
// as long as the streaming thread keeps up. That lets the end of a song that
// does not loop be located in device bytes and played out before the stop.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/services/thread.h"
#include "platform/services/wave_out.h"
#include "player/output/player_state.h"

namespace xm {

constexpr uint32_t FRAME_BYTES = sizeof(OutputBlock) / BLOCK_FRAMES;  // 16-bit stereo: 4
constexpr uint32_t BLOCK_BYTES = BLOCK_FRAMES * FRAME_BYTES;
constexpr uint32_t DEVICE_BUFFER_BYTES = BLOCK_COUNT * BLOCK_BYTES;

// The device format: 16-bit stereo PCM at the song's rate (48 kHz unless the caller chose another).
constexpr platform::WaveFormat output_format(uint32_t frames_per_second) {
  return {platform::WAVE_FORMAT_PCM, 2, frames_per_second, frames_per_second * FRAME_BYTES, FRAME_BYTES, 16, 0};
}

constexpr size_t TITLE_WORDS = SONG_TITLE_BYTES / 4;

struct Playback {
  Player player;
  platform::WaveOut device;
  platform::Thread stream;
  OutputBlock device_buffer[BLOCK_COUNT];  // block k is rendered with read-outs k

  // Written by the thread that renders (the caller of the pre-render, then
  // the streaming thread).
  uint32_t blocks_rendered;  // since the loop started
  bool song_over;            // the end of a song that does not loop was met
  uint32_t song_end_bytes;   // device position where the song's last block ends

  // Set while a song is loaded and not yet heard to its end; readable from any thread.
  std::atomic<bool> active;
  // The title as the read-outs show it; readable from any thread.
  std::atomic<uint32_t> title_words[TITLE_WORDS];
};

// Fills the whole device buffer (blocks 0 to 15) on the calling thread.
// Blocks after the end of a song that does not loop are silent.
void playback_prerender(Playback& pb);

// Song frames a seek runs through between two looks at the device: a few
// milliseconds of work for a plain song, well under the 320 ms rendered ahead
// even for the busiest.
constexpr uint64_t SEEK_SLICE_FRAMES = uint64_t{1} << 18;

// Takes a seek asked for (it replaces one under way) and runs the seek under
// way on by a slice. True while a seek is still under way.
bool playback_seek_step(Playback& pb);

// Fills the block the device has just left: the song's next block; silence
// while a seek is under way (after a slice of it) and once the song is over.
// Then makes the block visible to the device.
void playback_refill(Playback& pb);

// Steps shared by a stop and the end of a song: next block 0; the device
// reset and closed if open; the song heap destroyed and the read-outs and
// title cleared if a song was loaded. Releases only what exists.
void playback_release(Playback& pb);

// Copies song_title into the title read-out.
void playback_publish_title(Playback& pb);

}  // namespace xm
