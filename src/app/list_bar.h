#pragma once
// The shell's side of the list's scroll indicator (ui/list_bar.h): every scroll of
// the track list shows it, and so does the pointer over the list.
#include "app/state.h"

namespace zavrin {

// The list scrolled (the wheel, a drag near its edge, the jump to added tracks): the
// indicator shows, and fades 1 s from now. No redraw of its own.
void show_list_bar(App& app);

// After the pointer moved or left the window: whether it is over the list panel of
// the last frame; leaving it starts the 1 s before the fade. Redraws on a change.
void follow_list_pointer(App& app, bool pointer_in_window);

}  // namespace zavrin
