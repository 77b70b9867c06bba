// Threads for the web, where a page runs on one thread: nothing can be created, and sleeping gives
// the browser its turn meanwhile (the programs are built with Asyncify).
#include <emscripten.h>

#include "platform/services/clock.h"
#include "platform/services/thread/backend.h"

namespace platform {

namespace {

bool web_thread_create(Thread& thread, ThreadRoutine, void*) {
  thread = Thread{};
  return false;
}

bool web_thread_raise_own_priority() { return false; }

void web_thread_join(Thread& thread) { thread = Thread{}; }

void web_sleep_ms(uint32_t milliseconds) { emscripten_sleep(milliseconds); }

void web_sleep_until_ns(uint64_t deadline_ns) {
  const uint64_t now = monotonic_ns();
  if (deadline_ns <= now) return;
  emscripten_sleep(static_cast<unsigned>((deadline_ns - now + 999999u) / 1000000u));
}

constexpr ThreadBackend WEB_THREAD = {
    .name = "web",
    .create = web_thread_create,
    .raise_own_priority = web_thread_raise_own_priority,
    .join = web_thread_join,
    .sleep_ms = web_sleep_ms,
    .sleep_until_ns = web_sleep_until_ns,
};

}  // namespace

const ThreadBackend& web_thread() { return WEB_THREAD; }

}  // namespace platform
