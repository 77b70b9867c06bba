// Private heaps (stand-in for HeapCreate, HeapAlloc, HeapDestroy): zero-filled
// blocks that are never freed one by one, only all together with their heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct Heap;

// A heap never hands out more than this in total, so that a runaway request
// fails instead of exhausting the machine.
constexpr size_t HEAP_DEFAULT_LIMIT = size_t{1} << 30;  // 1 GiB

// Null when the heap cannot be created.
Heap* heap_create(size_t limit_bytes = HEAP_DEFAULT_LIMIT);
// A zero-filled block aligned for any type, or null when the heap's limit
// would be passed or memory is exhausted. A heap of null yields null.
void* heap_alloc(Heap* heap, size_t byte_count);
// Frees every block of the heap and the heap itself; null is ignored.
void heap_destroy(Heap* heap);
// Bytes handed out so far (requested sizes, overhead not counted).
size_t heap_bytes_used(const Heap* heap);

}  // namespace platform
