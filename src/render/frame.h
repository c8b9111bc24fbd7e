#pragma once
// One frame of the window: build the view from the App, keep the focused card
// field's caret in sight, repaint only the 32-px tiles whose commands changed, and
// send only those rectangles to the window.
namespace zavrin {

struct App;

// The only entry point the shell calls, on the UI thread, once per redraw request.
// Without a window it does nothing; with an empty client area it builds the view (the
// hit regions are replaced) but draws nothing.
void render_frame(App& app);

}  // namespace zavrin
