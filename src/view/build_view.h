#pragma once
// The view builder: the whole window drawn from the UI state alone.
#include "ui/view_frame.h"

namespace zavrin {

struct TextEngine;
struct UiState;

// The window (input.width × input.height logical pixels at device scale input.scale)
// drawn from `ui` at the instant input.now: the scene, its hit regions in recording
// order, and what the shell needs to know of the drawing (text-field hits, the focused
// field's caret, the card and list rectangles, the cover pictures it lacked). Writes
// nothing but the text engine's caches.
ViewFrame build_view(const UiState& ui, const FrameInput& input, TextEngine& text);

}  // namespace zavrin
