// Read-only files (stand-in for CreateFileA, SetFilePointer, ReadFile,
// GetFileSize, CloseHandle): POSIX descriptors (on the web, emscripten's in-memory files) or Win32 handles.
#pragma once

#include <cstdint>

namespace platform {

using FileHandle = intptr_t;
constexpr FileHandle INVALID_FILE = -1;

// Opens an existing file for reading, others may read it too; INVALID_FILE
// when it cannot be opened.
FileHandle file_open_read(const char* path);
// Moves the file pointer to an absolute offset from the start; false on failure.
bool file_set_pointer(FileHandle file, uint32_t offset);
// Reads up to byte_count bytes at the file pointer; returns the bytes read,
// fewer at the end of the file, 0 for an invalid handle.
uint32_t file_read(FileHandle file, void* dest, uint32_t byte_count);
// Length of the file in bytes, capped at 0xFFFFFFFF; 0 for an invalid handle.
uint32_t file_size(FileHandle file);
// Closes the file; INVALID_FILE is ignored.
void file_close(FileHandle file);

}  // namespace platform
