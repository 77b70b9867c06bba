// The headless back end: no window, no screen; a frame in memory, and a record of what the display layer asks for.
#include "platform/display/headless/headless_display.h"

#include <deque>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/display.h"

namespace platform {
namespace {

// Keeps a whole display in memory: the back-end functions and the test controls in namespace
// headless work on one shared HeadlessState. Tests set answers, events, question inputs, Escape
// and row padding beforehand, the display layer then runs through the function table, and the
// tests read back what was opened and how many frames were presented. Settings and records outlast
// close_display and shutdown; reset clears them, so it has to come before the scripting.
struct HeadlessState {
  bool reachable = true;
  // Setting this to 0 counts as a dialog that cannot be shown, which sends the display layer on to
  // the question window.
  int answer = IDNO;
  bool box_shown = false;
  bool question_window_allowed = false;
  bool question_window = false;
  std::deque<QuestionInput> question_inputs;
  bool window = false;
  bool fullscreen = false;
  int frames = 0;
  int row_padding = 0;  // pixels after each row of the frame, as real back ends may have
  // Owns the memory that frame.pixels points to, so the two are replaced together in make_frame.
  std::vector<uint32_t> pixels;
  Frame frame;
  bool frame_begun = false;
  int escape_at_frame = -1;  // escape is down from this frame count on
  bool escape_reported = false;
  std::deque<int> events;
};
HeadlessState headless_state;
int native_window_token;  // its address stands for the window handle

bool init() { return headless_state.reachable; }
void shutdown() {}
int message_box(const char*, const char*) {
  headless_state.box_shown = true;
  return headless_state.answer;
}
void make_frame(int width, int height) {
  // With width 640 and padding 16 each row takes 656 pixels, so code that confuses width with
  // pitch draws visibly skewed rows.
  const int pitch = width + headless_state.row_padding;
  // Garbage rather than zeros, so that nothing relies on a frame being clear when it is first handed out.
  headless_state.pixels.assign(static_cast<size_t>(pitch) * height, 0x00C0FFEEu);
  headless_state.frame = Frame{headless_state.pixels.data(), width, height, pitch};
}
bool open_fullscreen(int width, int height, const char*) {
  make_frame(width, height);
  // The assignment is also the result: the opening is recorded and success returned.
  return headless_state.fullscreen = true;
}
bool open_question_window(int width, int height, const char*) {
  // Refused until script_question_window has been called, which lets tests reach the case where
  // neither kind of question can be shown.
  if (!headless_state.question_window_allowed) return false;
  make_frame(width, height);
  return headless_state.question_window = true;
}
QuestionInput next_question_input(int) {
  QuestionInput input;
  // Once the script runs out the answer is CLOSE, not NONE, so an unanswered question is closed
  // instead of being waited on.
  input.kind = QuestionInput::CLOSE;
  if (!headless_state.question_inputs.empty()) {
    input = headless_state.question_inputs.front();
    headless_state.question_inputs.pop_front();
  }
  return input;
}
bool open_window(int, int, const char*, bool, int, int) { return headless_state.window = true; }
void* native_window() { return headless_state.window ? &native_window_token : nullptr; }
bool attach_surface(int, int, int width, int height) {
  make_frame(width, height);
  return true;
}
int next_event() {
  if (headless_state.events.empty()) return 0;
  int event = headless_state.events.front();
  headless_state.events.pop_front();
  return event;
}
void discard_events() { headless_state.events.clear(); }
// Hands out the same memory each time with the previous picture still in it. Before anything is
// opened its pixels are null, which means no frame.
Frame begin_frame() {
  headless_state.frame_begun = true;
  return headless_state.frame;
}
void end_frame() {
  // Only a begun frame counts, so an end_frame after close_display adds nothing.
  if (headless_state.frame_begun) ++headless_state.frames;
  headless_state.frame_begun = false;
}
// Unknown, so the full screen is paced at the windowed rate.
int refresh_rate() { return 0; }
bool escape_down() {
  // With 5 frames presented, press_escape_after_frames(3) sets 8: Escape is up through frame 7 and
  // held from 8 on.
  return headless_state.escape_at_frame >= 0 && headless_state.frames >= headless_state.escape_at_frame;
}
bool escape_pressed_since() {
  // A held Escape is reported as one press; the latch stays set until reset.
  if (!escape_down() || headless_state.escape_reported) return false;
  headless_state.escape_reported = true;
  return true;
}
void close_display() { headless_state.frame_begun = false; }  // what was opened stays on record for the tests
const char* error() {
  if (!headless_state.reachable) return "the headless display is set to be unreachable";
  return headless_state.question_window_allowed ? "" : "the headless display has no question window";
}

}  // namespace

const DisplayBackend& headless_display() {
  static const DisplayBackend backend{
      .name = "headless",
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

namespace headless {

// Also frees the pixel memory, so a frame obtained from last_frame before this must not be read
// afterwards.
void reset() { headless_state = HeadlessState{}; }
void set_message_box_answer(int answer) { headless_state.answer = answer; }
void set_display_reachable(bool reachable) { headless_state.reachable = reachable; }
void script_question_window(std::vector<QuestionInput> inputs) {
  headless_state.question_window_allowed = true;
  headless_state.question_inputs.assign(inputs.begin(), inputs.end());
}
void queue_event(int event) { headless_state.events.push_back(event); }
void set_row_padding(int pixels) { headless_state.row_padding = pixels; }
void press_escape_after_frames(int frames) { headless_state.escape_at_frame = headless_state.frames + frames; }
int presented_frames() { return headless_state.frames; }
bool message_box_shown() { return headless_state.box_shown; }
bool question_window_opened() { return headless_state.question_window; }
// The pixels remain readable after end_frame and close_display, until the next opening or reset
// replaces them.
Frame last_frame() { return headless_state.frame; }
bool window_opened() { return headless_state.window; }
bool fullscreen_opened() { return headless_state.fullscreen; }

}  // namespace headless
}  // namespace platform
