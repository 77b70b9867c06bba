// Stop requests from the console: Ctrl-C, Ctrl-Break and closing the console window.
#include "tools/xmplay/stop_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace xmplay {

namespace {

std::atomic<int> requested{0};

// Reported with the numbers of the POSIX signals they stand for, so that the exit codes agree.
BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      requested = SIGINT;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      requested = SIGTERM;
      Sleep(1000);  // the system ends the process once this returns; give the commands time to tidy up
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void catch_stop_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

int stop_signal() { return requested.load(); }

}  // namespace xmplay
