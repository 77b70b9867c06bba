// The render's output file on POSIX systems: identity by device and inode,
// a temporary file beside the target, renamed into place at the end.
#include "tools/xmplay/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// Follows the symlinks at path to the name they end in, which may not
// exist yet: a link to a file still to be made names that file.
bool follow_links(const std::string& path, std::string* target, std::string* why) {
  std::string at = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st{};
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = at;
      return true;
    }
    char link[PATH_MAX];
    ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
    if (n < 0) {
      *why = "cannot follow the link: " + system_reason(errno);
      return false;
    }
    link[n] = '\0';
    std::string folder = folder_of(at);
    at = link[0] == '/' ? std::string(link) : (folder == "/" ? "" : folder) + "/" + link;
  }
  *why = "cannot follow the link: " + system_reason(ELOOP);
  return false;
}

// The process id in a temporary name ".<base>.xmplay-<pid>-<n>.tmp", or 0.
pid_t temporary_owner(const std::string& name, const std::string& base) {
  std::string prefix = "." + base + ".xmplay-", suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 == middle.size() ||
      middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos)
    return 0;
  return static_cast<pid_t>(std::stol(middle.substr(0, dash)));
}

// Removes the temporary files of renders to this target whose process is
// gone (killed before it could clean up).
void remove_stale_temporaries(const std::string& target) {
  std::string folder = folder_of(target), base = base_of(target);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = readdir(dir)) {
    pid_t owner = temporary_owner(entry->d_name, base);
    if (owner > 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH)
      unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

bool file_identity(const std::string& path, FileIdentity& identity) {
  struct stat st{};
  if ((path == "-" ? fstat(STDIN_FILENO, &st) : stat(path.c_str(), &st)) != 0) return false;
  identity = identity_of(st);
  return true;
}

bool standard_output_identity(FileIdentity& identity) {
  struct stat st{};
  if (fstat(STDOUT_FILENO, &st) != 0) return false;
  identity = identity_of(st);
  return true;
}

int64_t rewritable_position(FILE* stream) {
  struct stat st{};
  int fd = fileno(stream);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  int status = fcntl(fd, F_GETFL);
  if (status < 0 || (status & O_APPEND)) return -1;  // every write would go to the end
  return ftello(stream);
}

bool seek_stream(FILE* stream, int64_t position, int origin) { return fseeko(stream, position, origin) == 0; }

bool OutputFile::open(const std::string& path, bool overwrite, const std::vector<FileIdentity>& inputs,
                      std::string* why) {
  discard();
  overwrite_ = overwrite;
  // Through a symlink the file it names is the one written, so the link stays.
  if (!follow_links(path, &target_, why)) return false;
  struct stat st{};
  bool exists = stat(target_.c_str(), &st) == 0;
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

  remove_stale_temporaries(target_);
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
  // A replaced file keeps its permissions (0600 stays private).
  if (exists) fchmod(fd, st.st_mode & 07777);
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

void remove_file(const std::string& path) { unlink(path.c_str()); }

}  // namespace xmplay
