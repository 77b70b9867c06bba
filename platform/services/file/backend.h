// The contract between the file calls (file.h) and a file back end. The back ends live in posix/
// (also the web's, over emscripten's in-memory files) and win32/; platform/backends.cmake chooses one
// per build.
#pragma once

#include "platform/services/file.h"

namespace platform {

struct FileBackend {
  const char* name;
  FileHandle (*open_read)(const char* path);
  bool (*set_pointer)(FileHandle file, uint32_t offset);
  uint32_t (*read)(FileHandle file, void* dest, uint32_t byte_count);
  uint32_t (*size)(FileHandle file);
  void (*close)(FileHandle file);
};

const FileBackend& posix_file();
const FileBackend& win32_file();

// This build's (platform/backends.cmake).
const FileBackend& default_file_backend();

}  // namespace platform
