// File source: reads through file_cache, one 8 KB-aligned block of the file.
// A read takes what it can from the cached block, reads every whole block up
// to the last 8 KB boundary of the range straight into the destination, then
// caches the block holding the tail (even when nothing of it is wanted yet).
//
// The file's length is its known size, so that seeks and reads beyond it
// behave exactly as they do on the same bytes in memory: a module loads the
// same way from a file as from memory.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "player/source/source.h"

namespace xm {
namespace {

constexpr uint64_t BLOCK_MASK = ~uint64_t{FILE_CACHE_BYTES - 1};

bool file_open(SongSource& src) {
  errno = 0;
  src.file = platform::file_open_read(reinterpret_cast<const char*>(src.source_base));
  if (src.file == platform::INVALID_FILE) src.open_error = errno;
  src.source_base = FILE_CACHE_EMPTY;
  src.cache_bytes = 0;
  src.data_size = platform::file_size(src.file);
  src.source_size = src.data_size;
  if (src.file == platform::INVALID_FILE) return false;
  // A pipe or a terminal has no positions to read at; its length would read as 0.
  if (!platform::file_set_pointer(src.file, 0)) {
    src.open_failure = "the file cannot seek (a pipe or a device?): give the path of a regular file";
    return false;
  }
  src.file_pointer = 0;
  return true;
}

// A load reads mostly in order: the file pointer moves only when it stands elsewhere.
uint32_t read_at(SongSource& src, uint32_t offset, void* dest, uint32_t byte_count) {
  if (src.file_pointer != offset) {
    src.file_pointer = FILE_POINTER_UNKNOWN;
    if (!platform::file_set_pointer(src.file, offset)) return 0;
  }
  uint32_t got = platform::file_read(src.file, dest, byte_count);
  src.file_pointer = uint64_t{offset} + got;
  return got;
}

uint32_t file_read(SongSource& src, void* dest, uint32_t byte_count) {
  if (src.read_position >= src.source_size) return 0;  // as in memory: the position stays
  auto* out = static_cast<uint8_t*>(dest);
  uint32_t delivered = 0;
  while (byte_count > 0) {
    int64_t d = int64_t{src.read_position} - static_cast<int64_t>(src.source_base);
    // The empty cache holds nothing, also for a first read that does not start at 0.
    if (src.source_base != FILE_CACHE_EMPTY && d >= 0 && d < FILE_CACHE_BYTES) {
      auto offset = static_cast<uint32_t>(d);
      uint32_t n = std::min(byte_count, FILE_CACHE_BYTES - offset);
      // Past the end of the file the cache holds nothing; those bytes are not delivered.
      uint32_t valid = src.cache_bytes > offset ? std::min(n, src.cache_bytes - offset) : 0;
      std::memcpy(out, src.file_cache + offset, valid);
      delivered += valid;
      out += n;
      src.read_position += n;
      byte_count -= n;
      if (byte_count == 0) break;
    }
    uint64_t boundary = (uint64_t{src.read_position} + byte_count) & BLOCK_MASK;
    if (boundary > src.read_position) {
      auto n = static_cast<uint32_t>(boundary - src.read_position);
      delivered += read_at(src, src.read_position, out, n);
      out += n;
      src.read_position += n;
      byte_count -= n;
    }
    src.source_base = src.read_position & BLOCK_MASK;
    src.cache_bytes = read_at(src, static_cast<uint32_t>(src.source_base), src.file_cache, FILE_CACHE_BYTES);
  }
  return delivered;
}

void file_close(SongSource& src) {
  platform::file_close(src.file);
  src.file = platform::INVALID_FILE;
  src.file_pointer = FILE_POINTER_UNKNOWN;
}

}  // namespace

const SourceOps FILE_SOURCE = {file_open, file_read, file_close};

}  // namespace xm
