#pragma once
// One frame of the window: build the view from the App, keep the focused card
// field's caret in sight, repaint only the 32-px tiles whose commands changed, and
// send only those rectangles to the window.
#include <cstdint>

namespace zavrin {

struct App;

// The only entry point the shell calls, on the UI thread, once per redraw request.
// Without a window it does nothing; with an empty client area it builds the view (the
// hit regions are replaced) but draws nothing.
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

// The card scroll offset that brings a caret spanning top … bottom into the card's
// visible rows view_top … view_bottom (16 px kept below it), clamped to 0 … the
// content height minus the visible height. Returns `scroll` when nothing moves.
double reveal_caret_scroll(double top, double bottom, double view_top, double view_bottom,
                           double content_height, double scroll);

}  // namespace zavrin
