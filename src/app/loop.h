#pragma once
// The event loop: window events, user events, the first resume that creates the
// window, the about-to-wait step that runs the schedule, and the loop's end.
#include "app/loop_control.h"
#include "app/state.h"
#include "platform/events.h"
#include "winchrome/chrome.h"

namespace zavrin {

// Everything the loop keeps besides the App: the chrome's caption bookkeeping and
// whether the left button went down on the empty caption.
struct LoopState {
  LoopControl control;
  ChromeWindow chrome;
  bool resumed = false;
  // The window moved since window.json was last written. X11 tells no end of a
  // move; the pointer coming back into the window (the window manager has let go
  // of it) counts as the end.
  bool moved_unsaved = false;
  // The last key press was taken by the menu or a command: the text it types is
  // not for the focused field.
  bool drop_text = false;
  // Set once the window is up; the hand-over listener starts then.
  std::function<void()> on_window_ready;
};

// One window event (positions in window pixels).
void on_window_event(App& app, LoopState& loop, const LoopEvent& event);

// The first resume: creates, places, draws and shows the window. Later calls do nothing.
void on_resume(App& app, LoopState& loop);

// Runs the due actions, blinks the caret, and sets the next wake-up in the control.
void about_to_wait(App& app, LoopControl& loop);

// The loop is ending: the clean-exit record and a waiting update's installer.
void on_loop_end(App& app);

// The wheel's effect on the card or the track list; `delta` in logical pixels.
void scroll_by_wheel(App& app, double delta);

// Runs the real loop until a handler asks it to end.
void run_event_loop(App& app, LoopState& loop);

}  // namespace zavrin
