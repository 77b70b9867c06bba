// Error lines and the check of standard output.
#include "tools/xmplay/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/xmplay/display_text.h"

namespace xmplay {

// Both functions write diagnostics to standard error, where report() escapes its texts.
void report(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "xmplay: %s: %s\n", terminal_text(name).c_str(), terminal_text(reason).c_str());
}

bool flush_standard_output() {
  static bool reported = false;
  // Cleared so that an older error is not blamed on this flush.
  errno = 0;
  bool flushed = std::fflush(stdout) == 0;
  int error = errno;
  // ferror() also catches a write that failed before this flush, when errno may be 0.
  if (flushed && !std::ferror(stdout)) return true;
  if (!reported) {
    reported = true;
    report("standard output", std::string("cannot write: ") + (error != 0 ? std::strerror(error) : "write error"));
  }
  return false;
}

}  // namespace xmplay
