// The part of the render's output file that is the same on every system:
// closing and removing, writing out what the stream still holds, and writing a header again.
#include "tools/xmplay/output_file.h"

#include <cerrno>
#include <cstring>

namespace xmplay {

bool rewrite_at(FILE* stream, int64_t position, const void* bytes, size_t byte_count) {
  return std::fflush(stream) == 0 && seek_stream(stream, position, SEEK_SET) &&
         std::fwrite(bytes, 1, byte_count, stream) == byte_count && seek_stream(stream, 0, SEEK_END) &&
         std::fflush(stream) == 0;
}

bool OutputFile::close_stream(std::string* why) {
  if (!stream_) {
    *why = "cannot write: not open";
    return false;
  }
  bool ok = std::fflush(stream_) == 0;
  int error = errno;
  if (std::fclose(stream_) != 0 && ok) {
    ok = false;
    error = errno;
  }
  stream_ = nullptr;
  if (!ok) {
    *why = std::string("cannot write: ") + std::strerror(error);
    discard();
  }
  return ok;
}

void OutputFile::discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!temporary_.empty()) remove_file(temporary_);
  temporary_.clear();
}

}  // namespace xmplay
