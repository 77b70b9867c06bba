// Read-only files over POSIX descriptors.
#include "platform/services/file/backend.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Serves the file calls straight from POSIX descriptors: the descriptor itself is the handle, and
// a negative one counts as invalid throughout. The file position lives in the kernel, so a seek
// decides where the next read starts.
FileHandle posix_file_open_read(const char* path) {
  if (!path) return INVALID_FILE;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return INVALID_FILE;
  struct stat st;
  // CreateFileA without backup semantics refuses directories; open() would not.
  bool stat_ok = ::fstat(fd, &st) == 0;
  if (!stat_ok || S_ISDIR(st.st_mode)) {
    // Saved before close(), which may overwrite errno; for a directory fstat succeeded, so the
    // reason is supplied here.
    int why = stat_ok ? EISDIR : errno;
    ::close(fd);
    errno = why;  // the caller may report it
    return INVALID_FILE;
  }
  return fd;
}

bool posix_file_set_pointer(FileHandle file, uint32_t offset) {
  if (file < 0) return false;
  // On a regular file an offset past the end succeeds too; the next read then returns 0.
  return ::lseek(static_cast<int>(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

uint32_t posix_file_read(FileHandle file, void* dest, uint32_t byte_count) {
  if (file < 0) return 0;
  auto* out = static_cast<char*>(dest);
  uint32_t done = 0;
  // read() may deliver less than asked: 100 bytes can come as 60, then 40. End of file or an error
  // returns what has arrived so far.
  while (done < byte_count) {
    ssize_t n = ::read(static_cast<int>(file), out + done, byte_count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

uint32_t posix_file_size(FileHandle file) {
  struct stat st;
  if (file < 0 || ::fstat(static_cast<int>(file), &st) != 0) return 0;
  // A bare cast would keep the low 32 bits, so 0x100000005 bytes would report 5.
  if (st.st_size > static_cast<off_t>(0xFFFFFFFFu)) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(st.st_size);
}

void posix_file_close(FileHandle file) {
  if (file >= 0) ::close(static_cast<int>(file));
}

constexpr FileBackend POSIX_FILE = {
    .name = "posix",
    .open_read = posix_file_open_read,
    .set_pointer = posix_file_set_pointer,
    .read = posix_file_read,
    .size = posix_file_size,
    .close = posix_file_close,
};

}  // namespace

const FileBackend& posix_file() { return POSIX_FILE; }

}  // namespace platform
