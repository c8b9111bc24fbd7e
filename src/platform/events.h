#pragma once
// The window library's event loop, seen as plain records: the app's loop waits for
// the next event (with an optional time-out), and any thread can wake it.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/result.h"

namespace zavrin {

// The modifier keys held, as the last key event reported them.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool logo = false;
  bool operator==(const Modifiers&) const = default;
};

struct LoopEvent {
  enum Kind : std::uint8_t {
    Wake,                  // a UserEvent was queued
    Quit,                  // the system asks the program to end
    CloseRequested,        // the window's close request
    Resized,               // the window's size changed
    MaximizedChanged,      // the window was maximised or restored
    Moved,                 // the window's position changed
    FocusChanged,          // pressed: the window became active, else inactive
    Exposed,               // part of the window must be shown again
    DroppedFile,           // text: one dropped path
    HoveredFile,           // files are dragged over the window
    HoveredFileCancelled,  // the drag left the window or ended
    Key,                   // key, pressed, repeat
    TextInput,             // text: what the keys typed
    ModifiersChanged,      // modifiers
    CursorMoved,           // x, y in window pixels
    CursorLeft,
    Wheel,                 // y: vertical delta; in_lines: lines or pixels
    MouseButton,           // button, pressed, x, y, clicks
    Other,
  };
  Kind kind = Other;
  std::string text;
  // The key's logical value: a character key gives its character ("a", "1"), a named
  // key its name ("Return", "Escape", "Tab", "Left Alt", …) as the library names it.
  std::string key;
  bool key_is_alt = false;
  bool pressed = false;
  bool repeat = false;
  double x = 0;
  double y = 0;
  bool in_lines = true;
  std::uint8_t button = 0;  // 1 left, 2 middle, 3 right
  std::uint8_t clicks = 0;
  Modifiers modifiers;
};

// Starts the window library's video and event subsystems and registers the wake-up
// event type. Call once, on the thread that will run the loop.
Status<> init_event_loop();

// Wakes the loop from any thread; false when the wake-up could not be posted.
bool post_loop_wake();

// Waits for the next event: at most `timeout_ms` milliseconds, or without a deadline
// when absent. Absent on a time-out.
std::optional<LoopEvent> wait_loop_event(std::optional<std::uint64_t> timeout_ms);
// The next event already queued, without waiting.
std::optional<LoopEvent> poll_loop_event();


}  // namespace zavrin
