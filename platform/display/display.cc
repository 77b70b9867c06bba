// Start-up, the message box, the full screen and the window, events, presenting and shutdown.
#include "platform/display/display.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/display/display_state.h"
#include "platform/display/question_window.h"

namespace platform {
namespace {

// Carries the display from start-up to shutdown over one back end, with everything but this choice
// kept in the single DisplayState. platform_init and then display_init must succeed before a full
// screen or window opens. Opening a drawable surface resets the frame bookkeeping; the first draw
// or present then begins a frame, draws collect in a list, and present_frame paints them, waits
// for the limiter and ends the frame.
const DisplayBackend* chosen_backend = nullptr;

bool backend_ready() { return display_state().backend_ready; }

// Shared by the full screen and the window surface once the back end has opened them. Leaving
// frame_cleared false makes drawing_surface black out the first frame, whose pixels start
// undefined.
void surface_opened() {
  DisplayState& state = display_state();
  state.surface_open = true;
  state.frame_begun = false;
  state.frame_cleared = false;
  state.surface = Surface{};
  state.draws.discard();
  state.limiter.reset();
}

bool size_acceptable(int width, int height) { return picture_size_allowed(width, height); }

// Keeps the reason for a failure; always returns 0, the failing operation's result.
int failed(std::string what, const char* backend_reason = nullptr) {
  std::string& error = display_state().error;
  error = std::move(what);
  // An empty reason is left out, so the text never ends in a bare colon.
  if (backend_reason != nullptr && backend_reason[0] != '\0') error += std::string(": ") + backend_reason;
  return 0;
}

const char* backend_error() {
  const DisplayState& state = display_state();
  return state.backend != nullptr ? state.backend->error() : "";
}

}  // namespace

DisplayState& display_state() {
  static DisplayState state;
  return state;
}

const Surface& drawing_surface() {
  DisplayState& state = display_state();
  // Later calls within a frame return the stored surface. frame_begun is set even when the back
  // end gave no pixels, so it is not asked again until present_frame has ended this frame.
  if (state.surface_open && !state.frame_begun) {
    const Frame frame = state.backend->begin_frame();
    state.frame_begun = true;
    state.surface = frame.pixels != nullptr ? Surface{frame.pixels, frame.width, frame.height, frame.pitch}
                                            : Surface{};
    if (frame.pixels != nullptr && !state.frame_cleared) {
      // Goes row by row because pitch may exceed width: with width 640 and pitch 656, row 2 starts
      // at pixel 1312 and the 16 pixels after each row stay untouched.
      for (int y = 0; y < frame.height; ++y)
        std::fill_n(frame.pixels + static_cast<size_t>(y) * frame.pitch, frame.width, 0u);
      state.frame_cleared = true;
    }
  }
  return state.surface;
}

// Queued draws are painted first, so a caller touching the pixels directly works on top of them,
// in drawing order.
Surface back_buffer() {
  const Surface& surface = drawing_surface();
  run_pending_draws();
  return surface;
}

// With no frame to draw into, the command is dropped rather than kept for a later frame.
void draw_later(const DrawCommand& draw) {
  const Surface& target = drawing_surface();
  if (target.pixels != nullptr) display_state().draws.add(draw, target);
}

void run_pending_draws() {
  DisplayState& state = display_state();
  if (state.frame_begun && state.surface.pixels != nullptr)
    state.draws.run(state.surface);
  else
    state.draws.discard();
}

void select_display_backend(const DisplayBackend& backend) { chosen_backend = &backend; }

// A second call after success changes nothing. After a failure backend_ready stays false, so the
// next call reads the chosen back end again and retries.
int platform_init() {
  DisplayState& state = display_state();
  if (state.backend_ready) return 1;
  state.backend = chosen_backend != nullptr ? chosen_backend : &default_display_backend();
  state.backend_ready = state.backend->init();
  if (!state.backend_ready)
    return failed(std::string("no display can be opened through ") + state.backend->name, backend_error());
  return 1;
}

int message_box(const char* title, const char* text, int buttons) {
  if (!backend_ready()) return failed("no display can be opened");
  if (buttons != MB_YESNOCANCEL) return failed("only the Yes/No/Cancel question is offered");
  const DisplayBackend& backend = *display_state().backend;
  int answer = backend.message_box(title, text);
  if (answer != 0) return answer;
  // Copied before the second attempt, because error() reports the latest failure and the question
  // window may replace it. The final message needs both reasons.
  const std::string system_reason = backend.error();
  answer = ask_in_own_window(backend, title, text);
  if (answer != 0) return answer;
  return failed("the question can be shown neither in the system's dialog (" + system_reason +
                    ") nor in a window of its own",
                backend.error());
}

const char* display_error() { return display_state().error.c_str(); }

void display_init() { display_state().display_ready = backend_ready(); }
void rotated_sprite_init() { display_state().rotation_ready = display_state().display_ready; }

int fullscreen_open(int width, int height, int depth, const char* title) {
  DisplayState& state = display_state();
  // Both flags stay set until platform_shutdown, so a full screen and a window exclude each other
  // and neither opens twice.
  if (!state.display_ready || state.fullscreen || state.window_open) return failed("no display is ready");
  if (depth != 32 || !size_acceptable(width, height)) return failed("no such full-screen mode is offered");
  if (!state.backend->open_fullscreen(width, height, title))
    return failed("the full screen cannot be opened", backend_error());
  state.fullscreen = true;
  surface_opened();
  // The flip waits for the vertical blank; a limiter just above the refresh rate never holds it back,
  // yet keeps the rate sane where the system does not wait (some virtual and remote screens).
  const int refresh = state.backend->refresh_rate();
  // A 60 Hz mode gives a limit of 61; an unknown rate, reported as 0, gives
  // WINDOWED_FRAMES_PER_SECOND.
  state.limiter.set_rate(static_cast<uint32_t>(refresh > 0 ? refresh + 1 : WINDOWED_FRAMES_PER_SECOND));
  return 1;
}

// Opens the window alone. surface_open stays false, so draws are dropped until window_surface_open
// has attached a surface.
int window_open(int number, int x, int y, int client_width, int client_height, const char* title,
                uint32_t style) {
  DisplayState& state = display_state();
  if (number != 0 || !state.display_ready || state.fullscreen || state.window_open)
    return failed("no display is ready for this window");
  if (!size_acceptable(client_width, client_height)) return failed("the window size is out of range");
  if (!state.backend->open_window(client_width, client_height, title, (style & WINDOW_CENTRED) != 0, x, y))
    return failed("the window cannot be opened", backend_error());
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
  // Null is refused separately, since the comparison alone would accept it if the back end had no
  // handle either.
  if (!state.window_open || window == nullptr || window != state.backend->native_window())
    return failed("there is no such window to draw in");
  if (stretch != 0 || right_margin != 0 || bottom_margin != 0 || !size_acceptable(width, height))
    return failed("only an unstretched surface without margins is offered");
  if (!state.backend->attach_surface(x, y, width, height))
    return failed("the window's drawing surface cannot be opened", backend_error());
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
  // Painting comes before the limiter is asked, so its time counts within the frame's period
  // instead of being added to it.
  run_pending_draws();
  if (state.fullscreen) state.backend->discard_events();  // close requests included: they are ignored
  sleep_until_ns(state.limiter.present_time(monotonic_ns()));
  state.backend->end_frame();
  // Forgetting the surface makes the next draw ask for a new frame; the old memory may not be
  // touched after end_frame.
  state.frame_begun = false;
  state.surface = Surface{};
}

void platform_shutdown() {
  DisplayState& state = display_state();
  if (state.backend_ready) {
    // Both calls need the back end pointer, so they come before the state is replaced.
    state.backend->close_display();
    state.backend->shutdown();
  }
  state = DisplayState{};  // sprites give their memory back; the frame was the back end's
}

}  // namespace platform
