#pragma once
// One frame of the window: build the view from the UI state, keep the focused card
// field's caret in sight, keep what the input needs of the frame, repaint only the
// 32-px tiles whose commands changed, and send only those rectangles to the window.
#include <cstdint>

#include "ui/view_frame.h"

namespace zavrin {

struct App;

// The only entry point the shell calls, on the UI thread, once per redraw request.
// Without a window it does nothing; with an empty client area it builds the view (what
// the App keeps of the last frame is replaced) but draws nothing.
void render_frame(App& app);

// What the last render_frame on this thread did (for tests and timing notes).
struct FrameStats {
  bool built = false;       // the view was built
  bool rebuilt = false;     // built a second time to bring the caret into view
  bool full = false;        // the whole window was redrawn
  std::uint32_t rects = 0;  // rectangles rasterised and presented
  std::uint64_t pixels = 0; // their area
  bool presented = false;   // the frame reached the window
};
const FrameStats& last_frame_stats();

// The client area in logical pixels and its scale: the window's, or 1280 × 800 at
// scale 1 while there is none.
struct ClientArea {
  double width = 1280;
  double height = 800;
  double scale = 1;
};
ClientArea client_area(const App& app);

// What render_frame hands the view besides the UI state: the window's client area,
// the shell's clock and the caption buttons' look from the window chrome.
FrameInput frame_input(const App& app);

// Keeps in the App what the input between frames reads of a frame: its hit regions,
// its text-field hits and the card and list rectangles.
void keep_frame(App& app, const ViewFrame& frame);

// The card scroll offset that brings a caret spanning top … bottom into the card's
// visible rows view_top … view_bottom (16 px kept below it), clamped to 0 … the
// content height minus the visible height. Returns `scroll` when nothing moves.
double reveal_caret_scroll(double top, double bottom, double view_top, double view_bottom,
                           double content_height, double scroll);

}  // namespace zavrin
