// The question asked in a window of our own, for when the system cannot show its dialog: the layout,
// the drawing with the built-in font, and what keys and clicks do.
#pragma once

#include <string>
#include <vector>

#include "platform/display/backend.h"
#include "platform/display/message_box_answers.h"
#include "platform/display/render/renderer.h"

namespace platform {

struct ButtonRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct QuestionWindow {
  std::vector<std::string> lines;  // the text, split at line breaks
  int width = 0, height = 0;       // client area
  ButtonRect buttons[3];           // Yes, No, Cancel from left to right
  int focus = 0;                   // Enter and Space press this button; Yes at first
  int pressed = -1;                // the button the mouse went down on, until it comes up
};

constexpr int QUESTION_ANSWERS[3] = {IDYES, IDNO, IDCANCEL};
constexpr const char* QUESTION_LABELS[3] = {"Yes", "No", "Cancel"};

QuestionWindow question_window_for(const char* text);

// Applies one input; returns the answer it gives (IDYES, IDNO, IDCANCEL) or 0 while there is none.
// A click counts when the button goes down and comes up on the same button, as with the system's own.
int question_window_input(QuestionWindow& window, const QuestionInput& input);

// The whole window into target, which is window.width x window.height.
void draw_question_window(const Surface& target, const QuestionWindow& window);

// Opens the window through the back end, runs it until answered and closes it. 0 when it cannot be opened.
int ask_in_own_window(const DisplayBackend& backend, const char* title, const char* text);

}  // namespace platform
