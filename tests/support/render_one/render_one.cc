// Load and offline render of one untrusted module.
#include "tests/support/render_one/render_one.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/services/heap.h"
#include "player/output/offline_render.h"
#include "player/source/source.h"

namespace render_one {

namespace {
// What the choice bytes hold in a module's ID text.
constexpr uint8_t CHOICE_BYTES[] = {'E', 'x', 't'};
}  // namespace

PlayChoice play_choice(const uint8_t* bytes, size_t byte_count) {
  PlayChoice how{};
  how.loop = byte_count > 0 && (bytes[0] & 2);
  how.jump = byte_count > 2 && (bytes[1] & 1);
  how.jump_order = how.jump ? bytes[2] : 0;
  return how;
}

RunReport load_only(xm::Player& p, const uint8_t* bytes, size_t byte_count, PlayChoice how) {
  RunReport r{};
  xm::offline_close(p);
  // Loaded by hand rather than by offline_open, so that the heap of a failed
  // load can still be measured.
  p.song_heap = platform::heap_create();
  if (!p.song_heap) {
    r.why = xm::LoadError{xm::LOAD_OUT_OF_MEMORY, "the song heap cannot be created", ""};
    return r;
  }
  // A copy of exactly the input's size (reads past its end still show under
  // AddressSanitizer) with the bytes that chose how to play put back.
  std::unique_ptr<uint8_t[]> module(new uint8_t[byte_count > 0 ? byte_count : 1]);
  if (byte_count > 0) std::memcpy(module.get(), bytes, byte_count);
  std::memcpy(module.get(), CHOICE_BYTES, std::min(byte_count, sizeof CHOICE_BYTES));
  xm::SongSource src;
  uint32_t size = byte_count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(byte_count);
  xm::source_prepare(src, module.get(), size, xm::SRC_MEMORY);
  r.loaded = xm::song_load(p.module, p.song_title, src, p.song_heap, &r.why) != 0;
  xm::source_close(src);
  r.heap_bytes = platform::heap_bytes_used(p.song_heap);
  if (r.loaded) {
    xm::offline_start(p, xm::SRC_MEMORY | (how.loop ? 0 : xm::FLAG_NO_LOOP));
  } else {
    xm::offline_close(p);
  }
  return r;
}

uint32_t render_loaded(xm::Player& p, uint32_t blocks_max, PlayChoice how) {
  uint32_t blocks = 0;
  int16_t frames[xm::BLOCK_FRAMES][2];  // the render itself is what counts here
  while (blocks < blocks_max) {
    xm::BlockResult result = xm::offline_render(p, frames);
    if (result == xm::BlockResult::SONG_ENDED_NOTHING) break;
    ++blocks;
    if (result == xm::BlockResult::SONG_ENDED_AFTER_THIS) break;
    if (blocks == 1 && how.jump) p.module.jump_request.store(how.jump_order, std::memory_order_relaxed);
  }
  return blocks;
}

RunReport load_and_render(xm::Player& p, const uint8_t* bytes, size_t byte_count, uint32_t blocks_max) {
  PlayChoice how = play_choice(bytes, byte_count);
  RunReport r = load_only(p, bytes, byte_count, how);
  if (r.loaded) {
    r.song_length = p.module.song_length;
    r.pass = xm::measure_pass(p.module);
    r.blocks_rendered = render_loaded(p, blocks_max, how);
  }
  xm::offline_close(p);
  return r;
}

}  // namespace render_one
