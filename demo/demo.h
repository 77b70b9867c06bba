// The demo from start to exit: the question, the display, the pictures, the frame loop and the shutdown.
#pragma once

namespace demo {

constexpr const char* TITLE = "Merry Xmas - Code: Rulk aka Helmrik Gaspo";
constexpr const char* QUESTION = "Do you want run the demo in Fullscreen?";

// Returns the process exit code: 0 after Escape, the close box or Cancel; 1, after one line on stderr
// saying why, when the question, the full screen or the window cannot be shown.
int run_demo();

}  // namespace demo
