// The contracts of the system's own services, one table each: heap, file and thread (sleeping
// included). The back ends live in posix/, win32/ and web/; platform/backends.cmake chooses them.
// Callers use the calls of heap.h, file.h, thread.h and clock.h, which go through these tables.
#pragma once

#include "platform/services/file.h"
#include "platform/services/heap.h"
#include "platform/services/thread.h"

namespace platform {

struct HeapBackend {
  const char* name;
  Heap* (*create)(size_t limit_bytes);
  void* (*alloc)(Heap* heap, size_t byte_count);
  void (*destroy)(Heap* heap);
  size_t (*bytes_used)(const Heap* heap);
};

struct FileBackend {
  const char* name;
  FileHandle (*open_read)(const char* path);
  bool (*set_pointer)(FileHandle file, uint32_t offset);
  uint32_t (*read)(FileHandle file, void* dest, uint32_t byte_count);
  uint32_t (*size)(FileHandle file);
  void (*close)(FileHandle file);
};

struct ThreadBackend {
  const char* name;
  bool (*create)(Thread& thread, ThreadRoutine routine, void* argument);
  bool (*raise_own_priority)();
  void (*join)(Thread& thread);
  void (*sleep_ms)(uint32_t milliseconds);
  void (*sleep_until_ns)(uint64_t deadline_ns);
};

const HeapBackend& posix_heap();
const HeapBackend& win32_heap();
const FileBackend& posix_file();
const FileBackend& win32_file();
const ThreadBackend& posix_thread();
const ThreadBackend& win32_thread();
const ThreadBackend& web_thread();

// This build's (platform/backends.cmake).
const HeapBackend& default_heap_backend();
const FileBackend& default_file_backend();
const ThreadBackend& default_thread_backend();

}  // namespace platform
