// The render's output file on Windows: identity by volume and file index, a temporary file beside
// the target, moved into place at the end.
#include "tools/xmplay/output_file.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

namespace xmplay {

namespace {

// Writes a render under a temporary name beside its target and gives it the real name only once
// complete, so a failed render leaves an existing target as it was. OutputFile::open turns down
// inputs, folders and, unless overwriting, existing files, then creates the temporary file; commit
// closes the stream and moves the file into place. A device is opened directly, and the empty
// temporary_ then tells commit that there is nothing to move. Failures come back as false with a
// reason in *why.
std::string system_reason(DWORD error) {
  char text[256] = "";
  // System messages end in a full stop and a line break, trimmed below to fit a one-line reason.
  // With no arguments to fill in, placeholders such as %1 must be left alone.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) text[--n] = '\0';
  return n > 0 ? std::string(text) : "error " + std::to_string(error);
}

bool identity_of(HANDLE file, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return false;
  // The file index comes in two 32-bit halves: high 1 and low 2 make 4294967298.
  identity = {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

// The colon counts too, so the drive-relative "C:a.wav" splits into "C:" and "a.wav".
size_t last_separator(const std::string& path) { return path.find_last_of("/\\:"); }

std::string folder_of(const std::string& path) {
  size_t at = last_separator(path);
  return at == std::string::npos ? "." : path.substr(0, at + 1);
}

std::string base_of(const std::string& path) {
  size_t at = last_separator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

bool file_identity(const std::string& path, FileIdentity& identity) {
  if (path == "-") return identity_of(GetStdHandle(STD_INPUT_HANDLE), identity);
  // Access 0 asks for attributes only, not for the contents; without FILE_FLAG_BACKUP_SEMANTICS a
  // folder could not be opened.
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = identity_of(file, identity);
  CloseHandle(file);
  return known;
}

bool standard_output_identity(FileIdentity& identity) {
  return identity_of(GetStdHandle(STD_OUTPUT_HANDLE), identity);
}

// Gives -1 for a pipe or console, where written bytes cannot be gone back to.
int64_t rewritable_position(FILE* stream) {
  int fd = _fileno(stream);
  HANDLE handle = fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return -1;
  return _ftelli64(stream);
}

bool seek_stream(FILE* stream, int64_t position, int origin) { return _fseeki64(stream, position, origin) == 0; }

bool OutputFile::open(const std::string& path, bool overwrite, const std::vector<FileIdentity>& inputs,
                      std::string* why) {
  discard();
  overwrite_ = overwrite;
  target_ = path;
  DWORD attributes = GetFileAttributesA(path.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  FileIdentity identity;
  if (exists && file_identity(path, identity)) {
    for (const FileIdentity& in : inputs) {
      // Comparing identities catches an input spelled differently or reached through a hard link.
      // It comes before the overwrite check, so --force cannot replace an input either.
      if (identity == in) {
        *why = "is an input module; give another output file";
        return false;
      }
    }
  }
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *why = "is a folder";
    return false;
  }
  // A device (NUL, CON) takes the samples as they come; nothing is replaced.
  HANDLE probe = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    bool device = GetFileType(probe) != FILE_TYPE_DISK;
    CloseHandle(probe);
    if (device) {
      stream_ = std::fopen(target_.c_str(), "wb");
      if (!stream_) *why = std::string("cannot open: ") + std::strerror(errno);
      return stream_ != nullptr;
    }
  }
  // Devices have returned by now, so writing to one needs no --force.
  if (exists && !overwrite) {
    *why = "exists already; give --force to replace it";
    return false;
  }
  // In process 1234, "D:\out\a.wav" gives "D:\out\a.wav.xmplay-1234-0.tmp"; sharing the target's
  // folder keeps the final move a rename.
  std::string stem = folder_of(target_) + base_of(target_) + ".xmplay-" + std::to_string(GetCurrentProcessId());
  HANDLE created = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_SUCCESS;
  // CREATE_NEW never takes over an existing file: a taken name moves on to the next number, while
  // another error, such as a missing folder, ends the search at once.
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = stem + "-" + std::to_string(attempt) + ".tmp";
    created = CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    error = GetLastError();
    if (created == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  if (created == INVALID_HANDLE_VALUE) {
    *why = "cannot create: " + system_reason(error);
    // No file was created under this name, so it must not be kept as ours.
    temporary_.clear();
    return false;
  }
  CloseHandle(created);
  stream_ = std::fopen(temporary_.c_str(), "wb");
  if (!stream_) {
    *why = std::string("cannot create: ") + std::strerror(errno);
    discard();
    return false;
  }
  return true;
}

bool OutputFile::commit(std::string* why) {
  if (!close_stream(why)) return false;
  if (temporary_.empty()) return true;
  // A move keeps the attributes, so the finished file would otherwise stay hidden.
  SetFileAttributesA(temporary_.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name has been taken in the meantime.
  if (!MoveFileExA(temporary_.c_str(), target_.c_str(), overwrite_ ? MOVEFILE_REPLACE_EXISTING : 0)) {
    // Read before any other call can change it.
    DWORD move_error = GetLastError();
    *why = move_error == ERROR_ALREADY_EXISTS || move_error == ERROR_FILE_EXISTS
               ? "appeared while rendering; give --force to replace it"
               : "cannot rename the finished file into place: " + system_reason(move_error);
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void remove_file(const std::string& path) { DeleteFileA(path.c_str()); }

}  // namespace xmplay
