// Private heaps: each block is its own zero-filled allocation on a list that
// heap_destroy walks once.
#include "platform/services/heap.h"

#include <cstdlib>
#include <new>

namespace platform {

namespace {
// Keeps the payload after it aligned like malloc's result.
struct alignas(std::max_align_t) BlockHeader {
  BlockHeader* next;
};
}  // namespace

struct Heap {
  BlockHeader* blocks;
  size_t used_bytes;
  size_t limit_bytes;
};

Heap* heap_create(size_t limit_bytes) {
  Heap* heap = new (std::nothrow) Heap{nullptr, 0, limit_bytes};
  return heap;
}

void* heap_alloc(Heap* heap, size_t byte_count) {
  if (!heap) return nullptr;
  if (byte_count > heap->limit_bytes - heap->used_bytes) return nullptr;
  void* raw = std::calloc(1, sizeof(BlockHeader) + byte_count);
  if (!raw) return nullptr;
  auto* block = static_cast<BlockHeader*>(raw);
  block->next = heap->blocks;
  heap->blocks = block;
  heap->used_bytes += byte_count;
  return block + 1;
}

void heap_destroy(Heap* heap) {
  if (!heap) return;
  for (BlockHeader* b = heap->blocks; b;) {
    BlockHeader* next = b->next;
    std::free(b);
    b = next;
  }
  delete heap;
}

size_t heap_bytes_used(const Heap* heap) { return heap ? heap->used_bytes : 0; }

}  // namespace platform
