#pragma once
// The keyboard's ring round the focused control that is no text field: a 2-px band
// just outside the control's shape, drawn by the control's own code from the state.
#include "render/scene.h"
#include "ui/place.h"
#include "ui/view_frame.h"

namespace zavrin {

struct UiState;

// How far the ring stands out of the control's shape.
inline constexpr double focus_ring_width = 2;

// The ring round `shape` when `place` is the UI state's focused control, noting the
// shape's box in the frame; nothing otherwise. A circle is a rounded rectangle
// whose radius is half its side.
void draw_focus_ring(ViewFrame& frame, const UiState& ui, const Place& place, const RoundedRect& shape);

}  // namespace zavrin
