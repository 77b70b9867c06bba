// The demo's spine: start-up in its fixed order, the frame loop, and the shutdown.
#include "demo/demo.h"

#include <cstdio>

#include "demo/music.h"
#include "demo/pictures.h"
#include "demo/scene.h"
#include "platform/display/display.h"
#include "platform/display/win32_stand_ins.h"

namespace demo {
namespace {

constexpr int SCREEN_WIDTH = 800;
constexpr int SCREEN_HEIGHT = 600;

struct ProgramState {
  int fullscreen;
  int last_event;  // written only in windowed mode
  Scene scene;
};

ProgramState state;

// One line on stderr for every way the demo can end without its scene other than Cancel.
void report_no_display() {
  std::fprintf(stderr,
               "xmas-demo: %s (is DISPLAY or WAYLAND_DISPLAY set?); to run without one, use ./run-demo, which "
               "starts the demo under Xvfb and saves a screenshot\n",
               platform::display_error());
}

void report_failure() { std::fprintf(stderr, "xmas-demo: %s\n", platform::display_error()); }

// Yes: the exclusive full screen; No: the centred window with a surface filling its client area.
bool open_display(int answer) {
  using namespace platform;
  display_init();
  rotated_sprite_init();
  if (answer == IDYES) {
    state.fullscreen = 1;
    return fullscreen_open(SCREEN_WIDTH, SCREEN_HEIGHT, 32, TITLE) != 0;
  }
  state.fullscreen = 0;
  if (window_open(0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, TITLE, WINDOW_TITLE_AND_CLOSE | WINDOW_CENTRED) == 0)
    return false;
  return window_surface_open(window_handle(0), 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0, 0) != 0;
}

void run_frame_loop() {
  using namespace platform;
  for (;;) {
    scene_draw(state.scene);
    figure_advance(state.scene);
    if (state.fullscreen == 0) state.last_event = poll_window_event();
    present_frame();
    if (GetAsyncKeyState(VK_ESCAPE) != 0 || state.last_event == EVENT_CLOSE) return;
  }
}

// Music first, so that it stops before the display and the window go away.
int shut_down(int exit_code) {
  stop_music();
  platform::platform_shutdown();
  return exit_code;
}

}  // namespace

int run_demo() {
  using namespace platform;
  state = ProgramState{};
  if (platform_init() == 0) {
    report_no_display();
    return 1;
  }
  const int answer = message_box(TITLE, QUESTION, MB_YESNOCANCEL);
  if (answer == 0) {
    report_failure();
    return shut_down(1);
  }
  // Cancel, Escape in the box or closing it: nothing more is done.
  if (answer != IDYES && answer != IDNO) return shut_down(0);
  if (!open_display(answer)) {
    report_failure();
    return shut_down(1);
  }
  load_pictures();
  scene_init(state.scene);
  state.scene.figure_frame = 0;
  state.scene.figure_time = timeGetTime();
  start_music();
  run_frame_loop();
  return shut_down(0);
}

}  // namespace demo
