// The contract a display back end (SDL2 with X11, headless, Win32, the web) fulfils for the display layer.
#pragma once

#include <cstdint>

namespace platform {

// The memory of the picture a back end shows next: 32-bit 0x00RRGGBB pixels, width x height of them,
// row y starting at pixels + y * pitch (pitch >= width, counted in pixels). The display layer draws
// straight into it, so nothing is copied on the way to the screen that the back end need not copy.
struct Frame {
  uint32_t* pixels = nullptr;  // null: no frame this time; the display layer draws nothing until the next
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// Presenting, in one frame's life:
//   begin_frame  once a display or window surface is open, before anything is drawn into the frame;
//                returns where to draw. The address and pitch may differ from frame to frame, so the
//                display layer asks anew for every frame. The pixels are those the previous frame left
//                (a back end keeps one picture that it shows rather than flipping between two); the
//                first frame after opening starts undefined and the display layer clears it.
//   end_frame    shows what was drawn (full screen: flipped at the vertical blank where the system offers
//                that); the frame's memory may not be touched afterwards.
// Every begin_frame is followed by one end_frame before the next begin_frame; close_display may come
// between them and then discards the frame. Both run on the thread that opened the display.
// A Win32 DIB section or a web canvas's pixel buffer fits as they are: begin_frame hands out the bits
// with their stride, end_frame blits or puts them to the window.

// What the fallback question's own window reports, one input at a time.
struct QuestionInput {
  enum Kind { NONE, KEY, PRESS, RELEASE, CLOSE };  // PRESS, RELEASE: the main mouse button at x, y
  enum Key { OTHER, ENTER, ESCAPE, SPACE, NEXT, PREVIOUS };  // NEXT: Tab, Right, Down; PREVIOUS: the reverse
  Kind kind = NONE;
  Key key = OTHER;
  int x = 0, y = 0;  // in the window's client area
};

struct DisplayBackend {
  const char* name;  // named in the error when init fails
  bool (*init)();  // false: no display reachable
  void (*shutdown)();
  // The system's own dialog: IDYES, IDNO or IDCANCEL; 0 when it cannot be shown.
  int (*message_box)(const char* title, const char* text);
  // Where the system dialog fails, the question is drawn by the display layer in a window of this
  // client size: centred, fixed, taking keys and clicks; drawn through begin_frame and end_frame, closed
  // with close_display.
  bool (*open_question_window)(int width, int height, const char* title);
  QuestionInput (*next_question_input)(int wait_ms);  // waits at most wait_ms; NONE when nothing came
  // Either opening, when it succeeds, makes a width x height frame available through begin_frame.
  bool (*open_fullscreen)(int width, int height, const char* title);
  bool (*open_window)(int client_width, int client_height, const char* title, bool centred, int x, int y);
  void* (*native_window)();
  bool (*attach_surface)(int x, int y, int width, int height);
  int (*next_event)();       // one event per call: EVENT_CLOSE, or 0 for any other or none
  void (*discard_events)();  // full screen: handle everything pending, close requests included
  Frame (*begin_frame)();
  void (*end_frame)();
  int (*refresh_rate)();  // of the full-screen mode in Hz, 0 when unknown
  bool (*escape_down)();         // held now
  bool (*escape_pressed_since)(); // pressed since the previous call; clears the latch
  void (*close_display)();
  const char* (*error)();  // the graphics library's own words for its last failure, "" when none
};

const DisplayBackend& sdl2_display();
const DisplayBackend& win32_display();
const DisplayBackend& headless_display();
const DisplayBackend& web_display();  // in the browser builds only

// The back end of this build's platform (platform/backends.cmake): SDL2 on Linux, Win32 on Windows,
// the web one in a browser.
const DisplayBackend& default_display_backend();

// Chooses the back end used from the next platform_init on (the default one unless changed).
void select_display_backend(const DisplayBackend& backend);

}  // namespace platform
