// The part of the render's output file that is the same on every system:
// writing out what the stream still holds.
#include "tools/xmplay/output_file.h"

#include <cerrno>
#include <cstring>

namespace xmplay {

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

}  // namespace xmplay
