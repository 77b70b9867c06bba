// Wave output: one caller-owned buffer played by the sound device in an endless loop.
//
// The device plays the buffer from its first byte to its last and starts over,
// until reset. wave_out_position counts the bytes handed to the device since
// the loop started; it grows without bound and wraps at 2^32, so any bit field
// below bit 32 that addresses the buffer (whose size divides 2^32) stays right
// across the wrap.
//
// Threads: open, start, reset and close belong to one thread at a time (the
// owner). wave_out_position and wave_out_commit may be called from one other
// thread while the loop plays.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// PCM format record, fields as a WAVEFORMATEX holds them.
struct WaveFormat {
  uint16_t format_tag;  // 1: PCM
  uint16_t channel_count;
  uint32_t frames_per_second;
  uint32_t bytes_per_second;
  uint16_t block_align;  // bytes per frame
  uint16_t bits_per_sample;
  uint16_t extra_size;
};

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct WaveOutBackend;

struct WaveOut {
  const WaveOutBackend* backend;  // the one it was opened with
  uintptr_t backend_device;  // the back end's handle; 0 = none
  const uint8_t* loop_buffer;
  uint32_t loop_byte_count;
  uint32_t read_offset;  // pulling back ends, device side only: next byte of loop_buffer to hand out
  bool playing;          // changed by start and reset (under a pulling back end's lock)
  std::atomic<uint32_t> position_bytes;  // pulling back ends: bytes handed out so far
  // Bumped by wave_out_commit; the device reads it before each copy so that
  // whatever the writer stored before committing is visible to it.
  std::atomic<uint32_t> commit_count;
  // The loop bytes the writer is storing into and the ones a pulling device is
  // copying out, each as first << 32 | end (0: none). A device that has come
  // round to bytes being rewritten plays silence there instead of reading them,
  // and the writer waits for a copy of bytes it is about to rewrite to finish.
  std::atomic<uint64_t> writing_span;
  std::atomic<uint64_t> reading_span;
  // Whatever else a back end keeps per device (the system's buffer header, say).
  alignas(16) unsigned char backend_state[64];
  // Where the platform runs no threads (the web): called by the device on the
  // owner's thread each time it has taken more of the loop. Null elsewhere.
  void (*listener)(void* argument);
  void* listener_argument;
};

// Opens the default device for exactly this format. False when there is no
// device or the format is not 16-bit PCM; the record is then closed.
bool wave_out_open(WaveOut& out, const WaveFormat& format);

// Starts playing buffer[0 .. byte_count) in a loop from its first byte, the
// position counting from 0. byte_count must be a non-zero multiple of the
// frame size. False when the device is not open or already plays.
bool wave_out_start_loop(WaveOut& out, const uint8_t* buffer, uint32_t byte_count);

// Bytes handed to the device since the loop started; 0 when not playing.
uint32_t wave_out_position(const WaveOut& out);

// Announces a write into the looping buffer's bytes [offset, offset + byte_count)
// and waits while a device copy of any of them is under way. wave_out_commit
// ends it.
void wave_out_begin_write(WaveOut& out, uint32_t offset, uint32_t byte_count);
// Makes what the caller wrote into the looping buffer so far visible to the
// device. Call after each write, before the device comes round to it.
void wave_out_commit(WaveOut& out);

// Stops playback at once (queued audio is dropped) and sets the position to 0.
// Harmless when not playing.
void wave_out_reset(WaveOut& out);

// Where threads are not available (see threads_available), the device itself
// calls listener(argument) after each wave_out_fill, on the owner's thread,
// so that the caller can refill what was played. Back ends with an audio
// thread of their own never call it. The record forgets it on close.
void wave_out_set_listener(WaveOut& out, void (*listener)(void* argument), void* argument);

// Resets and releases the device. Harmless on a closed record.
void wave_out_close(WaveOut& out);

// The device side's copy for back ends that pull audio from a callback: fills
// dest with the next byte_count bytes of the loop (silence when not playing,
// and where the writer is rewriting them: the device has overtaken it) and
// advances the position. Called under the back end's lock.
void wave_out_fill(WaveOut& out, uint8_t* dest, uint32_t byte_count);

}  // namespace platform
