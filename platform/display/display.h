// The display layer's operations: windows, the back buffer, numbered sprites, window events, the message box.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/display/message_box_answers.h"

namespace platform {

// message_box's buttons, with the value of the Windows dialog's (its answers: message_box_answers.h).
constexpr int MB_YESNOCANCEL = 3;

// window_open styles: a title bar whose only button is the close box, centred on the desktop.
constexpr uint32_t WINDOW_TITLE_AND_CLOSE = 1;
constexpr uint32_t WINDOW_CENTRED = 2;

constexpr int LOAD_AS_TEXTURE = 4;  // sprite_load mode: the picture may back a rotated sprite
constexpr int ROTATE_ABSOLUTE = 0;  // rotated_sprite_angle mode: replace the angle
constexpr int EVENT_CLOSE = 16;     // poll_window_event: the user asked to close the window

// Returns 1 when a display can be reached, 0 when none can (nothing else works then).
int platform_init();

// Modal question; returns IDYES, IDNO or IDCANCEL (Escape or closing the box), 0 when it cannot be shown.
// The system's dialog comes first; where it cannot be shown, the question is drawn in a window of our own.
int message_box(const char* title, const char* text, int buttons);

// Why the last of platform_init, message_box, fullscreen_open, window_open and window_surface_open that
// failed did so, with the graphics library's own words; "" when none failed.
const char* display_error();

void display_init();
void rotated_sprite_init();

// Exclusive full screen of width x height; falls back to a desktop full screen showing the
// picture scaled with its aspect kept. Returns 1 on success.
int fullscreen_open(int width, int height, int depth, const char* title);

// A fixed-size window with a client area of exactly client_width x client_height; with WINDOW_CENTRED
// x and y are replaced by the centred position. Only window 0 exists.
int window_open(int number, int x, int y, int client_width, int client_height, const char* title,
                uint32_t style);
void* window_handle(int number);

// The width x height back buffer shown at x, y of the window's client area; stretch and margins must be 0.
int window_surface_open(void* window, int x, int y, int width, int height, int stretch, int right_margin,
                        int bottom_margin);

void enable_jpeg_decoding();
void enable_png_decoding();

// Decodes the BMP, JPEG or PNG picture at address into sprite number; the picture's own structure
// tells where it ends. Returns 1 on success; on failure the number is left empty and draws nothing.
int sprite_load(int number, const void* address, int mode);
// The same for a picture whose byte length is known; nothing past byte_count is read.
int sprite_load_bytes(int number, const void* data, size_t byte_count, int mode);

// A rotatable quad of the sprite's size, drawn from the sprite's pixels. Returns 1 on success.
int rotated_sprite_create(int number, int sprite);

// colour is an rgb() value; pixels of exactly that colour are not drawn (black by default).
void sprite_color_key(int number, uint32_t colour);
constexpr uint32_t rgb(int red, int green, int blue) {
  return static_cast<uint32_t>(red) + 256u * static_cast<uint32_t>(green) + 65536u * static_cast<uint32_t>(blue);
}

void sprite_draw(int number, int x, int y);
void sprite_draw_keyed(int number, int x, int y);

// Around a run of rotated_sprite_draw calls. Every draw of a frame is kept and painted with the others
// when the frame is shown, so here they change nothing.
void rotated_batch_begin();
void rotated_batch_end();
// The angle is reduced by the remainder of 360, sign kept; positive turns clockwise.
void rotated_sprite_angle(int number, int degrees, int mode);
// Unrotated top-left at x, y; key texels left out, the others blended at opacity/255.
void rotated_sprite_draw(int number, int x, int y, int opacity);

// Never waits; takes one event per call and returns EVENT_CLOSE for a close request, else 0.
int poll_window_event();

// Shows the back buffer: full screen flips at vertical blank, the window gets at most 61 frames per second.
void present_frame();

// Uniform in 0..max inclusive; seeded from the clock at first use unless random_seed came first.
int random_int(int max);
void random_seed(uint64_t seed);

// Releases windows, sprites, the display and the keyboard; platform_init may follow again.
void platform_shutdown();

}  // namespace platform
