// The demo's start-up, frame loop and shutdown, driven through the headless display.
#include <gtest/gtest.h>

#include <string>

#include "demo/demo.h"
#include "platform/display/backend.h"
#include "platform/display/display.h"
#include "platform/display/headless/headless_display.h"

namespace demo {
namespace {

namespace headless = platform::headless;

class DemoFlow : public ::testing::Test {
 protected:
  // The headless display's settings outlive a single test, so each one starts from a reset and
  // sets only what it needs.
  void SetUp() override {
    headless::reset();
    platform::select_display_backend(platform::headless_display());
  }
  void TearDown() override { headless::reset(); }
};

// Cancelling counts as a normal end, status 0, unlike the failures below, which must return
// something else.
TEST_F(DemoFlow, CancelEndsAtOnceWithoutAnyDisplay) {
  headless::set_message_box_answer(platform::IDCANCEL);
  EXPECT_EQ(run_demo(), 0);
  EXPECT_TRUE(headless::message_box_shown());
  EXPECT_FALSE(headless::window_opened());
  EXPECT_FALSE(headless::fullscreen_opened());
  EXPECT_EQ(headless::presented_frames(), 0);
}

TEST_F(DemoFlow, AQuestionThatCannotBeShownAtAllIsReportedWithAFailingStatus) {
  headless::set_message_box_answer(0);  // and no window of its own either
  // Capturing starts before the run and ends right after it; EXPECT_NE does not leave the test, so
  // the capture is closed even when the status is wrong.
  testing::internal::CaptureStderr();
  EXPECT_NE(run_demo(), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("question"), std::string::npos) << said;
  EXPECT_NE(said.find("headless display has no question window"), std::string::npos) << said;
  // The first newline is also the last character, so the message is exactly one line. Empty text
  // would pass too, as both sides wrap to npos, but the searches above rule that out.
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  EXPECT_FALSE(headless::window_opened());
  EXPECT_FALSE(headless::fullscreen_opened());
}

TEST_F(DemoFlow, TheQuestionInItsOwnWindowAnswersAsTheSystemDialogDoes) {
  using platform::QuestionInput;
  QuestionInput tab, enter;
  tab.kind = enter.kind = QuestionInput::KEY;
  tab.key = QuestionInput::NEXT;
  enter.key = QuestionInput::ENTER;
  headless::set_message_box_answer(0);
  // NEXT moves the choice once before ENTER takes it; the window opening instead of full screen
  // shows that the answer was No.
  headless::script_question_window({tab, enter});  // No
  headless::press_escape_after_frames(10);
  EXPECT_EQ(run_demo(), 0);
  EXPECT_TRUE(headless::question_window_opened());
  EXPECT_TRUE(headless::window_opened());
  EXPECT_FALSE(headless::fullscreen_opened());
}

TEST_F(DemoFlow, NoDisplayIsReportedOnOneLineWithAFailingStatus) {
  headless::set_display_reachable(false);
  testing::internal::CaptureStderr();
  EXPECT_NE(run_demo(), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("no display"), std::string::npos) << said;
  EXPECT_NE(said.find("headless display is set to be unreachable"), std::string::npos) << said;
  EXPECT_NE(said.find("./run-demo"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  // The missing display has to be noticed before the question is asked.
  EXPECT_FALSE(headless::message_box_shown());
}

TEST_F(DemoFlow, WindowRunsUntilEscape) {
  headless::set_message_box_answer(platform::IDNO);
  headless::press_escape_after_frames(4);
  EXPECT_EQ(run_demo(), 0);
  EXPECT_TRUE(headless::window_opened());
  EXPECT_FALSE(headless::fullscreen_opened());
  EXPECT_EQ(headless::presented_frames(), 4);
}

TEST_F(DemoFlow, WindowEndsOnTheCloseEventOneEventPerPass) {
  headless::set_message_box_answer(platform::IDNO);
  headless::queue_event(0);
  headless::queue_event(0);
  headless::queue_event(platform::EVENT_CLOSE);
  EXPECT_EQ(run_demo(), 0);
  // One event is taken per pass, so the close arrives in the third, whose frame still counts.
  // Draining the queue in one pass would end the run sooner.
  EXPECT_EQ(headless::presented_frames(), 3);
}

TEST_F(DemoFlow, FullScreenIgnoresCloseRequestsAndEndsOnEscape) {
  headless::set_message_box_answer(platform::IDYES);
  // Queued ahead of the run, so the close request comes well before Escape; reaching all five
  // frames shows it ended nothing.
  headless::queue_event(platform::EVENT_CLOSE);
  headless::press_escape_after_frames(5);
  EXPECT_EQ(run_demo(), 0);
  EXPECT_TRUE(headless::fullscreen_opened());
  EXPECT_FALSE(headless::window_opened());
  EXPECT_EQ(headless::presented_frames(), 5);
}

}  // namespace
}  // namespace demo
