// Stop requests from POSIX signals.
#include "tools/xmplay/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace xmplay {

namespace {

// Turns a stop signal into a number the commands can poll: the handler does nothing but store it,
// since little else is allowed there, and a later signal overwrites an earlier one.
volatile sig_atomic_t requested = 0;

void on_signal(int number) { requested = number; }

}  // namespace

void catch_stop_signals() {
  struct sigaction action{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

int stop_signal() { return requested; }

}  // namespace xmplay
