#pragma once
// The suggestion chips under a focused field.
#include "render/scene.h"
#include "text/engine.h"
#include "ui/view_frame.h"

namespace zavrin {

struct UiState;

// The suggestions of the UI state as chips in rows from (x, y), `width` wide.
// Returns the height used (0 without suggestions); records each chip (and its remove
// mark) cut to `clip`.
double draw_chips(TextEngine& engine, ViewFrame& frame, const UiState& ui, double x, double y,
                  double width, bool removable, Rect clip);

}  // namespace zavrin
