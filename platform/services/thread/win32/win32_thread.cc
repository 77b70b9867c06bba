// Threads on CreateThread, SetThreadPriority, WaitForSingleObject and Sleep.
#include <windows.h>
// after windows.h, which it needs
#include <mmsystem.h>

#include "platform/services/clock.h"
#include "platform/services/thread/backend.h"

namespace platform {

static_assert(sizeof(HANDLE) <= sizeof(uint64_t));

namespace {

DWORD WINAPI thread_start(LPVOID raw) {
  const Thread& thread = *static_cast<const Thread*>(raw);
  thread.routine(thread.argument);
  return 0;
}

HANDLE handle_of(const Thread& thread) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(thread.handle)); }

bool win32_thread_create(Thread& thread, ThreadRoutine routine, void* argument) {
  thread = Thread{};
  thread.routine = routine;
  thread.argument = argument;
  HANDLE handle = CreateThread(nullptr, 0, thread_start, &thread, 0, nullptr);
  if (!handle) {
    thread = Thread{};
    return false;
  }
  thread.handle = reinterpret_cast<uintptr_t>(handle);
  thread.exists = true;
  return true;
}

bool win32_thread_raise_own_priority() {
  return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) != 0;
}

void win32_thread_join(Thread& thread) {
  if (!thread.exists) return;
  WaitForSingleObject(handle_of(thread), INFINITE);
  CloseHandle(handle_of(thread));
  thread = Thread{};
}

// Sleep wakes on the system timer's tick, some 15.6 ms apart unless a program asks for finer ones:
// 1 ms from the first sleep to the program's exit, for the streaming thread's 5 ms polls and the
// display's frame pacing.
struct FineTimer {
  FineTimer() { timeBeginPeriod(1); }
  ~FineTimer() { timeEndPeriod(1); }
};

void use_fine_timer() { static const FineTimer fine; }

void win32_sleep_ms(uint32_t milliseconds) {
  use_fine_timer();
  Sleep(milliseconds);
}

// MinGW's clock_nanosleep knows no monotonic clock (it fails at once), so Sleep in steps.
void win32_sleep_until_ns(uint64_t deadline_ns) {
  use_fine_timer();
  for (uint64_t now = monotonic_ns(); now < deadline_ns; now = monotonic_ns()) {
    Sleep(static_cast<DWORD>((deadline_ns - now + 999999u) / 1000000u));
  }
}

constexpr ThreadBackend WIN32_THREAD = {
    .name = "win32",
    .create = win32_thread_create,
    .raise_own_priority = win32_thread_raise_own_priority,
    .join = win32_thread_join,
    .sleep_ms = win32_sleep_ms,
    .sleep_until_ns = win32_sleep_until_ns,
};

}  // namespace

const ThreadBackend& win32_thread() { return WIN32_THREAD; }

}  // namespace platform
