// The question in our own window, used when the system's dialog cannot be shown: keys, clicks and drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/display.h"
#include "platform/display/headless/headless_display.h"
#include "platform/display/question_window.h"

namespace platform {
namespace {

// The fixture tests put a list of inputs into the headless display, call message_box, and check
// the id it returns and, in one test, the frame it drew. Click positions and pixel areas are taken
// from question_window_for with the same text, so they follow the layout instead of fixed
// coordinates. The script and the system dialog's answer live in the headless display, outside the
// fixture, so they have to be set before message_box is called and are reset around each test. The
// layout test at the end needs no display.
constexpr const char* TEXT = "Do you want run the demo in Fullscreen?";

QuestionInput key(QuestionInput::Key which) {
  QuestionInput input;
  input.kind = QuestionInput::KEY;
  input.key = which;
  return input;
}

// The mouse going down or up in the middle of button (0 Yes, 1 No, 2 Cancel); -1 is beside all of them.
QuestionInput mouse(QuestionInput::Kind kind, int button) {
  const QuestionWindow window = question_window_for(TEXT);
  QuestionInput input;
  input.kind = kind;
  if (button < 0) return input;  // 0, 0: the top-left corner, on no button
  const ButtonRect& r = window.buttons[button];
  input.x = r.x + r.width / 2;
  input.y = r.y + r.height / 2;
  return input;
}

class QuestionWindowTest : public ::testing::Test {
 protected:
  // The backend is chosen before platform_init so that initialisation runs on the headless
  // display. A failed ASSERT here makes gtest skip the test body, but TearDown still runs.
  void SetUp() override {
    headless::reset();
    headless::set_message_box_answer(0);  // the system's dialog cannot be shown
    select_display_backend(headless_display());
    ASSERT_EQ(platform_init(), 1);
  }
  void TearDown() override {
    platform_shutdown();
    headless::reset();
  }
};

TEST_F(QuestionWindowTest, KeysAndClicksGiveTheAnswers) {
  using Q = QuestionInput;
  // The rows share one fixture run with no reset between them, so each dialog has to start with
  // the focus on Yes again. Where a click must not count, the trailing Enter ends the dialog and
  // also reveals which button holds the focus.
  const struct {
    const char* name;
    std::vector<QuestionInput> inputs;
    int answer;
  } cases[] = {
      {"Enter on the first focus", {key(Q::ENTER)}, IDYES},
      {"Tab, Enter", {key(Q::NEXT), key(Q::ENTER)}, IDNO},
      {"two steps on, Space", {key(Q::NEXT), key(Q::NEXT), key(Q::SPACE)}, IDCANCEL},
      {"back from Yes wraps to Cancel", {key(Q::PREVIOUS), key(Q::ENTER)}, IDCANCEL},
      {"round the three and back to Yes", {key(Q::NEXT), key(Q::NEXT), key(Q::NEXT), key(Q::ENTER)}, IDYES},
      {"other keys do nothing", {key(Q::OTHER), key(Q::ENTER)}, IDYES},
      {"Escape", {key(Q::ESCAPE)}, IDCANCEL},
      {"closing the window", {mouse(Q::CLOSE, -1)}, IDCANCEL},
      {"click on Yes", {mouse(Q::PRESS, 0), mouse(Q::RELEASE, 0)}, IDYES},
      {"click on No", {mouse(Q::PRESS, 1), mouse(Q::RELEASE, 1)}, IDNO},
      {"click on Cancel", {mouse(Q::PRESS, 2), mouse(Q::RELEASE, 2)}, IDCANCEL},
      {"down on Cancel, up on No: no click, but the focus moved",
       {mouse(Q::PRESS, 2), mouse(Q::RELEASE, 1), key(Q::ENTER)},
       IDCANCEL},
      {"down beside the buttons, up on No: no click", {mouse(Q::PRESS, -1), mouse(Q::RELEASE, 1), key(Q::ENTER)}, IDYES},
  };
  for (const auto& c : cases) {
    headless::script_question_window(c.inputs);
    EXPECT_EQ(message_box("title", TEXT, MB_YESNOCANCEL), c.answer) << c.name;
    // Proves that the answer came from our window and not from the system's dialog.
    EXPECT_TRUE(headless::question_window_opened()) << c.name;
  }
}

TEST_F(QuestionWindowTest, TheSystemDialogComesFirst) {
  // Replaces the 0 from SetUp. The scripted Enter would answer IDYES, so IDNO can only come from
  // the system's dialog.
  headless::set_message_box_answer(IDNO);
  headless::script_question_window({key(QuestionInput::ENTER)});
  EXPECT_EQ(message_box("title", TEXT, MB_YESNOCANCEL), IDNO);
  EXPECT_FALSE(headless::question_window_opened());
}

TEST_F(QuestionWindowTest, WhenNeitherCanBeShownBothReasonsAreGiven) {
  // No inputs are scripted here, and the system's dialog is still refused by SetUp. The second
  // failure must not overwrite the reason for the first.
  EXPECT_EQ(message_box("title", TEXT, MB_YESNOCANCEL), 0);
  const std::string reason = display_error();
  EXPECT_NE(reason.find("system's dialog"), std::string::npos) << reason;
  EXPECT_NE(reason.find("headless display has no question window"), std::string::npos) << reason;
}

// The text and the three labels are drawn in the text colour, the focus shows on the focused button only;
// rows of the frame longer than the window are respected.
TEST_F(QuestionWindowTest, DrawsTheTextTheLabelsAndTheFocus) {
  headless::set_row_padding(7);
  // NEXT moves the focus from button 0 to button 1, and Escape ends the dialog, so the last frame
  // should show No focused.
  headless::script_question_window({key(QuestionInput::NEXT), key(QuestionInput::ESCAPE)});
  ASSERT_EQ(message_box("title", TEXT, MB_YESNOCANCEL), IDCANCEL);
  const QuestionWindow window = question_window_for(TEXT);
  const Frame frame = headless::last_frame();
  ASSERT_EQ(frame.width, window.width);
  ASSERT_EQ(frame.height, window.height);
  ASSERT_EQ(frame.pitch, window.width + 7);
  // Counts over a half-open rectangle and steps rows by pitch, so x may run past the window's
  // width into the padding.
  auto count = [&](int x0, int y0, int x1, int y1, uint32_t colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += frame.pixels[static_cast<size_t>(y) * frame.pitch + x] == colour;
    return n;
  };
  constexpr uint32_t TEXT_COLOUR = 0x202020, FOCUS_COLOUR = 0x2A62C9, PADDING = 0x00C0FFEE;
  EXPECT_GT(count(0, 0, window.width, window.buttons[0].y, TEXT_COLOUR), 200) << "the question";
  for (int i = 0; i < 3; ++i) {
    const ButtonRect& r = window.buttons[i];
    // The inset of 3 pixels keeps the button's edge out of the count.
    EXPECT_GT(count(r.x + 3, r.y + 3, r.x + r.width - 3, r.y + r.height - 3, TEXT_COLOUR), 20) << i;
    EXPECT_EQ(count(r.x, r.y, r.x + r.width, r.y + r.height, FOCUS_COLOUR) > 0, i == 1) << i;
  }
  EXPECT_EQ(count(window.width, 0, frame.pitch, window.height, PADDING), 7 * window.height)
      << "nothing is drawn past the end of a row";
}

TEST(QuestionWindowLayout, GrowsWithTheTextAndKeepsTheButtonsInside) {
  const QuestionWindow short_text = question_window_for("Go?");
  const QuestionWindow long_text = question_window_for(
      "A question much longer than the three buttons are wide together\nand a second line");
  EXPECT_GT(long_text.width, short_text.width);
  EXPECT_GT(long_text.height, short_text.height);
  ASSERT_EQ(long_text.lines.size(), 2u);
  for (const QuestionWindow* window : {&short_text, &long_text}) {
    for (int i = 0; i < 3; ++i) {
      const ButtonRect& r = window->buttons[i];
      EXPECT_GE(r.x, 0);
      EXPECT_LE(r.x + r.width, window->width);
      EXPECT_LE(r.y + r.height, window->height);
      if (i > 0) {
        // Strictly greater demands a free column: a button at x 10 with width 80 ends before 90,
        // so the next must start at 91 or later.
        EXPECT_GT(r.x, window->buttons[i - 1].x + window->buttons[i - 1].width);
      }
    }
  }
}

}  // namespace
}  // namespace platform
