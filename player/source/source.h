// Song sources: the byte stream a module is loaded from - a block of memory,
// a resource linked into the executable, or a file read through an 8 KB
// cache - with one seek shared by every kind.
//
// Reads report the bytes they delivered; the position still moves by the
// whole count, so a read past the end leaves the position beyond the end.
// Bytes not delivered are left as the destination held them.
#pragma once

#include <cstdint>

#include "platform/services/file.h"
#include "xmplayer.h"

namespace xm {

// Play flags that choose the kind; memory is tested first, so 3 means memory.
constexpr uint32_t SRC_RESOURCE = ::SRC_RESOURCE;
constexpr uint32_t SRC_MEMORY = ::SRC_MEMORY;
constexpr uint32_t SRC_FILE = ::SRC_FILE;

constexpr uint32_t FILE_CACHE_BYTES = 8192;
constexpr uintptr_t FILE_CACHE_EMPTY = 1;  // a block start never is 1; position 0 lies before it
constexpr uint64_t FILE_POINTER_UNKNOWN = UINT64_MAX;

struct SongSource;

struct SourceOps {
  bool (*open)(SongSource& src);
  uint32_t (*read)(SongSource& src, void* dest, uint32_t byte_count);
  void (*close)(SongSource& src);
};

struct SongSource {
  // Bytes available to seeks: the module's length (for a file, the file's).
  // Resource kind, before open: the handle of the module holding the resource
  // (0 = this executable).
  uint32_t source_size;
  uint32_t read_position;  // offset of the next read from the module's start
  // Memory and resource kinds: address of the module's first byte. File kind:
  // before open the path; after it the file offset of the block in file_cache,
  // or FILE_CACHE_EMPTY. Resource kind, before open: name or int_resource id.
  uintptr_t source_base;
  // Bytes the source really holds, so that declared sizes can be checked
  // against what is left.
  uint32_t data_size;
  const char* open_failure;  // why source_open failed, when a kind can say more than that it did
  uint32_t cache_bytes;  // file bytes held in file_cache; fewer at the file's end
  platform::FileHandle file;
  // File kind: where the file's own pointer stands, so that reads in order
  // need no seek; FILE_POINTER_UNKNOWN when it is not known.
  uint64_t file_pointer;
  int open_error;  // file kind: the system's error number when the open failed, else 0
  const SourceOps* ops;
  alignas(64) uint8_t file_cache[FILE_CACHE_BYTES];
};

// Prepares a load: size and base from the play arguments, position 0 and the
// operations of the kind the flags choose.
//   memory:   source = address of the bytes, size = their length
//   resource: source = name or int_resource(id), size = module handle (0 = this executable)
//   file:     source = path, size unused
void source_prepare(SongSource& src, const void* source, uint32_t size, uint32_t flags);

// False when the file cannot be opened, the resource does not exist or the
// memory address is null.
bool source_open(SongSource& src);
// Copies up to byte_count bytes from the position; returns how many it delivered.
uint32_t source_read(SongSource& src, void* dest, uint32_t byte_count);
// Moves the position to offset (or position + offset when relative); ignored
// when the target is negative or beyond source_size. The target source_size is allowed.
void source_seek(SongSource& src, int32_t offset, bool relative);
void source_close(SongSource& src);
// Bytes that reads from the current position can still deliver.
uint32_t source_remaining(const SongSource& src);

// The operations of each kind.
extern const SourceOps MEMORY_SOURCE;
extern const SourceOps RESOURCE_SOURCE;
extern const SourceOps FILE_SOURCE;

}  // namespace xm
