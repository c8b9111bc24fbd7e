#pragma once
// Dragging a track row to a new place in the list: the press that prepares it,
// the pointer moves, the animation step (smoothed speed, tilt, lift, the other
// rows sliding aside, auto-scroll near the list's edges), letting go with its
// settle, and the reorder once the row has landed.
#include <cstdint>

#include "app/state.h"

namespace zavrin {

// A press on the row of `track_id`: prepares a RowDrag, unless a save runs, a
// sheet is open, no release is open or the track is not in it. True when prepared.
bool press_row(App& app, std::uint32_t track_id);

// A pointer move while a row is pressed; the row starts to drag after 4 px.
void drag_move(App& app);

// One animation step of a dragging or settling row.
void animate_drag(App& app);

// Lets the dragged row go: `commit` true takes the new place (the release), false
// sends it back (Escape). False when there was nothing to let go (no drag, or a
// press that never moved: it is removed then).
bool drop_row(App& app, bool commit);

// Ends a drag at once without moving any track: its rows are gone or changed
// (the release was closed, replaced or undone, or tracks were added).
void cancel_row_drag(App& app);

}  // namespace zavrin
