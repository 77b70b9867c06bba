// The SDL2 back end: window, full screen, events, message box and frames drawn in place; on X11 Escape is
// also read from the global key map and from raw key presses, so it counts whichever window has the focus.
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/display.h"

namespace platform {
namespace {

// Full screen draws into the locked streaming texture that the renderer scales to the mode (its software
// and OpenGL renderers lock the same staging memory every time, so the picture is kept); a window draws
// into its own surface, which goes to the screen as it is. Only a window surface of another size or
// format (a window cut to the screen) gets a frame of our own, copied into it when shown.
struct Sdl2State {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;  // full screen only
  SDL_Texture* texture = nullptr;
  bool fullscreen = false;
  bool windowed_surface = false;  // attach_surface succeeded
  bool texture_locked = false;
  bool drew_in_spare = false;     // this frame went to `spare`
  std::vector<uint32_t> spare;
  int width = 0;
  int height = 0;
  Display* x11 = nullptr;  // our own connection, only to read the keyboard
  KeyCode escape_keycode = 0;
  int xinput_opcode = -1;  // raw key presses arrive on the connection when the server has XInput 2
};
Sdl2State sdl;
std::atomic<bool> escape_latch{false};
std::string last_error;

// Keeps SDL's reason for the failure that just happened; returns false for the caller to pass on.
bool fail() {
  last_error = SDL_GetError();
  return false;
}

bool fail(const char* reason) {
  last_error = reason;
  return false;
}

// Raw key presses reach every client that asks for them on the root window, whichever window has the
// focus, so a tap too short to be seen in the key map between two frames is still counted.
void listen_for_raw_keys() {
  int event, error, major = 2, minor = 0;
  if (!XQueryExtension(sdl.x11, "XInputExtension", &sdl.xinput_opcode, &event, &error) ||
      XIQueryVersion(sdl.x11, &major, &minor) != Success) {
    sdl.xinput_opcode = -1;
    return;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(sdl.x11, DefaultRootWindow(sdl.x11), &mask, 1);
  XFlush(sdl.x11);
}

// Takes every raw key press that has arrived; an Escape among them sets the latch.
void read_raw_keys() {
  if (sdl.x11 == nullptr || sdl.xinput_opcode < 0) return;
  while (XPending(sdl.x11) > 0) {
    XEvent event;
    XNextEvent(sdl.x11, &event);
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != sdl.xinput_opcode) continue;
    if (!XGetEventData(sdl.x11, cookie)) continue;
    if (cookie->evtype == XI_RawKeyPress &&
        static_cast<const XIRawEvent*>(cookie->data)->detail == sdl.escape_keycode)
      escape_latch = true;
    XFreeEventData(sdl.x11, cookie);
  }
}

// Sees every event as SDL queues it, so a press is noticed even while the queue is read one event a pass.
int watch_escape(void*, SDL_Event* event) {
  if (event->type == SDL_KEYDOWN && event->key.keysym.scancode == SDL_SCANCODE_ESCAPE) escape_latch = true;
  return 1;
}

// Drivers that open without any screen to show on; for the demo that is no display at all.
bool shows_nothing(const char* driver) {
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "evdev") == 0;
}

bool init() {
  // Ctrl+C and SIGTERM must end the program even in full screen, where close requests are ignored.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a Wayland display named, trying Wayland only prints complaints; an explicit choice still wins.
  if (std::getenv("WAYLAND_DISPLAY") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,KMSDRM");
  // The window's own surface is copied to the screen as it is, not through a graphics driver.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail();
  if (shows_nothing(SDL_GetCurrentVideoDriver())) {
    last_error = std::string("SDL's video driver \"") + SDL_GetCurrentVideoDriver() + "\" has no screen";
    SDL_Quit();
    return false;
  }
  // Only events that matter stay in the queue, which the demo reads one per frame.
  for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_TEXTINPUT,
                      SDL_TEXTEDITING, SDL_KEYUP})
    SDL_EventState(type, SDL_IGNORE);
  escape_latch = false;
  SDL_AddEventWatch(watch_escape, nullptr);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    sdl.x11 = XOpenDisplay(nullptr);
    if (sdl.x11 != nullptr) {
      sdl.escape_keycode = XKeysymToKeycode(sdl.x11, XK_Escape);
      listen_for_raw_keys();
    }
  }
  return true;
}

void close_display() {
  if (sdl.texture_locked) SDL_UnlockTexture(sdl.texture);
  if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
  if (sdl.renderer != nullptr) SDL_DestroyRenderer(sdl.renderer);
  if (sdl.window != nullptr) SDL_DestroyWindow(sdl.window);
  if (sdl.fullscreen) SDL_ShowCursor(SDL_ENABLE);
  // Clicks matter only to the question window.
  SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_IGNORE);
  SDL_EventState(SDL_MOUSEBUTTONUP, SDL_IGNORE);
  Display* x11 = sdl.x11;
  KeyCode escape = sdl.escape_keycode;
  int xinput = sdl.xinput_opcode;
  sdl = Sdl2State{};
  sdl.x11 = x11;
  sdl.escape_keycode = escape;
  sdl.xinput_opcode = xinput;
}

void shutdown() {
  close_display();
  SDL_DelEventWatch(watch_escape, nullptr);
  if (sdl.x11 != nullptr) XCloseDisplay(sdl.x11);
  sdl = Sdl2State{};
  SDL_Quit();
}

int message_box(const char* title, const char* text) {
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
      {0, IDNO, "No"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.title = title;
  box.message = text;
  box.numbuttons = 3;
  box.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    fail();
    return 0;
  }
  return pressed == IDYES || pressed == IDNO ? pressed : IDCANCEL;  // closing the box is Cancel
}

bool make_renderer(Uint32 flags) {
  sdl.renderer = SDL_CreateRenderer(sdl.window, -1, flags);
  if (sdl.renderer == nullptr) return fail();
  sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, sdl.width,
                                  sdl.height);
  return sdl.texture != nullptr || fail();
}

QuestionInput::Key question_key(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return QuestionInput::ENTER;
    case SDLK_ESCAPE:
      return QuestionInput::ESCAPE;
    case SDLK_SPACE:
      return QuestionInput::SPACE;
    case SDLK_TAB:
      return (key.mod & KMOD_SHIFT) != 0 ? QuestionInput::PREVIOUS : QuestionInput::NEXT;
    case SDLK_RIGHT:
    case SDLK_DOWN:
      return QuestionInput::NEXT;
    case SDLK_LEFT:
    case SDLK_UP:
      return QuestionInput::PREVIOUS;
    default:
      return QuestionInput::OTHER;
  }
}

// Polls instead of SDL_WaitEventTimeout: while waiting, SDL sends each new event a wake-up message to
// the window on a second X connection, and one still on its way when the window closes ends the process
// with an X error (BadWindow in X_SendEvent) at SDL_Quit.
bool poll_for(SDL_Event* event, int wait_ms) {
  const Uint32 start = SDL_GetTicks();
  for (;;) {
    if (SDL_PollEvent(event) != 0) return true;
    if (static_cast<int>(SDL_GetTicks() - start) >= wait_ms) return false;
    SDL_Delay(5);
  }
}

QuestionInput next_question_input(int wait_ms) {
  QuestionInput input;
  SDL_Event event;
  if (!poll_for(&event, wait_ms)) return input;
  switch (event.type) {
    case SDL_QUIT:
      input.kind = QuestionInput::CLOSE;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) input.kind = QuestionInput::CLOSE;
      break;
    case SDL_KEYDOWN:
      input.kind = QuestionInput::KEY;
      input.key = question_key(event.key.keysym);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) break;
      input.kind = event.type == SDL_MOUSEBUTTONDOWN ? QuestionInput::PRESS : QuestionInput::RELEASE;
      input.x = event.button.x;
      input.y = event.button.y;
      break;
    default:
      break;
  }
  return input;
}

// On X11 a full-screen request is carried out by the window manager; without one the window would
// keep its size, so then a borderless window covering the screen stands in for it.
bool x11_without_window_manager() {
  if (sdl.x11 == nullptr) return false;
  const Atom check = XInternAtom(sdl.x11, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return true;
  Atom type;
  int format;
  unsigned long count = 0, left;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(sdl.x11, DefaultRootWindow(sdl.x11), check, 0, 1, False, XA_WINDOW, &type, &format,
                         &count, &left, &data) == Success &&
      data != nullptr)
    XFree(data);
  return count == 0;
}

bool open_fullscreen(int width, int height, const char* title) {
  sdl.width = width;
  sdl.height = height;
  sdl.fullscreen = true;
  SDL_Rect screen;
  if (x11_without_window_manager() && SDL_GetDisplayBounds(0, &screen) == 0) {
    sdl.window = SDL_CreateWindow(title, screen.x, screen.y, screen.w, screen.h, SDL_WINDOW_BORDERLESS);
  } else {
    sdl.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_FULLSCREEN);
  }
  if (sdl.window == nullptr) {
    // No such mode: the desktop's own, showing the picture scaled with its aspect kept.
    sdl.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  if (sdl.window == nullptr) return fail();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (!make_renderer(SDL_RENDERER_PRESENTVSYNC)) {
    const std::string reason = last_error;
    close_display();
    return fail(reason.c_str());
  }
  // When the mode granted is not exactly the one asked for, scale with the aspect kept.
  SDL_RenderSetLogicalSize(sdl.renderer, width, height);
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

bool open_window(int client_width, int client_height, const char* title, bool centred, int x, int y) {
  sdl.width = client_width;
  sdl.height = client_height;
  int px = centred ? SDL_WINDOWPOS_CENTERED : x, py = centred ? SDL_WINDOWPOS_CENTERED : y;
  // Not resizable: the window manager offers no maximise, only the close box (and what it insists on).
  sdl.window = SDL_CreateWindow(title, px, py, client_width, client_height, SDL_WINDOW_HIDDEN);
  if (sdl.window == nullptr) return fail();
  SDL_Rect desktop;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(sdl.window), &desktop) == 0) {
    SDL_GetWindowBordersSize(sdl.window, &top, &left, &bottom, &right);
    const int frame_width = client_width + left + right, frame_height = client_height + top + bottom;
    if (frame_width > desktop.w || frame_height > desktop.h) {
      // Too big for the screen: the frame is cut to it and placed at its top-left corner.
      SDL_SetWindowPosition(sdl.window, desktop.x + left, desktop.y + top);
      SDL_SetWindowSize(sdl.window, std::min(client_width, desktop.w - left - right),
                        std::min(client_height, desktop.h - top - bottom));
    }
  }
  SDL_ShowWindow(sdl.window);
  return true;
}

void* native_window() { return sdl.window; }

bool attach_surface(int x, int y, int width, int height) {
  if (x != 0 || y != 0 || width != sdl.width || height != sdl.height)
    return fail("the surface must fill the window's client area");
  if (SDL_GetWindowSurface(sdl.window) == nullptr) return fail();
  sdl.windowed_surface = true;
  return true;
}

bool open_question_window(int width, int height, const char* title) {
  sdl.width = width;
  sdl.height = height;
  sdl.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (sdl.window == nullptr) return fail();
  if (!attach_surface(0, 0, width, height)) {
    const std::string reason = last_error;
    close_display();
    return fail(reason.c_str());
  }
  SDL_EventState(SDL_MOUSEBUTTONDOWN, SDL_ENABLE);
  SDL_EventState(SDL_MOUSEBUTTONUP, SDL_ENABLE);
  SDL_RaiseWindow(sdl.window);
  return true;
}

int next_event() {
  SDL_Event event;
  if (SDL_PollEvent(&event) == 0) return 0;
  if (event.type == SDL_QUIT) return EVENT_CLOSE;
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) return EVENT_CLOSE;
  return 0;
}

void discard_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
  }
}

// Our pixels are 0x00RRGGBB, which is SDL's RGB888 (XRGB8888).
bool takes_our_pixels(const SDL_Surface* surface) {
  return surface != nullptr && surface->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(surface) &&
         surface->pitch % 4 == 0;
}

Frame begin_frame() {
  sdl.drew_in_spare = false;
  if (sdl.fullscreen) {
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl.texture == nullptr || SDL_LockTexture(sdl.texture, nullptr, &pixels, &pitch) != 0) return Frame{};
    sdl.texture_locked = true;
    return Frame{static_cast<uint32_t*>(pixels), sdl.width, sdl.height, pitch / 4};
  }
  if (!sdl.windowed_surface) return Frame{};
  // Asked for every frame: SDL makes the surface anew when the window's size has changed.
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
  if (takes_our_pixels(surface) && surface->w == sdl.width && surface->h == sdl.height)
    return Frame{static_cast<uint32_t*>(surface->pixels), sdl.width, sdl.height, surface->pitch / 4};
  sdl.spare.resize(static_cast<size_t>(sdl.width) * sdl.height);
  sdl.drew_in_spare = true;
  return Frame{sdl.spare.data(), sdl.width, sdl.height, sdl.width};
}

void end_frame() {
  if (sdl.fullscreen) {
    if (!sdl.texture_locked) return;
    SDL_UnlockTexture(sdl.texture);
    sdl.texture_locked = false;
    SDL_RenderClear(sdl.renderer);
    SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(sdl.renderer);
    return;
  }
  if (!sdl.windowed_surface) return;
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
  if (surface == nullptr) return;
  if (sdl.drew_in_spare) {
    // One to one; a window cut to the screen shows the top-left.
    if (SDL_LockSurface(surface) != 0) return;
    SDL_ConvertPixels(std::min(sdl.width, surface->w), std::min(sdl.height, surface->h), SDL_PIXELFORMAT_RGB888,
                      sdl.spare.data(), sdl.width * 4, surface->format->format, surface->pixels, surface->pitch);
    SDL_UnlockSurface(surface);
  }
  SDL_UpdateWindowSurface(sdl.window);
}

int refresh_rate() {
  SDL_DisplayMode mode;
  if (sdl.window == nullptr || SDL_GetWindowDisplayMode(sdl.window, &mode) != 0) return 0;
  return mode.refresh_rate;
}

bool escape_down() {
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  if (keys != nullptr && keys[SDL_SCANCODE_ESCAPE]) return true;
  if (sdl.x11 == nullptr || sdl.escape_keycode == 0) return false;
  char map[32];
  XQueryKeymap(sdl.x11, map);
  return (map[sdl.escape_keycode >> 3] >> (sdl.escape_keycode & 7)) & 1;
}

bool escape_pressed_since() {
  read_raw_keys();
  return escape_latch.exchange(false);
}

const char* error() { return last_error.c_str(); }

}  // namespace

const DisplayBackend& sdl2_display() {
  static const DisplayBackend backend{
      .name = "sdl2",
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
