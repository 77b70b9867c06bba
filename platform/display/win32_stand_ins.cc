// timeGetTime and GetAsyncKeyState over the monotonic clock and the back end's keyboard.
#include "platform/display/display_state.h"
#include "platform/display/win32_stand_ins.h"

namespace platform {

uint32_t timeGetTime() { return static_cast<uint32_t>(monotonic_ns() / 1000000u); }

int16_t GetAsyncKeyState(int virtual_key) {
  const DisplayState& state = display_state();
  if (virtual_key != VK_ESCAPE || !state.backend_ready) return 0;
  // Query the latch every time so that a press is reported once, as the previous-query bit is.
  bool pressed = state.backend->escape_pressed_since();
  bool down = state.backend->escape_down();
  return static_cast<int16_t>((down ? 0x8000 : 0) | (pressed ? 1 : 0));
}

}  // namespace platform
