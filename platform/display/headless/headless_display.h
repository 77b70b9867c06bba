// Controls of the headless back end, which shows nothing and lets tests script the user.
#pragma once

#include <vector>

#include "platform/display/backend.h"

namespace platform::headless {

// Forgets everything scripted or recorded.
void reset();
// What the next system message box answers (IDNO unless set; 0 means it cannot be shown).
void set_message_box_answer(int answer);
// Lets the question's own window open; it then takes these inputs in order, then a close request.
// Without this it cannot be opened.
void script_question_window(std::vector<QuestionInput> inputs);
// platform_init fails as it does where no display can be reached.
void set_display_reachable(bool reachable);
// An event taken by a later poll_window_event, after those queued before it.
void queue_event(int event);
// Frames opened from now on have this many pixels after each row (0 unless set).
void set_row_padding(int pixels);
// Escape goes down once `frames` more frames have been presented (0: at once).
void press_escape_after_frames(int frames);

// What happened since the last reset.
int presented_frames();
bool message_box_shown();
bool question_window_opened();
// The frame drawn last, as it stays until something else is opened.
Frame last_frame();
bool window_opened();
bool fullscreen_opened();

}  // namespace platform::headless
