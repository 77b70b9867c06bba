// The contract between the thread calls (thread.h, and clock.h's sleeping) and a thread back end.
// The back ends live in posix/, win32/ and web/; platform/backends.cmake chooses one per build.
#pragma once

#include "platform/services/thread.h"

namespace platform {

struct ThreadBackend {
  const char* name;
  bool (*create)(Thread& thread, ThreadRoutine routine, void* argument);
  bool (*raise_own_priority)();
  void (*join)(Thread& thread);
  void (*sleep_ms)(uint32_t milliseconds);
  void (*sleep_until_ns)(uint64_t deadline_ns);
};

const ThreadBackend& posix_thread();
const ThreadBackend& win32_thread();
const ThreadBackend& web_thread();

// This build's (platform/backends.cmake).
const ThreadBackend& default_thread_backend();

}  // namespace platform
