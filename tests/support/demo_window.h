// The demo's scene in an 800x600 window of the headless display, for the tests that draw it.
#pragma once

#include <string>

namespace test_support {

// Starts the headless display afresh, opens the window and loads the demo's pictures as the demo
// does. False with *why when a step fails; platform::platform_shutdown() ends it either way.
bool open_demo_window(const char* title, std::string* why);

}  // namespace test_support
