// Test helper: loads module bytes through a source into a song of its own,
// with its own heap, title and error.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/services/heap.h"
#include "player/loader/loader.h"

struct LoadedSong {
  explicit LoadedSong(size_t heap_limit = platform::HEAP_DEFAULT_LIMIT) : heap_limit(heap_limit) {}
  ~LoadedSong() { platform::heap_destroy(heap); }
  LoadedSong(const LoadedSong&) = delete;
  LoadedSong& operator=(const LoadedSong&) = delete;

  // From a copy of the bytes in a block of exactly their size, so that a read
  // past the end shows under AddressSanitizer.
  uint32_t load(const std::vector<uint8_t>& file, size_t byte_count = SIZE_MAX) {
    byte_count = byte_count < file.size() ? byte_count : file.size();
    bytes.reset(new uint8_t[byte_count]);
    if (byte_count > 0) std::memcpy(bytes.get(), file.data(), byte_count);  // an empty vector may have no data
    return load_from(bytes.get(), static_cast<uint32_t>(byte_count), xm::SRC_MEMORY);
  }

  // Any kind: see source_prepare for what source and size mean.
  uint32_t load_from(const void* source, uint32_t size, uint32_t flags) {
    platform::heap_destroy(heap);
    heap = platform::heap_create(heap_limit);
    xm::source_prepare(src, source, size, flags);
    result = xm::song_load(m, title, src, heap, &error);
    xm::source_close(src);
    return result;
  }

  size_t heap_used() const { return platform::heap_bytes_used(heap); }

  size_t heap_limit;
  platform::Heap* heap = nullptr;
  std::unique_ptr<uint8_t[]> bytes;
  xm::Module m;
  char title[xm::SONG_TITLE_BYTES] = {};
  xm::LoadError error{};
  uint32_t result = 0;
  xm::SongSource src{};
};
