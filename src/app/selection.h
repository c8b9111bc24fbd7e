#pragma once
// Which part of the release the card and the header edit: the selection, changed by
// clicks on track rows and by keys while no field has the focus.
#include <cstdint>
#include <string_view>
#include <vector>

#include "app/state.h"

namespace zavrin {

// The track with that id in the open release; null when there is none.
Track* track_with_id(App& app, std::uint32_t id);
// The track of a Selection::One; null with any other selection or no such track.
Track* selected_track(App& app);
const Track* selected_track(const App& app);
// The tracks of a Selection::Many in release order; empty with any other selection.
std::vector<Track*> selected_tracks(App& app);
std::vector<const Track*> selected_tracks(const App& app);

// Replaces the selection, committing the focused field first against the one it
// was editing. A change restarts the selection animation and scrolls the card to
// its top; "more details" closes in every case.
void set_selection(App& app, Selection selection);

// A click on a track row (`extend`: Shift, Control or the logo key held), or a
// timed step to a track (`focus_title`: its title gets the focus).
void select_track_click(App& app, std::uint32_t id, bool extend, bool focus_title);

// Keys on the release screen while no field has the focus: Tab into the first
// field, arrows through the tracks, Escape, Ctrl+A. The modifiers are the App's.
void selection_keys(App& app, std::string_view key);

}  // namespace zavrin
