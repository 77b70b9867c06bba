// The calls of thread.h and clock.h's sleeping, on this build's thread back end.
#include "platform/services/clock.h"
#include "platform/services/thread/backend.h"

namespace platform {

bool thread_create(Thread& thread, ThreadRoutine routine, void* argument) {
  return default_thread_backend().create(thread, routine, argument);
}
bool thread_raise_own_priority() { return default_thread_backend().raise_own_priority(); }
void thread_join(Thread& thread) { default_thread_backend().join(thread); }
void sleep_ms(uint32_t milliseconds) { default_thread_backend().sleep_ms(milliseconds); }
void sleep_until_ns(uint64_t deadline_ns) { default_thread_backend().sleep_until_ns(deadline_ns); }

}  // namespace platform
