// The render's output file on POSIX systems: identity by device and inode,
// a temporary file beside the target, renamed into place at the end.
#include "tools/xmplay/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace xmplay {

namespace {

std::string system_reason(int error) { return std::strerror(error); }

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool file_identity(const std::string& path, FileIdentity& identity) {
  struct stat st{};
  if ((path == "-" ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st)) != 0) return false;
  identity = identity_of(st);
  return true;
}

bool OutputFile::open(const std::string& path, bool overwrite, const std::vector<FileIdentity>& inputs,
                      std::string* why) {
  discard();
  overwrite_ = overwrite;
  target_ = path;
  struct stat st{};
  bool exists = lstat(path.c_str(), &st) == 0;
  // Through a symlink the file it names is the one replaced, so the link stays.
  if (exists && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
    exists = stat(target_.c_str(), &st) == 0;
  }
  if (exists) {
    for (const FileIdentity& in : inputs) {
      if (identity_of(st) == in) {
        *why = "is an input module; give another output file";
        return false;
      }
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe takes the samples as they come; nothing is replaced.
      if (S_ISDIR(st.st_mode)) {
        *why = "is a folder";
        return false;
      }
      stream_ = std::fopen(target_.c_str(), "wb");
      if (!stream_) *why = "cannot open: " + system_reason(errno);
      return stream_ != nullptr;
    }
    if (!overwrite) {
      *why = "exists already; give --force to replace it";
      return false;
    }
  }

  // A name no other program uses; the leading dot keeps it out of listings.
  std::string stem = folder_of(target_) + "/." + base_of(target_) + ".xmplay-" + std::to_string(getpid());
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary_ = stem + "-" + std::to_string(attempt) + ".tmp";
    fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *why = "cannot create: " + system_reason(errno);
    temporary_.clear();
    return false;
  }
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    *why = "cannot create: " + system_reason(errno);
    close(fd);
    discard();
    return false;
  }
  return true;
}

bool OutputFile::commit(std::string* why) {
  if (!close_stream(why)) return false;
  if (temporary_.empty()) return true;
  int moved = overwrite_ ? rename(temporary_.c_str(), target_.c_str())
                         : renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
  if (moved != 0 && !overwrite_ && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without the no-replace rename: a hard link fails as well
    // when the name has been taken in the meantime.
    moved = link(temporary_.c_str(), target_.c_str());
  }
  if (moved != 0) {
    *why = errno == EEXIST ? "appeared while rendering; give --force to replace it"
                           : "cannot rename the finished file into place: " + system_reason(errno);
    discard();
    return false;
  }
  if (!overwrite_) unlink(temporary_.c_str());  // after link(); harmless after a rename
  temporary_.clear();
  return true;
}

void OutputFile::discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace xmplay
