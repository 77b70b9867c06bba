// The demo's scene in an 800x600 headless window, set up as the demo sets up its own.
#include "tests/support/demo_window.h"

#include "demo/pictures.h"
#include "platform/display/backend.h"
#include "platform/display/display.h"
#include "platform/display/display_state.h"
#include "platform/display/headless/headless_display.h"

namespace test_support {

bool open_demo_window(const char* title, std::string* why) {
  using namespace platform;
  headless::reset();
  select_display_backend(headless_display());
  if (!platform_init()) {
    *why = "the headless display does not start";
    return false;
  }
  display_init();
  rotated_sprite_init();
  if (!window_open(0, 0, 0, 800, 600, title, WINDOW_TITLE_AND_CLOSE | WINDOW_CENTRED) ||
      !window_surface_open(window_handle(0), 0, 0, 800, 600, 0, 0, 0)) {
    *why = "the headless window does not open";
    return false;
  }
  if (!demo::load_pictures()) {
    *why = "a demo picture does not load";
    return false;
  }
  return true;
}

}  // namespace test_support
