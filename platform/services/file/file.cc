// The calls of file.h, on this build's file back end.
#include "platform/services/file/backend.h"

namespace platform {

FileHandle file_open_read(const char* path) { return default_file_backend().open_read(path); }
bool file_set_pointer(FileHandle file, uint32_t offset) { return default_file_backend().set_pointer(file, offset); }
uint32_t file_read(FileHandle file, void* dest, uint32_t byte_count) {
  return default_file_backend().read(file, dest, byte_count);
}
uint32_t file_size(FileHandle file) { return default_file_backend().size(file); }
void file_close(FileHandle file) { default_file_backend().close(file); }

}  // namespace platform
