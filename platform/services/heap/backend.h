// The contract between the heap calls (heap.h) and a heap back end. The back ends live in posix/ and
// win32/; platform/backends.cmake chooses one per build.
#pragma once

#include "platform/services/heap.h"

namespace platform {

struct HeapBackend {
  const char* name;
  Heap* (*create)(size_t limit_bytes);
  void* (*alloc)(Heap* heap, size_t byte_count);
  void (*destroy)(Heap* heap);
  size_t (*bytes_used)(const Heap* heap);
};

const HeapBackend& posix_heap();
const HeapBackend& win32_heap();

// This build's (platform/backends.cmake).
const HeapBackend& default_heap_backend();

}  // namespace platform
