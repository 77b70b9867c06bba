// The contract a display back end (SDL2, headless, later Win32) fulfils for the display layer.
#pragma once

#include <cstdint>

namespace platform {

// Pixels handed to a back end are 32-bit 0x00RRGGBB, rows of exactly `width` pixels.
struct DisplayBackend {
  const char* name;
  bool (*init)();  // false: no display reachable
  void (*shutdown)();
  // IDYES, IDNO or IDCANCEL; 0 when the question cannot be shown.
  int (*message_box)(const char* title, const char* text);
  bool (*open_fullscreen)(int width, int height, const char* title);
  bool (*open_window)(int client_width, int client_height, const char* title, bool centred, int x, int y);
  void* (*native_window)();
  bool (*attach_surface)(int x, int y, int width, int height);
  int (*next_event)();       // one event per call: EVENT_CLOSE, or 0 for any other or none
  void (*discard_events)();  // full screen: handle everything pending, close requests included
  // Shows the frame; in full screen the flip waits for the vertical blank where the system offers that.
  void (*present)(const uint32_t* pixels, int width, int height);
  int (*refresh_rate)();  // of the full-screen mode in Hz, 0 when unknown
  bool (*escape_down)();         // held now
  bool (*escape_pressed_since)(); // pressed since the previous call; clears the latch
  void (*close_display)();
};

const DisplayBackend& sdl2_backend();
const DisplayBackend& headless_backend();

// Chooses the back end used from the next platform_init on (SDL2 unless changed).
void select_display_backend(const DisplayBackend& backend);

}  // namespace platform
