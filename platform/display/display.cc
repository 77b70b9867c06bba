// Start-up, the message box, the full screen and the window, events, presenting and shutdown.
#include "platform/display/display.h"

#include "platform/display/display_state.h"

namespace platform {
namespace {

const DisplayBackend* chosen_backend = nullptr;

bool backend_ready() { return display_state().backend_ready; }

void allocate_back_buffer(int width, int height) {
  DisplayState& state = display_state();
  state.back_buffer.assign(static_cast<size_t>(width) * height, 0);
  state.surface = {state.back_buffer.data(), width, height};
  state.limiter.reset();
}

bool size_acceptable(int width, int height) { return picture_size_allowed(width, height); }

}  // namespace

DisplayState& display_state() {
  static DisplayState state;
  return state;
}

Surface back_buffer() { return display_state().surface; }

void select_display_backend(const DisplayBackend& backend) { chosen_backend = &backend; }

int platform_init() {
  DisplayState& state = display_state();
  if (state.backend_ready) return 1;
  state.backend = chosen_backend != nullptr ? chosen_backend : &sdl2_backend();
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
  allocate_back_buffer(width, height);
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
  allocate_back_buffer(width, height);
  return 1;
}

int poll_window_event() {
  const DisplayState& state = display_state();
  return state.window_open ? state.backend->next_event() : 0;
}

void present_frame() {
  DisplayState& state = display_state();
  if (state.surface.pixels == nullptr) return;
  const Surface& frame = state.surface;
  if (state.fullscreen) state.backend->discard_events();  // close requests included: they are ignored
  sleep_until_ns(state.limiter.present_time(monotonic_ns()));
  state.backend->present(frame.pixels, frame.width, frame.height);
}

void platform_shutdown() {
  DisplayState& state = display_state();
  if (state.backend_ready) {
    state.backend->close_display();
    state.backend->shutdown();
  }
  state = DisplayState{};  // sprites and the back buffer give their memory back
}

}  // namespace platform
