// Threads: create, priority, join, and sleeping for a number of milliseconds.
#pragma once

#include <cstdint>

namespace platform {

using ThreadRoutine = void (*)(void* argument);

// A created thread until it is joined. The record must stay where it is
// until then: the new thread reads its routine from it.
struct Thread {
  uint64_t handle;  // the system's thread identifier
  ThreadRoutine routine;
  void* argument;
  bool exists;
};

// False where the platform runs everything on one thread (the web);
// thread_create then always fails.
constexpr bool threads_available() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return true;
#endif
}

// Starts routine(argument) on a new thread, running at once. False when the
// system refuses; the record then does not exist.
bool thread_create(Thread& thread, ThreadRoutine routine, void* argument);

// Raises the calling thread to the highest scheduling priority the system
// grants: real-time first, else the lowest nice value allowed. Falls back
// quietly; true when any raise was granted.
bool thread_raise_own_priority();

// Waits until the thread has ended and forgets it. Harmless on a record that
// does not exist. Never call it from the thread itself.
void thread_join(Thread& thread);

void sleep_ms(uint32_t milliseconds);

}  // namespace platform
