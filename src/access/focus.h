#pragma once
// Which control has the keyboard focus, read from the UI state as a place, so any
// place that can hold the focus maps to its accessible object.
#include "ui/place.h"
#include "ui/state.h"

namespace zavrin {

// The focused control's place: an open sheet (or its button the keyboard is on),
// the open menu or its lit item, the keyboard's focused control (ui/focus_route.h),
// the name field, a card or header field; none when nothing holds the focus.
Place focused_place(const UiState& ui);

}  // namespace zavrin
