// Thread stand-ins for the web, where a page runs on one thread: nothing can be created.
#include <emscripten.h>

#include "platform/services/thread.h"

namespace platform {

bool thread_create(Thread& thread, ThreadRoutine, void*) {
  thread = Thread{};
  return false;
}

bool thread_raise_own_priority() { return false; }

void thread_join(Thread& thread) { thread = Thread{}; }

// Gives the browser its turn meanwhile (the programs are built with Asyncify).
void sleep_ms(uint32_t milliseconds) { emscripten_sleep(milliseconds); }

}  // namespace platform
