// Start-up, the message box, the full screen and the window, events, presenting and shutdown.
#include "platform/display/display.h"

#include <algorithm>

#include "platform/display/display_state.h"

namespace platform {
namespace {

const DisplayBackend* chosen_backend = nullptr;

bool backend_ready() { return display_state().backend_ready; }

void surface_opened() {
  DisplayState& state = display_state();
  state.surface_open = true;
  state.frame_begun = false;
  state.frame_cleared = false;
  state.surface = Surface{};
  state.limiter.reset();
}

bool size_acceptable(int width, int height) { return picture_size_allowed(width, height); }

}  // namespace

DisplayState& display_state() {
  static DisplayState state;
  return state;
}

const Surface& drawing_surface() {
  DisplayState& state = display_state();
  if (state.surface_open && !state.frame_begun) {
    const Frame frame = state.backend->begin_frame();
    state.frame_begun = true;
    state.surface = frame.pixels != nullptr ? Surface{frame.pixels, frame.width, frame.height, frame.pitch}
                                            : Surface{};
    if (frame.pixels != nullptr && !state.frame_cleared) {
      for (int y = 0; y < frame.height; ++y)
        std::fill_n(frame.pixels + static_cast<size_t>(y) * frame.pitch, frame.width, 0u);
      state.frame_cleared = true;
    }
  }
  return state.surface;
}

Surface back_buffer() { return drawing_surface(); }

void select_display_backend(const DisplayBackend& backend) { chosen_backend = &backend; }

int platform_init() {
  DisplayState& state = display_state();
  if (state.backend_ready) return 1;
  state.backend = chosen_backend != nullptr ? chosen_backend : &default_display_backend();
  state.backend_ready = state.backend->init();
  return state.backend_ready ? 1 : 0;
}

int message_box(const char* title, const char* text, int buttons) {
  if (!backend_ready() || buttons != MB_YESNOCANCEL) return 0;
  return display_state().backend->message_box(title, text);
}

void display_init() { display_state().display_ready = backend_ready(); }
void rotated_sprite_init() { display_state().rotation_ready = display_state().display_ready; }

int fullscreen_open(int width, int height, int depth, const char* title) {
  DisplayState& state = display_state();
  if (!state.display_ready || state.fullscreen || state.window_open) return 0;
  if (depth != 32 || !size_acceptable(width, height)) return 0;
  if (!state.backend->open_fullscreen(width, height, title)) return 0;
  state.fullscreen = true;
  surface_opened();
  // The flip waits for the vertical blank; a limiter just above the refresh rate never holds it back,
  // yet keeps the rate sane where the system does not wait (some virtual and remote screens).
  const int refresh = state.backend->refresh_rate();
  state.limiter.set_rate(static_cast<uint32_t>(refresh > 0 ? refresh + 1 : WINDOWED_FRAMES_PER_SECOND));
  return 1;
}

int window_open(int number, int x, int y, int client_width, int client_height, const char* title,
                uint32_t style) {
  DisplayState& state = display_state();
  if (number != 0 || !state.display_ready || state.fullscreen || state.window_open) return 0;
  if (!size_acceptable(client_width, client_height)) return 0;
  if (!state.backend->open_window(client_width, client_height, title, (style & WINDOW_CENTRED) != 0, x, y))
    return 0;
  state.window_open = true;
  return 1;
}

void* window_handle(int number) {
  const DisplayState& state = display_state();
  return number == 0 && state.window_open ? state.backend->native_window() : nullptr;
}

int window_surface_open(void* window, int x, int y, int width, int height, int stretch, int right_margin,
                        int bottom_margin) {
  DisplayState& state = display_state();
  if (!state.window_open || window == nullptr || window != state.backend->native_window()) return 0;
  if (stretch != 0 || right_margin != 0 || bottom_margin != 0 || !size_acceptable(width, height)) return 0;
  if (!state.backend->attach_surface(x, y, width, height)) return 0;
  surface_opened();
  return 1;
}

int poll_window_event() {
  const DisplayState& state = display_state();
  return state.window_open ? state.backend->next_event() : 0;
}

void present_frame() {
  DisplayState& state = display_state();
  if (!state.surface_open) return;
  drawing_surface();  // a frame nothing was drawn into shows the previous picture again
  if (state.fullscreen) state.backend->discard_events();  // close requests included: they are ignored
  sleep_until_ns(state.limiter.present_time(monotonic_ns()));
  state.backend->end_frame();
  state.frame_begun = false;
  state.surface = Surface{};
}

void platform_shutdown() {
  DisplayState& state = display_state();
  if (state.backend_ready) {
    state.backend->close_display();
    state.backend->shutdown();
  }
  state = DisplayState{};  // sprites give their memory back; the frame was the back end's
}

}  // namespace platform
