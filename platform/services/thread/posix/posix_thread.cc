// Thread stand-ins over POSIX threads.
#include "platform/services/thread/backend.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {

// The record keeps the id as a 64-bit integer, so a wider pthread_t would lose bits on its way to
// the join.
static_assert(sizeof(pthread_t) <= sizeof(uint64_t));

namespace {

// Runs on the new thread and reads the routine and argument from the caller's record, which must
// therefore stay in place and be filled in before pthread_create.
void* thread_start(void* raw) {
  const Thread& thread = *static_cast<const Thread*>(raw);
  thread.routine(thread.argument);
  return nullptr;
}

bool posix_thread_create(Thread& thread, ThreadRoutine routine, void* argument) {
  thread = Thread{};
  thread.routine = routine;
  thread.argument = argument;
  pthread_t id;
  if (pthread_create(&id, nullptr, thread_start, &thread) != 0) {
    thread = Thread{};
    return false;
  }
  thread.handle = static_cast<uint64_t>(id);
  thread.exists = true;
  return true;
}

bool posix_thread_raise_own_priority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  // sched_get_priority_max gives -1 on failure, so only a positive result is tried.
  if (param.sched_priority > 0 &&
      pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
    return true;
  }
  // Without the right to real time, the best nice value the limits allow.
  auto tid = static_cast<id_t>(syscall(SYS_gettid));
  // Goes from the strongest value to the weakest, so the first success is the best allowed: if the
  // limit is -10, the ten values from -20 to -11 fail and -10 is taken.
  for (int nice_value = -20; nice_value < 0; ++nice_value) {
    if (setpriority(PRIO_PROCESS, tid, nice_value) == 0) return true;
  }
  return false;
}

void posix_thread_join(Thread& thread) {
  if (!thread.exists) return;
  pthread_join(static_cast<pthread_t>(thread.handle), nullptr);
  // With exists false again, a second join returns at once instead of joining an id that is gone.
  thread = Thread{};
}

void posix_sleep_ms(uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  // A signal leaves the unslept time in left, so the retry sleeps only the remainder.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void posix_sleep_until_ns(uint64_t deadline_ns) {
  timespec until;
  until.tv_sec = static_cast<time_t>(deadline_ns / 1000000000u);
  until.tv_nsec = static_cast<long>(deadline_ns % 1000000000u);
  // The deadline is absolute, so a retry after a signal reuses it unchanged and adds no drift. The
  // error is the return value here, not errno.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

constexpr ThreadBackend POSIX_THREAD = {
    .name = "posix",
    .create = posix_thread_create,
    .raise_own_priority = posix_thread_raise_own_priority,
    .join = posix_thread_join,
    .sleep_ms = posix_sleep_ms,
    .sleep_until_ns = posix_sleep_until_ns,
};

}  // namespace

const ThreadBackend& posix_thread() { return POSIX_THREAD; }

}  // namespace platform
