// The source operations every kind shares: preparation, dispatch and seek.
#include "player/source/source.h"

namespace xm {

// Binds a source to the operations table of its kind, through which open, read and close are
// dispatched; seeking and the remaining count need only the position and sizes kept in the source
// itself.
void source_prepare(SongSource& src, const void* source, uint32_t size, uint32_t flags) {
  src.source_size = size;
  src.read_position = 0;
  src.source_base = reinterpret_cast<uintptr_t>(source);
  src.data_size = 0;
  src.open_failure = nullptr;
  src.cache_bytes = 0;
  src.file = platform::INVALID_FILE;
  src.file_pointer = FILE_POINTER_UNKNOWN;
  src.open_error = 0;
  if (flags & SRC_MEMORY) {
    src.ops = &MEMORY_SOURCE;
  } else if (flags & SRC_FILE) {
    src.ops = &FILE_SOURCE;
  } else {
    src.ops = &RESOURCE_SOURCE;
  }
}

bool source_open(SongSource& src) { return src.ops->open(src); }

uint32_t source_read(SongSource& src, void* dest, uint32_t byte_count) {
  return src.ops->read(src, dest, byte_count);
}

void source_close(SongSource& src) { src.ops->close(src); }

void source_seek(SongSource& src, int32_t offset, bool relative) {
  uint32_t target = static_cast<uint32_t>(offset);
  // Unsigned wraparound makes steps back work: from position 100, offset -30 gives 70, while -200
  // turns negative as signed and is ignored.
  if (relative) target += src.read_position;
  if (static_cast<int32_t>(target) < 0 || target > src.source_size) return;
  src.read_position = target;
}

uint32_t source_remaining(const SongSource& src) {
  // A read can leave the position past the end, where the plain subtraction would wrap.
  return src.read_position < src.data_size ? src.data_size - src.read_position : 0;
}

}  // namespace xm
