// Threads on CreateThread, SetThreadPriority, WaitForSingleObject and Sleep.
#include <windows.h>

#include "platform/services/thread.h"

namespace platform {

// Runs a routine on its own Win32 thread, with the caller's Thread record as both start parameter
// and later handle store. The record must stay at its address until it is joined, since the new
// thread reads it. Joining waits without limit, closes the handle and clears the record, so a
// second join returns at once.
static_assert(sizeof(HANDLE) <= sizeof(uint64_t));

namespace {

DWORD WINAPI thread_start(LPVOID raw) {
  const Thread& thread = *static_cast<const Thread*>(raw);
  thread.routine(thread.argument);
  return 0;
}

HANDLE handle_of(const Thread& thread) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(thread.handle)); }

}  // namespace

bool thread_create(Thread& thread, ThreadRoutine routine, void* argument) {
  thread = Thread{};
  thread.routine = routine;
  thread.argument = argument;
  // The routine and argument are stored before this call because the thread may run before
  // CreateThread returns.
  HANDLE handle = CreateThread(nullptr, 0, thread_start, &thread, 0, nullptr);
  if (!handle) {
    thread = Thread{};
    return false;
  }
  thread.handle = reinterpret_cast<uintptr_t>(handle);
  thread.exists = true;
  return true;
}

bool thread_raise_own_priority() {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
}

void thread_join(Thread& thread) {
  if (!thread.exists) return;
  WaitForSingleObject(handle_of(thread), INFINITE);
  CloseHandle(handle_of(thread));
  thread = Thread{};
}

void sleep_ms(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace platform
