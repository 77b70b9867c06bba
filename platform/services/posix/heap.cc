// Private heaps. A song's blocks are fresh memory, which would come one page
// fault per page as it is zero-filled; on Linux a heap therefore takes its
// memory from the system in stretches whose pages are brought in, zeroed, by
// one call each: blocks of 16 KB and more get a mapping of their own, smaller
// ones are cut one after another from 1 MB regions. Elsewhere, and in
// address-checking builds (whose redzones guard malloc's blocks), each block
// is its own calloc.
#include "platform/services/heap.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XMAS_HEAP_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define XMAS_HEAP_CHECKED 1
#endif
#if defined(__linux__) && defined(MAP_POPULATE) && defined(MADV_POPULATE_WRITE) && !defined(XMAS_HEAP_CHECKED)
#define XMAS_HEAP_MAPPED 1
#endif

namespace platform {

namespace {

// Heads every calloc'd block, mapping and region, so that heap_destroy
// finds them all; keeps what follows aligned like malloc's result.
struct alignas(std::max_align_t) BlockHeader {
  BlockHeader* next;
  size_t mapped_bytes;  // length of the mapping it heads, or 0 from calloc
};

}  // namespace

struct Heap {
  BlockHeader* blocks;
  // The region small blocks are cut from: its next free byte, the end of
  // its pages brought in so far, and its end (all null before the first).
  uint8_t* next_free;
  uint8_t* populated_end;
  uint8_t* region_end;
  size_t used_bytes;
  size_t limit_bytes;
};

namespace {

void remember(Heap& heap, BlockHeader* block) {
  block->next = heap.blocks;
  heap.blocks = block;
}

#if XMAS_HEAP_MAPPED
constexpr size_t OWN_MAPPING_MIN_BYTES = 16384;
constexpr size_t REGION_BYTES = size_t{1} << 20;
constexpr size_t POPULATE_STEP = 16384;  // pages a region brings in at a time

BlockHeader* map(size_t bytes, int extra_flags) {
  void* raw = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | extra_flags, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  return static_cast<BlockHeader*>(raw);
}

// Brings in the region's pages up to `end`, in whole steps; where the call
// is refused (kernels before 5.14) they simply come one fault at a time.
void populate_to(Heap& heap, uint8_t* end) {
  if (end <= heap.populated_end) return;
  size_t past = static_cast<size_t>(end - heap.populated_end);
  size_t step = (past + POPULATE_STEP - 1) / POPULATE_STEP * POPULATE_STEP;
  size_t left = static_cast<size_t>(heap.region_end - heap.populated_end);
  if (step > left) step = left;
  madvise(heap.populated_end, step, MADV_POPULATE_WRITE);
  heap.populated_end += step;
}

void* cut_small(Heap& heap, size_t byte_count) {
  constexpr size_t ALIGN = alignof(std::max_align_t);
  size_t rounded = byte_count == 0 ? ALIGN : (byte_count + ALIGN - 1) / ALIGN * ALIGN;
  if (!heap.next_free || static_cast<size_t>(heap.region_end - heap.next_free) < rounded) {
    BlockHeader* region = map(REGION_BYTES, 0);
    if (!region) return nullptr;
    heap.populated_end = reinterpret_cast<uint8_t*>(region);
    heap.region_end = heap.populated_end + REGION_BYTES;
    populate_to(heap, heap.populated_end + sizeof(BlockHeader));
    region->mapped_bytes = REGION_BYTES;
    remember(heap, region);
    heap.next_free = reinterpret_cast<uint8_t*>(region + 1);
  }
  uint8_t* block = heap.next_free;
  heap.next_free += rounded;
  populate_to(heap, heap.next_free);
  return block;
}

void* system_block(Heap& heap, size_t byte_count) {
  size_t total = sizeof(BlockHeader) + byte_count;
  if (total < OWN_MAPPING_MIN_BYTES) return cut_small(heap, byte_count);
  BlockHeader* block = map(total, MAP_POPULATE);
  if (!block) return nullptr;
  block->mapped_bytes = total;
  remember(heap, block);
  return block + 1;
}
#else
void* system_block(Heap& heap, size_t byte_count) {
  auto* block = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + byte_count));
  if (!block) return nullptr;
  remember(heap, block);
  return block + 1;
}
#endif

void free_block(BlockHeader* block) {
  if (block->mapped_bytes != 0) {
    munmap(block, block->mapped_bytes);
  } else {
    std::free(block);
  }
}

}  // namespace

Heap* heap_create(size_t limit_bytes) {
  return new (std::nothrow) Heap{nullptr, nullptr, nullptr, nullptr, 0, limit_bytes};
}

void* heap_alloc(Heap* heap, size_t byte_count) {
  if (!heap) return nullptr;
  if (byte_count > heap->limit_bytes - heap->used_bytes) return nullptr;
  if (byte_count > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  void* block = system_block(*heap, byte_count);
  if (!block) return nullptr;
  heap->used_bytes += byte_count;
  return block;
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
