// Stop requests from POSIX signals.
#include "tools/xmplay/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace xmplay {

namespace {

volatile sig_atomic_t requested = 0;

void on_signal(int number) { requested = number; }

}  // namespace

void catch_stop_signals() {
  struct sigaction action{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored from the start (nohup, a shell's `trap '' HUP`) stays ignored.
    struct sigaction inherited{};
    if (sigaction(number, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaction(number, &action, nullptr);
  }
}

int stop_signal() { return requested; }

}  // namespace xmplay
