// The demo from start to exit: the question, the display, the pictures, the frame loop and the shutdown.
#pragma once

namespace demo {

constexpr const char* TITLE = "Merry Xmas - Code: Rulk aka Helmrik Gaspo";
constexpr const char* QUESTION = "Do you want run the demo in Fullscreen?";

// Returns the process exit code: 0 after Escape, the close box or Cancel; 1 when no display can be opened.
int run_demo();

}  // namespace demo
