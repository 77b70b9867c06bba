// Private heaps: each block is its own zero-filled allocation on a list that
// heap_destroy walks once.
#include "platform/services/heap.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace platform {

namespace {

// Keeps the payload after it aligned like malloc's result.
struct alignas(std::max_align_t) BlockHeader {
  BlockHeader* next;
  size_t mapped_bytes;  // a mapping of its own, or 0 from malloc
};

// A song's large blocks (its samples, its patterns) are fresh memory that
// would come one page fault per page; a mapping of their own comes filled
// with zeros and all its pages present in one call, which costs a fraction
// of that. Address checking builds keep malloc, whose blocks it guards.
constexpr size_t MAPPED_MIN_BYTES = 16384;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XMAS_HEAP_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define XMAS_HEAP_CHECKED 1
#endif

#if defined(__linux__) && defined(MAP_POPULATE) && !defined(XMAS_HEAP_CHECKED)
BlockHeader* map_block(size_t total) {
  if (total < MAPPED_MIN_BYTES) return nullptr;
  void* raw = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  auto* block = static_cast<BlockHeader*>(raw);
  block->mapped_bytes = total;
  return block;
}
#else
BlockHeader* map_block(size_t) { return nullptr; }
#endif

void free_block(BlockHeader* block) {
  if (block->mapped_bytes != 0) {
    munmap(block, block->mapped_bytes);
  } else {
    std::free(block);
  }
}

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
  if (byte_count > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  size_t total = sizeof(BlockHeader) + byte_count;
  BlockHeader* block = map_block(total);
  if (!block) block = static_cast<BlockHeader*>(std::calloc(1, total));
  if (!block) return nullptr;
  block->next = heap->blocks;
  heap->blocks = block;
  heap->used_bytes += byte_count;
  return block + 1;
}

void heap_destroy(Heap* heap) {
  if (!heap) return;
  for (BlockHeader* b = heap->blocks; b;) {
    BlockHeader* next = b->next;
    free_block(b);
    b = next;
  }
  delete heap;
}

size_t heap_bytes_used(const Heap* heap) { return heap ? heap->used_bytes : 0; }

}  // namespace platform
