#pragma once
// The keyboard on the route of ui/focus_route.h: Tab and Shift+Tab from wherever
// the keyboard is, a focused control pressed with Enter or Space, and the
// suggestion chips under the focused field.
#include <string_view>

#include "app/state.h"

namespace zavrin {

// Moves the keyboard to `target`: a field gets the focus (the field that had it is
// committed), any other place becomes the focused control with no field focused,
// none leaves neither.
void move_focus(App& app, const Place& target);

// Tab (forward) or Shift+Tab: the next or previous stop of the route, wrapping.
void tab_step(App& app, bool forward);

// The chips of the focused field: Down in the field moves onto the first one;
// on a chip Left and Right move between them, Enter or Space picks it, Delete or
// Backspace forgets a removable one, Escape or Up goes back to the field, Tab
// moves on as from the field. Any other key goes back to the field, which then
// takes it (false). True when the key was taken here.
bool chip_keys(App& app, std::string_view key);

// A focused control that is not a chip: Enter or Space presses it, Escape leaves
// it (on a sheet Escape is the sheet's: it closes). True when the key was taken.
bool control_keys(App& app, std::string_view key);

}  // namespace zavrin
