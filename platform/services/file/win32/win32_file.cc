// Read-only files on CreateFileA, SetFilePointer, ReadFile, GetFileSize and CloseHandle.
#include <windows.h>

#include <cerrno>

#include "platform/services/file/backend.h"

namespace platform {

namespace {

// Opens existing files for reading and passes the system handle around as a FileHandle, which this
// cast turns back before a system call. win32_file hands these functions out as one table. The
// position is kept by the handle, so a read continues where the last read or set pointer left it.
HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

static_assert(INVALID_FILE == -1, "INVALID_HANDLE_VALUE is -1");

namespace {

FileHandle win32_file_open_read(const char* path) {
  if (!path) return INVALID_FILE;
  HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // The reason as errno, which the caller may report as the POSIX build does.
    DWORD error = GetLastError();
    // The error is saved before this query, which can overwrite it. Opening a directory fails as
    // access denied, so without this check it would be reported as EACCES.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = EISDIR;
    } else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME) {
      errno = ENOENT;
    } else if (error == ERROR_ACCESS_DENIED) {
      errno = EACCES;
    } else if (error == ERROR_SHARING_VIOLATION) {
      errno = EBUSY;
    } else {
      errno = EIO;
    }
    return INVALID_FILE;
  }
  return reinterpret_cast<FileHandle>(handle);
}

bool win32_file_set_pointer(FileHandle file, uint32_t offset) {
  if (file == INVALID_FILE) return false;
  // Offsets up to 4 GiB: the high half must be given, or the low one counts as signed.
  LONG high = 0;
  DWORD result = SetFilePointer(handle_of(file), static_cast<LONG>(offset), &high, FILE_BEGIN);
  // 0xFFFFFFFF is the failure value but also the true result for offset 0xFFFFFFFF; the last error
  // tells them apart.
  return !(result == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

uint32_t win32_file_read(FileHandle file, void* dest, uint32_t byte_count) {
  if (file == INVALID_FILE) return 0;
  auto* out = static_cast<char*>(dest);
  uint32_t done = 0;
  while (done < byte_count) {
    DWORD n = 0;
    // At the end of the file ReadFile succeeds with n at 0: asking for 100 bytes with 40 left
    // returns 40.
    if (!ReadFile(handle_of(file), out + done, byte_count - done, &n, nullptr) || n == 0) break;
    done += n;
  }
  return done;
}

uint32_t win32_file_size(FileHandle file) {
  if (file == INVALID_FILE) return 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_of(file), &size)) return 0;
  // A 5 GiB file gives 0xFFFFFFFF; plain truncation would give 1 GiB.
  if (size.QuadPart > 0xFFFFFFFFLL) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(size.QuadPart);
}

void win32_file_close(FileHandle file) {
  if (file != INVALID_FILE) CloseHandle(handle_of(file));
}

constexpr FileBackend WIN32_FILE = {
    .name = "win32",
    .open_read = win32_file_open_read,
    .set_pointer = win32_file_set_pointer,
    .read = win32_file_read,
    .size = win32_file_size,
    .close = win32_file_close,
};

}  // namespace

const FileBackend& win32_file() { return WIN32_FILE; }

}  // namespace platform
