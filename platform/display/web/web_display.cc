// The web back end: a canvas in the page, an HTML dialog for the question, Escape and full screen
// from the browser's events; the page side is web_display.js.
//
// The demo's frame loop stays a plain loop: presenting a frame waits for the browser's next
// animation frame, handing the page back to the browser meanwhile (Asyncify), so the loop runs once
// per displayed frame and the page stays responsive.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/display.h"

namespace platform {
namespace {

// The frame we draw into (0x00RRGGBB words) and its copy as the canvas wants it (R, G, B, A bytes).
struct CanvasFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> rgba;
};
CanvasFrame canvas;

// clang-format off
EM_JS(int, js_display_init, (), { return XmasDisplay.init() ? 1 : 0; });
EM_JS(double, js_display_seed, (), { return XmasDisplay.seed(); });
EM_ASYNC_JS(int, js_display_ask, (const char* title, const char* text), {
  return await XmasDisplay.ask(UTF8ToString(title), UTF8ToString(text));
});
EM_JS(int, js_display_open, (int width, int height, const char* title, int fullscreen), {
  return XmasDisplay.open(width, height, UTF8ToString(title), fullscreen !== 0) ? 1 : 0;
});
EM_JS(void, js_display_present, (const uint8_t* rgba, int width, int height), {
  XmasDisplay.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_ASYNC_JS(void, js_display_next_frame, (), { await XmasDisplay.nextFrame(); });
EM_JS(int, js_display_escape_down, (), { return XmasDisplay.escapeDown ? 1 : 0; });
EM_JS(int, js_display_escape_pressed, (), { return XmasDisplay.takeEscapePress() ? 1 : 0; });
EM_JS(void, js_display_close, (), { XmasDisplay.close(); });
EM_JS(void, js_display_shutdown, (), { XmasDisplay.shutdown(); });
// clang-format on

bool init() {
  if (js_display_init() == 0) return false;
  // A page may fix the snow's start (tests compare the canvas with a frame drawn natively).
  const double seed = js_display_seed();
  if (seed >= 0) random_seed(static_cast<uint64_t>(seed));
  return true;
}

void shutdown() { js_display_shutdown(); }

int message_box(const char* title, const char* text) { return js_display_ask(title, text); }

// The HTML dialog is always there, so the display layer never needs a question window of its own.
bool open_question_window(int, int, const char*) { return false; }
QuestionInput next_question_input(int) { return QuestionInput{}; }

bool open_canvas(int width, int height, const char* title, bool fullscreen) {
  if (js_display_open(width, height, title, fullscreen ? 1 : 0) == 0) return false;
  canvas.width = width;
  canvas.height = height;
  canvas.pixels.assign(static_cast<size_t>(width) * height, 0);
  canvas.rgba.assign(static_cast<size_t>(width) * height, 0);
  return true;
}

bool open_fullscreen(int width, int height, const char* title) { return open_canvas(width, height, title, true); }

bool open_window(int client_width, int client_height, const char* title, bool, int, int) {
  return open_canvas(client_width, client_height, title, false);
}

int canvas_token;  // its address stands for the window handle
void* native_window() { return &canvas_token; }

bool attach_surface(int x, int y, int width, int height) {
  return x == 0 && y == 0 && width == canvas.width && height == canvas.height;
}

int next_event() { return 0; }  // a page has no close box; leaving it ends everything at once
void discard_events() {}

Frame begin_frame() {
  if (canvas.pixels.empty()) return Frame{};
  return Frame{canvas.pixels.data(), canvas.width, canvas.height, canvas.width};
}

// Puts the frame on the canvas, then waits for the browser's next animation frame.
void end_frame() {
  if (canvas.pixels.empty()) return;
  const size_t count = canvas.pixels.size();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = canvas.pixels[i];
    canvas.rgba[i] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
  }
  js_display_present(reinterpret_cast<const uint8_t*>(canvas.rgba.data()), canvas.width, canvas.height);
  js_display_next_frame();
}

int refresh_rate() { return 0; }  // the animation frames pace us; the limiter only caps at 61
bool escape_down() { return js_display_escape_down() != 0; }
bool escape_pressed_since() { return js_display_escape_pressed() != 0; }

void close_display() {
  js_display_close();
  canvas = CanvasFrame{};
}

const char* error() { return ""; }  // the page says nothing more than the display layer does

}  // namespace

const DisplayBackend& web_display() {
  static const DisplayBackend backend{
      .name = "web",
      .init = init,
      .shutdown = shutdown,
      .message_box = message_box,
      .open_question_window = open_question_window,
      .next_question_input = next_question_input,
      .open_fullscreen = open_fullscreen,
      .open_window = open_window,
      .native_window = native_window,
      .attach_surface = attach_surface,
      .next_event = next_event,
      .discard_events = discard_events,
      .begin_frame = begin_frame,
      .end_frame = end_frame,
      .refresh_rate = refresh_rate,
      .escape_down = escape_down,
      .escape_pressed_since = escape_pressed_since,
      .close_display = close_display,
      .error = error,
  };
  return backend;
}

}  // namespace platform
