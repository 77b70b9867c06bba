// The question in a window of our own: laid out around the text, drawn with the built-in font,
// answered by click, Enter, Space or Escape, with Tab and the arrows moving the focus.
#include "platform/display/question_window.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/display/render/bitmap_font.h"

namespace platform {
namespace {

// Asks a three-button question in a window it draws itself and returns the chosen answer. The
// layout is computed once from the text; a loop then draws the window, takes one input and applies
// it, until an input yields a non-zero answer. Drawing and hit testing share the same button
// rectangles, and the focus and pressed indices carry state from one input to the next.
constexpr int MARGIN = 16;
constexpr int LINE_HEIGHT = FONT_HEIGHT + 3;
constexpr int BUTTON_WIDTH = 72, BUTTON_HEIGHT = 24, BUTTON_GAP = 10;
constexpr int TEXT_TO_BUTTONS = 18;

constexpr uint32_t BACKGROUND = 0xECECEC;
constexpr uint32_t TEXT = 0x202020;
constexpr uint32_t BUTTON_FACE = 0xFCFCFC;
constexpr uint32_t BUTTON_DOWN = 0xC8C8C8;
constexpr uint32_t BUTTON_EDGE = 0x8A8A8A;
constexpr uint32_t FOCUS_EDGE = 0x2A62C9;

// Clips to the surface: x = -5 with width 20 fills columns 0 to 14. Rows advance by pitch rather
// than width, because pixels may follow each row.
void fill(const Surface& target, int x, int y, int width, int height, uint32_t colour) {
  const int x0 = std::max(x, 0), x1 = std::min(x + width, target.width);
  const int y0 = std::max(y, 0), y1 = std::min(y + height, target.height);
  for (int row = y0; row < y1; ++row)
    std::fill(target.pixels + static_cast<size_t>(row) * target.pitch + x0,
              target.pixels + static_cast<size_t>(row) * target.pitch + x1, colour);
}

// All four edges lie inside the rectangle, so the thicker focus edge does not enlarge the button.
void frame(const Surface& target, const ButtonRect& r, int thickness, uint32_t colour) {
  fill(target, r.x, r.y, r.width, thickness, colour);
  fill(target, r.x, r.y + r.height - thickness, r.width, thickness, colour);
  fill(target, r.x, r.y, thickness, r.height, colour);
  fill(target, r.x + r.width - thickness, r.y, thickness, r.height, colour);
}

// Right and bottom edges are exclusive; a point in a gap or margin gives -1.
int button_at(const QuestionWindow& window, int x, int y) {
  for (int i = 0; i < 3; ++i) {
    const ButtonRect& r = window.buttons[i];
    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) return i;
  }
  return -1;
}

}  // namespace

QuestionWindow question_window_for(const char* text) {
  QuestionWindow window;
  // Empty text still yields one empty line, and a trailing newline adds another, so the layout has
  // at least one line.
  for (const char* line = text;;) {
    const char* end = std::strchr(line, '\n');
    window.lines.emplace_back(line, end != nullptr ? end - line : std::strlen(line));
    if (end == nullptr) break;
    line = end + 1;
  }
  int text_w = 0;
  for (const std::string& line : window.lines)
    text_w = std::max(text_w, text_width(line.data(), static_cast<int>(line.size())));
  // 3 * 72 + 2 * 10 = 236, so short text gives a window 268 wide with buttons at x = 16, 98 and
  // 180.
  const int buttons_w = 3 * BUTTON_WIDTH + 2 * BUTTON_GAP;
  window.width = std::max(text_w, buttons_w) + 2 * MARGIN;
  const int buttons_y = MARGIN + static_cast<int>(window.lines.size()) * LINE_HEIGHT + TEXT_TO_BUTTONS;
  window.height = buttons_y + BUTTON_HEIGHT + MARGIN;
  const int buttons_x = (window.width - buttons_w) / 2;
  for (int i = 0; i < 3; ++i)
    window.buttons[i] = {buttons_x + i * (BUTTON_WIDTH + BUTTON_GAP), buttons_y, BUTTON_WIDTH, BUTTON_HEIGHT};
  return window;
}

int question_window_input(QuestionWindow& window, const QuestionInput& input) {
  switch (input.kind) {
    case QuestionInput::CLOSE:
      return IDCANCEL;
    case QuestionInput::KEY:
      switch (input.key) {
        case QuestionInput::ENTER:
        case QuestionInput::SPACE:
          return QUESTION_ANSWERS[window.focus];
        case QuestionInput::ESCAPE:
          return IDCANCEL;
        case QuestionInput::NEXT:
          window.focus = (window.focus + 1) % 3;
          break;
        case QuestionInput::PREVIOUS:
          // Adding 2 modulo 3 steps back one without going negative: 0 becomes 2.
          window.focus = (window.focus + 2) % 3;
          break;
        case QuestionInput::OTHER:
          break;
      }
      return 0;
    case QuestionInput::PRESS:
      // A press outside the buttons stores -1 and leaves the focus where it was.
      window.pressed = button_at(window, input.x, input.y);
      if (window.pressed >= 0) window.focus = window.pressed;
      return 0;
    case QuestionInput::RELEASE: {
      const int released = button_at(window, input.x, input.y);
      const int pressed = window.pressed;
      // Cleared before answering, so a release without a new press cannot choose a button.
      window.pressed = -1;
      // Press and release must hit the same button, so dragging off cancels the click. Two misses
      // are equal at -1, hence the check before indexing.
      return released >= 0 && released == pressed ? QUESTION_ANSWERS[released] : 0;
    }
    case QuestionInput::NONE:
      break;
  }
  return 0;
}

void draw_question_window(const Surface& target, const QuestionWindow& window) {
  fill(target, 0, 0, target.width, target.height, BACKGROUND);
  int y = MARGIN;
  for (const std::string& line : window.lines) {
    draw_text(target, MARGIN, y, line.data(), static_cast<int>(line.size()), TEXT);
    y += LINE_HEIGHT;
  }
  for (int i = 0; i < 3; ++i) {
    const ButtonRect& r = window.buttons[i];
    fill(target, r.x, r.y, r.width, r.height, i == window.pressed ? BUTTON_DOWN : BUTTON_FACE);
    if (i == window.focus)
      frame(target, r, 2, FOCUS_EDGE);
    else
      frame(target, r, 1, BUTTON_EDGE);
    const int label_length = static_cast<int>(std::strlen(QUESTION_LABELS[i]));
    draw_text(target, r.x + (r.width - text_width(QUESTION_LABELS[i], label_length)) / 2,
              r.y + (r.height - FONT_HEIGHT) / 2, QUESTION_LABELS[i], label_length, TEXT);
  }
}

int ask_in_own_window(const DisplayBackend& backend, const char* title, const char* text) {
  QuestionWindow window = question_window_for(text);
  if (!backend.open_question_window(window.width, window.height, title)) return 0;
  // Zero means undecided here and "could not be opened" to the caller, so a real answer must be
  // non-zero.
  int answer = 0;
  while (answer == 0) {
    // Drawn and shown on every pass, so that a window uncovered again is painted within a moment.
    const Frame frame = backend.begin_frame();
    // Without pixels only the drawing is skipped; the frame is still ended and input still read,
    // so the question stays answerable.
    if (frame.pixels != nullptr)
      draw_question_window(Surface{frame.pixels, frame.width, frame.height, frame.pitch}, window);
    backend.end_frame();
    answer = question_window_input(window, backend.next_question_input(50));
  }
  backend.close_display();
  return answer;
}

}  // namespace platform
