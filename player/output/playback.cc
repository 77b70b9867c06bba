// Pre-render, refill, release and the title read-out of a playing song.
#include "player/output/playback.h"

#include <cstring>

#include "player/output/render.h"

namespace xm {

namespace {

// A silent block; its levels read 0, its position keeps the last one.
void write_silent_block(Playback& pb) {
  Player& p = pb.player;
  std::memset(pb.device_buffer[p.next_block], 0, sizeof pb.device_buffer[p.next_block]);
  p.readout_ring[p.next_block].levels.store(0, std::memory_order_relaxed);
  p.next_block = (p.next_block + 1) % BLOCK_COUNT;
}

}  // namespace

bool playback_seek_step(Playback& pb) {
  Player& p = pb.player;
  uint32_t seek = p.seek_request.exchange(NO_SEEK_REQUEST, std::memory_order_acquire);
  // A song that has ended is being heard out; a seek no longer brings it back.
  if (seek != NO_SEEK_REQUEST && !pb.song_over) seek_begin(p, uint64_t{seek} * p.module.output_rate / 1000);
  if (!p.seeking) return false;
  return !seek_continue(p, SEEK_SLICE_FRAMES);
}

void playback_refill(Playback& pb) {
  Player& p = pb.player;
  playback_seek_step(pb);
  platform::wave_out_begin_write(pb.device, p.next_block * BLOCK_BYTES, BLOCK_BYTES);
  if (p.seeking) {
    // Silence until the new position is reached, showing where it will be.
    p.readout_ring[p.next_block].frame.store(p.seek_target, std::memory_order_relaxed);
    write_silent_block(pb);
    ++pb.blocks_rendered;
  } else if (!pb.song_over) {
    switch (render_block(p, pb.device_buffer[p.next_block])) {
      case BlockResult::RENDERED:
        ++pb.blocks_rendered;
        break;
      case BlockResult::SONG_ENDED_AFTER_THIS:
        ++pb.blocks_rendered;
        pb.song_over = true;
        pb.song_end_bytes = pb.blocks_rendered * BLOCK_BYTES;
        break;
      case BlockResult::SONG_ENDED_NOTHING:
        pb.song_over = true;
        pb.song_end_bytes = pb.blocks_rendered * BLOCK_BYTES;
        write_silent_block(pb);
        ++pb.blocks_rendered;
        break;
    }
  } else {
    // The blocks after the end are silence, so whatever the device plays
    // before the stop is silent.
    write_silent_block(pb);
    ++pb.blocks_rendered;
  }
  platform::wave_out_commit(pb.device);
}

void playback_prerender(Playback& pb) {
  pb.blocks_rendered = 0;
  pb.song_over = false;
  pb.song_end_bytes = 0;
  do {
    playback_refill(pb);
  } while (pb.player.next_block != 0);
}

void playback_release(Playback& pb) {
  Player& p = pb.player;
  pb.active.store(false, std::memory_order_release);
  p.next_block = 0;
  platform::wave_out_close(pb.device);
  if (p.song_heap != nullptr) {
    platform::Heap* heap = p.song_heap;
    p.song_heap = nullptr;
    platform::heap_destroy(heap);
    reset_output(p);
    std::memset(p.song_title, 0, 4);
    for (auto& word : pb.title_words) word.store(0, std::memory_order_relaxed);
  }
}

void playback_publish_title(Playback& pb) {
  for (size_t i = 0; i < TITLE_WORDS; ++i) {
    uint32_t word;
    std::memcpy(&word, pb.player.song_title + 4 * i, 4);
    pb.title_words[i].store(word, std::memory_order_relaxed);
  }
}

}  // namespace xm
