// Thread stand-ins: a routine runs with its argument, join waits for it, sleeping, the priority raise.
#include "platform/services/thread.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>

#include "platform/services/clock.h"

namespace platform {
namespace {

TEST(Thread, RunsTheRoutineAndJoinWaitsForIt) {
  std::atomic<int> value{0};
  Thread thread{};
  ASSERT_TRUE(thread_create(
      thread,
      [](void* argument) {
        sleep_ms(20);
        static_cast<std::atomic<int>*>(argument)->store(42);
      },
      &value));
  EXPECT_TRUE(thread.exists);
  thread_join(thread);
  EXPECT_EQ(value.load(), 42);
  EXPECT_FALSE(thread.exists);
  thread_join(thread);  // a second join finds nothing to wait for
}

TEST(Thread, SleepLastsAtLeastItsTime) {
  auto start = std::chrono::steady_clock::now();
  sleep_ms(5);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
  // Sleeping until a time on the monotonic clock (the frame limiter's and the null sound device's
  // pace): MinGW's clock_nanosleep returned at once there.
  const uint64_t deadline = monotonic_ns() + 20000000u;
  sleep_until_ns(deadline);
  EXPECT_GE(monotonic_ns(), deadline);
}

#ifdef _WIN32
TEST(Thread, PriorityRaiseIsTimeCritical) {
  int priority = 0;
  Thread thread{};
  ASSERT_TRUE(thread_create(
      thread,
      [](void* argument) {
        EXPECT_TRUE(thread_raise_own_priority());
        *static_cast<int*>(argument) = GetThreadPriority(GetCurrentThread());
      },
      &priority));
  thread_join(thread);
  EXPECT_EQ(priority, THREAD_PRIORITY_TIME_CRITICAL);
}
#else
// What the thread may do, found by trying it directly: real-time scheduling, or a negative nice value.
bool raise_is_allowed() {
  bool allowed = false;
  Thread probe{};
  EXPECT_TRUE(thread_create(
      probe,
      [](void* argument) {
        sched_param param{};
        param.sched_priority = sched_get_priority_min(SCHED_FIFO);
        bool fifo = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        bool nice = setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -1) == 0;
        *static_cast<bool*>(argument) = fifo || nice;
      },
      &allowed));
  thread_join(probe);
  return allowed;
}

// The raise is reported exactly when the system allows one, and a reported raise is real; a refused
// one leaves the thread as it was.
TEST(Thread, PriorityRaiseIsReportedWhenAllowedAndReal) {
  struct Outcome {
    bool granted;
    int policy;
    int nice_value;
  } outcome{};
  Thread thread{};
  ASSERT_TRUE(thread_create(
      thread,
      [](void* argument) {
        auto& o = *static_cast<Outcome*>(argument);
        o.granted = thread_raise_own_priority();
        o.policy = sched_getscheduler(0);
        o.nice_value = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
      },
      &outcome));
  thread_join(thread);
  EXPECT_EQ(outcome.granted, raise_is_allowed());
  if (outcome.granted) {
    EXPECT_TRUE(outcome.policy == SCHED_FIFO || outcome.nice_value < 0);
  } else {
    EXPECT_EQ(outcome.policy, SCHED_OTHER);
    EXPECT_GE(outcome.nice_value, getpriority(PRIO_PROCESS, 0));
  }
}
#endif

}  // namespace
}  // namespace platform
