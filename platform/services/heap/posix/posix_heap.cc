// Private heaps. A song's blocks are fresh memory, and on a virtual machine
// the first touch of each fresh 4 KB page is costly (a fault, or a trap into
// the host even where the page was brought in ahead), which a load of a few
// megabytes of samples pays hundreds of times. On Linux a heap therefore cuts
// its blocks one after another from regions whose pages are brought in,
// zeroed, by one call at a time as they fill: first a region of 128 KB of
// small pages, enough for a small song, then regions of 2 MB aligned for
// transparent huge pages, which cost about as much as 30 small ones; a block
// of 1 MB or more gets such a mapping of its own. Where huge pages are off,
// the same calls bring in small pages. Elsewhere, and in address-checking
// builds (whose redzones guard malloc's blocks), each block is its own calloc.
#include "platform/services/heap/backend.h"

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
  bool huge;  // the next region is one of huge pages
  size_t limit_bytes;
};

namespace {

void remember(Heap& heap, BlockHeader* block) {
  block->next = heap.blocks;
  heap.blocks = block;
}

#if XMAS_HEAP_MAPPED
constexpr size_t HUGE_PAGE_BYTES = size_t{2} << 20;
constexpr size_t FIRST_REGION_BYTES = size_t{128} << 10;
constexpr size_t REGION_BYTES = HUGE_PAGE_BYTES;
constexpr size_t OWN_MAPPING_MIN_BYTES = REGION_BYTES / 2;
constexpr size_t POPULATE_STEP = 16384;  // what a region brings in at a time without huge pages

BlockHeader* map_small(size_t bytes) {
  void* raw = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return raw == MAP_FAILED ? nullptr : static_cast<BlockHeader*>(raw);
}

// `bytes` (a multiple of the huge page) at a huge page boundary, marked for
// huge pages; the system's alignment of a plain mapping is only the page's.
BlockHeader* map_huge(size_t bytes) {
  const size_t padded = bytes + HUGE_PAGE_BYTES;
  if (padded < bytes) return nullptr;
  void* raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto at = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (at + HUGE_PAGE_BYTES - 1) & ~uintptr_t{HUGE_PAGE_BYTES - 1};
  if (aligned != at) munmap(raw, aligned - at);
  if (const size_t tail = padded - (aligned - at) - bytes; tail != 0)
    munmap(reinterpret_cast<void*>(aligned + bytes), tail);
  auto* block = reinterpret_cast<void*>(aligned);
  madvise(block, bytes, MADV_HUGEPAGE);  // refused where the kernel has none: small pages then
  return static_cast<BlockHeader*>(block);
}

// Brings in the region's pages up to `end`, in whole steps (with huge pages
// the first step brings in the whole region); where the call is refused
// (kernels before 5.14) they simply come one fault at a time.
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
    if (rounded > FIRST_REGION_BYTES - sizeof(BlockHeader)) heap.huge = true;
    const size_t region_bytes = heap.huge ? REGION_BYTES : FIRST_REGION_BYTES;
    BlockHeader* region = heap.huge ? map_huge(region_bytes) : map_small(region_bytes);
    if (!region) return nullptr;
    heap.huge = true;
    heap.populated_end = reinterpret_cast<uint8_t*>(region);
    heap.region_end = heap.populated_end + region_bytes;
    populate_to(heap, heap.populated_end + sizeof(BlockHeader));
    region->mapped_bytes = region_bytes;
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
  if (total > SIZE_MAX - HUGE_PAGE_BYTES) return nullptr;
  const size_t mapped = (total + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
  BlockHeader* block = map_huge(mapped);
  if (!block) return nullptr;
  heap.huge = true;
  madvise(block, mapped, MADV_POPULATE_WRITE);
  block->mapped_bytes = mapped;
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

Heap* posix_heap_create(size_t limit_bytes) {
  return new (std::nothrow) Heap{nullptr, nullptr, nullptr, nullptr, 0, false, limit_bytes};
}

void* posix_heap_alloc(Heap* heap, size_t byte_count) {
  if (!heap) return nullptr;
  if (byte_count > heap->limit_bytes - heap->used_bytes) return nullptr;
  if (byte_count > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  void* block = system_block(*heap, byte_count);
  if (!block) return nullptr;
  heap->used_bytes += byte_count;
  return block;
}

void posix_heap_destroy(Heap* heap) {
  if (!heap) return;
  for (BlockHeader* b = heap->blocks; b;) {
    BlockHeader* next = b->next;
    free_block(b);
    b = next;
  }
  delete heap;
}

size_t posix_heap_bytes_used(const Heap* heap) { return heap ? heap->used_bytes : 0; }

constexpr HeapBackend POSIX_HEAP = {
    .name = "posix",
    .create = posix_heap_create,
    .alloc = posix_heap_alloc,
    .destroy = posix_heap_destroy,
    .bytes_used = posix_heap_bytes_used,
};

}  // namespace

const HeapBackend& posix_heap() { return POSIX_HEAP; }

}  // namespace platform
