// The one place a load failure, or a cut the load lives with, is recorded.
#include <cstdarg>
#include <cstdio>

#include "player/loader/load_steps.h"

namespace xm {

bool fail(Loader& ld, LoadFailure failure, const char* format, ...) {
  if (!ld.why) return false;
  ld.why->failure = failure;
  va_list args;
  va_start(args, format);
  std::vsnprintf(ld.why->text, sizeof ld.why->text, format, args);
  va_end(args);
  return false;
}

bool cut_here(Loader& ld, const char* format, ...) {
  ld.cut_short = true;
  if (!ld.why || ld.why->warning[0] != '\0') return true;
  va_list args;
  va_start(args, format);
  std::vsnprintf(ld.why->warning, sizeof ld.why->warning, format, args);
  va_end(args);
  return true;
}

}  // namespace xm
