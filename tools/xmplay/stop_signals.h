// Ctrl-C, kill and a closed terminal as a request to stop that the commands
// poll, so that they can tidy up (terminal, temporary files) before exiting.
#pragma once

namespace xmplay {

// From here on SIGINT, SIGTERM and SIGHUP only set the request; those that
// were ignored when the program started stay ignored.
void catch_stop_signals();

// The number of the signal that asked to stop, or 0.
int stop_signal();

}  // namespace xmplay
