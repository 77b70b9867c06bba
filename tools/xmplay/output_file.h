// Where a render goes: never over its own input, never over an existing file
// unasked, and never a file that looks complete when the render failed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace xmplay {

// What makes two paths the same file (symlinks and hard links included).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path ("-": standard input); false when it
// does not exist or cannot be examined.
bool file_identity(const std::string& path, FileIdentity& identity);

// The identity of what standard output writes into (a file the shell opened,
// `> out.wav` or `1<> in.mod`); false when it cannot be examined.
bool standard_output_identity(FileIdentity& identity);

// Where the stream stands when it is a regular file whose bytes can be
// written again later (not opened for appending); -1 otherwise.
int64_t rewritable_position(FILE* stream);

// Writes byte_count bytes at `position` of such a stream, after what it
// holds has gone out, and leaves it at its end again. False on failure.
bool rewrite_at(FILE* stream, int64_t position, const void* bytes, size_t byte_count);

// fseek with 64-bit positions, as each system names it; false on failure.
bool seek_stream(FILE* stream, int64_t position, int origin);

// Removes the file, quietly when it cannot.
void remove_file(const std::string& path);

// A render's output file. A regular file is written under a temporary name
// in the same folder and renamed into place by commit(); until then, and
// whenever commit() is not reached, the target is untouched and the
// temporary file is removed. Devices and pipes (/dev/null, a FIFO) are
// written directly. A file replaced keeps its permissions. The temporary
// name is ".<name>.xmplay-<process id>-<n>.tmp" (on Windows hidden, without
// the dot); one left by a process that was killed is removed by the next
// render to the same name (POSIX systems).
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { discard(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens the output for writing. Refuses a path that is one of the inputs
  // and, unless overwrite is set, a path where something already exists.
  // False with *why set on failure.
  bool open(const std::string& path, bool overwrite, const std::vector<FileIdentity>& inputs, std::string* why);

  FILE* stream() const { return stream_; }

  // Flushes and closes the file and moves it into place. False with *why
  // set (the temporary file is then gone).
  bool commit(std::string* why);

  // Closes and removes the temporary file, if any. Safe to call twice.
  void discard();

 private:
  // Flushes and closes the stream; on failure *why is set and the temporary file is gone.
  bool close_stream(std::string* why);

  FILE* stream_ = nullptr;
  std::string target_;
  std::string temporary_;  // empty when writing to the target directly
  bool overwrite_ = false;
};

}  // namespace xmplay
