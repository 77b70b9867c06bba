// Memory and resource sources: the module's bytes lie at source_base.
#include <cstring>

#include "platform/services/resource.h"
#include "player/source/source.h"

namespace xm {
namespace {

bool memory_open(SongSource& src) {
  src.data_size = src.source_size;
  return src.source_base != 0;
}

bool resource_open(SongSource& src) {
  src.read_position = 0;
  auto module = static_cast<platform::ModuleHandle>(src.source_size);
  const platform::Resource* res =
      platform::find_resource(module, reinterpret_cast<const char*>(src.source_base), platform::RT_RCDATA);
  src.source_size = platform::sizeof_resource(module, res);
  src.source_base = reinterpret_cast<uintptr_t>(platform::load_resource(module, res));
  src.data_size = src.source_size;
  return res != nullptr;
}

uint32_t memory_read(SongSource& src, void* dest, uint32_t byte_count) {
  uint32_t left = src.read_position < src.source_size ? src.source_size - src.read_position : 0;
  uint32_t n = byte_count < left ? byte_count : left;
  if (n == 0) return 0;  // nothing left: the position stays where it is
  std::memcpy(dest, reinterpret_cast<const uint8_t*>(src.source_base) + src.read_position, n);
  src.read_position += byte_count;  // the whole count, also when fewer bytes exist
  return n;
}

void nothing_to_close(SongSource&) {}

}  // namespace

const SourceOps MEMORY_SOURCE = {memory_open, memory_read, nothing_to_close};
const SourceOps RESOURCE_SOURCE = {resource_open, memory_read, nothing_to_close};

}  // namespace xm
