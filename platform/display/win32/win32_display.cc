// The Win32 back end: message box, the window and the exclusive full screen, messages, and presenting through a DIB section.
// Ours first: windows.h then defines IDYES and friends as macros of the same values.
#include "platform/display/backend.h"
#include "platform/display/display.h"

#include <windows.h>


namespace platform {

namespace {

constexpr const char* WINDOW_CLASS = "XmasDemoWindow";

struct Win32State {
  HINSTANCE instance = nullptr;
  bool class_registered = false;
  HWND window = nullptr;
  bool fullscreen = false;
  bool mode_changed = false;  // ChangeDisplaySettings set 800x600x32
  bool cursor_hidden = false;
  int width = 0;   // the picture
  int height = 0;
  int surface_x = 0;  // where the picture sits in the client area
  int surface_y = 0;
  int shown_width = 0;  // its size there (scaled in the desktop-sized fallback)
  int shown_height = 0;
  HDC memory_dc = nullptr;
  HBITMAP dib = nullptr;
  HGDIOBJ previous_bitmap = nullptr;
  uint32_t* dib_pixels = nullptr;
  bool close_requested = false;
  bool active = true;  // full screen: false while switched away from
  HRESULT(WINAPI* dwm_flush)() = nullptr;
};

Win32State win;

DEVMODEA wanted_mode(int width, int height) {
  DEVMODEA mode{};
  mode.dmSize = sizeof(mode);
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmBitsPerPel = 32;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
  return mode;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // The window goes when the display closes; the frame loop decides when that is.
      win.close_requested = true;
      return 0;
    case WM_ACTIVATEAPP:
      if (win.fullscreen && win.window == window) {
        win.active = wparam != FALSE;
        if (win.mode_changed) {
          if (win.active) {
            DEVMODEA mode = wanted_mode(win.width, win.height);
            ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
            ShowWindow(window, SW_RESTORE);
          } else {
            ChangeDisplaySettingsA(nullptr, 0);
            ShowWindow(window, SW_MINIMIZE);
          }
        }
      }
      return 0;
    case WM_SETCURSOR:
      if (win.fullscreen && LOWORD(lparam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // every frame covers the client area
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

bool init() {
  win = Win32State{};
  win.instance = GetModuleHandleA(nullptr);
  WNDCLASSA window_class{};
  window_class.style = CS_OWNDC;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = win.instance;
  window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  window_class.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  window_class.lpszClassName = WINDOW_CLASS;
  if (!RegisterClassA(&window_class)) return false;
  win.class_registered = true;
  // DwmFlush waits for the compositor's next frame; older systems have no dwmapi.
  if (HMODULE dwm = LoadLibraryA("dwmapi.dll")) {
    win.dwm_flush = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(dwm, "DwmFlush")));
  }
  return true;
}

void release_surface() {
  if (win.memory_dc) {
    if (win.previous_bitmap) SelectObject(win.memory_dc, win.previous_bitmap);
    DeleteDC(win.memory_dc);
  }
  if (win.dib) DeleteObject(win.dib);
  win.memory_dc = nullptr;
  win.dib = nullptr;
  win.previous_bitmap = nullptr;
  win.dib_pixels = nullptr;
}

void close_display() {
  release_surface();
  if (win.window) DestroyWindow(win.window);
  win.window = nullptr;
  if (win.mode_changed) ChangeDisplaySettingsA(nullptr, 0);
  win.mode_changed = false;
  if (win.cursor_hidden) ShowCursor(TRUE);
  win.cursor_hidden = false;
  win.fullscreen = false;
  win.close_requested = false;
  win.active = true;
}

void shutdown() {
  close_display();
  if (win.class_registered) UnregisterClassA(WINDOW_CLASS, win.instance);
  win = Win32State{};
}

int message_box(const char* title, const char* text) {
  int answer = MessageBoxA(nullptr, text, title, MB_YESNOCANCEL);
  return answer == IDYES || answer == IDNO || answer == IDCANCEL ? answer : 0;
}

// MessageBoxA can always be shown where a window can, so the question never needs a window of our own.
bool open_question_window(int, int, const char*) { return false; }
QuestionInput next_question_input(int) { return QuestionInput{}; }

// The system's own words for the last failure, "" when it gave none.
const char* error() {
  static char text[256];
  const DWORD code = GetLastError();
  DWORD length = code == 0 ? 0
                           : FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                            code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.')) --length;
  text[length] = '\0';
  return text;
}

// A top-down 32-bit DIB section the size of the picture, selected into a memory DC.
bool make_surface(int width, int height) {
  release_surface();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  win.dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!win.dib || !bits) {
    release_surface();
    return false;
  }
  win.memory_dc = CreateCompatibleDC(nullptr);
  if (!win.memory_dc) {
    release_surface();
    return false;
  }
  win.previous_bitmap = SelectObject(win.memory_dc, win.dib);
  win.dib_pixels = static_cast<uint32_t*>(bits);
  win.width = width;
  win.height = height;
  return true;
}

bool open_fullscreen(int width, int height, const char* title) {
  win.width = width;
  win.height = height;
  win.fullscreen = true;
  DEVMODEA mode = wanted_mode(width, height);
  win.mode_changed = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
  // Without the mode: a borderless window over the whole desktop, the picture scaled with its aspect kept.
  int screen_width = GetSystemMetrics(SM_CXSCREEN);
  int screen_height = GetSystemMetrics(SM_CYSCREEN);
  if (win.mode_changed || screen_width <= 0 || screen_height <= 0) {
    screen_width = width;
    screen_height = height;
  }
  win.window = CreateWindowExA(WS_EX_TOPMOST, WINDOW_CLASS, title, WS_POPUP, 0, 0, screen_width, screen_height,
                               nullptr, nullptr, win.instance, nullptr);
  if (!win.window || !make_surface(width, height)) {
    close_display();
    return false;
  }
  if (static_cast<int64_t>(screen_width) * height <= static_cast<int64_t>(screen_height) * width) {
    win.shown_width = screen_width;
    win.shown_height = static_cast<int>(static_cast<int64_t>(screen_width) * height / width);
  } else {
    win.shown_height = screen_height;
    win.shown_width = static_cast<int>(static_cast<int64_t>(screen_height) * width / height);
  }
  win.surface_x = (screen_width - win.shown_width) / 2;
  win.surface_y = (screen_height - win.shown_height) / 2;
  ShowWindow(win.window, SW_SHOW);
  UpdateWindow(win.window);
  SetForegroundWindow(win.window);
  ShowCursor(FALSE);
  win.cursor_hidden = true;
  return true;
}

bool open_window(int client_width, int client_height, const char* title, bool centred, int x, int y) {
  win.width = client_width;
  win.height = client_height;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // no sizing border, no minimise or maximise
  RECT frame{0, 0, client_width, client_height};
  AdjustWindowRect(&frame, style, FALSE);
  int frame_width = frame.right - frame.left;
  int frame_height = frame.bottom - frame.top;
  if (centred) {
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    // Centred; on a screen smaller than the frame, cut to the screen at its top-left corner.
    if (frame_width > screen_width || frame_height > screen_height) {
      if (frame_width > screen_width) frame_width = screen_width;
      if (frame_height > screen_height) frame_height = screen_height;
      x = 0;
      y = 0;
    } else {
      x = (screen_width - frame_width) / 2;
      y = (screen_height - frame_height) / 2;
    }
  }
  win.window = CreateWindowExA(0, WINDOW_CLASS, title, style, x, y, frame_width, frame_height, nullptr, nullptr,
                               win.instance, nullptr);
  if (!win.window) return false;
  ShowWindow(win.window, SW_SHOW);
  UpdateWindow(win.window);
  return true;
}

void* native_window() { return win.window; }

bool attach_surface(int x, int y, int width, int height) {
  if (!make_surface(width, height)) return false;
  win.surface_x = x;
  win.surface_y = y;
  win.shown_width = width;
  win.shown_height = height;
  return true;
}

// One message per call; a close request shows when the message that carried it is handled.
int next_event() {
  MSG message;
  if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return 0;
  win.close_requested = false;
  TranslateMessage(&message);
  DispatchMessageA(&message);
  if (!win.close_requested) return 0;
  win.close_requested = false;
  return EVENT_CLOSE;
}

void discard_events() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  win.close_requested = false;
}

// The DIB section's bits are the frame itself: the display layer draws straight into them.
Frame begin_frame() {
  if (!win.dib_pixels) return Frame{};
  GdiFlush();  // GDI is done with the bits before we write them
  return Frame{win.dib_pixels, win.width, win.height, win.width};
}

void end_frame() {
  if (!win.window || !win.dib_pixels) return;
  if (win.fullscreen && !win.active) return;  // switched away: nothing to show on
  if (win.fullscreen && win.dwm_flush) win.dwm_flush();  // the next vertical blank, where the compositor tells
  HDC window_dc = GetDC(win.window);
  if (win.shown_width == win.width && win.shown_height == win.height) {
    BitBlt(window_dc, win.surface_x, win.surface_y, win.width, win.height, win.memory_dc, 0, 0, SRCCOPY);
  } else {
    SetStretchBltMode(window_dc, HALFTONE);
    StretchBlt(window_dc, win.surface_x, win.surface_y, win.shown_width, win.shown_height, win.memory_dc, 0, 0,
               win.width, win.height, SRCCOPY);
  }
  ReleaseDC(win.window, window_dc);
}

int refresh_rate() {
  DEVMODEA mode{};
  mode.dmSize = sizeof(mode);
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  return mode.dmDisplayFrequency > 1 ? static_cast<int>(mode.dmDisplayFrequency) : 0;  // 0 and 1: the default
}

bool escape_down() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }
bool escape_pressed_since() { return (GetAsyncKeyState(VK_ESCAPE) & 1) != 0; }

constexpr DisplayBackend WIN32_BACKEND = {
    .name = "win32",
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

}  // namespace

const DisplayBackend& win32_display() { return WIN32_BACKEND; }

}  // namespace platform
