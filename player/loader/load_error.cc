// The one place a load failure is recorded.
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

}  // namespace xm
