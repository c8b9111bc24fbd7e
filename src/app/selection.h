#pragma once
// Which part of the release the card and the header edit: the selection, changed by
// clicks on track rows and by keys while no field has the focus.
#include <cstddef>
#include <cstdint>
#include <optional>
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

// The keys that move through the track list.
enum class ListKey : std::uint8_t { Down, Up, Home, End, PageDown, PageUp };

// The row a list key reaches in a list of `count` rows from row `at` (none when
// no row is the current one: Down, Page Down and Home give the first row, Up,
// Page Up and End the last), `page` rows being one page; none for no rows. Moves
// stop at the ends.
std::optional<std::size_t> list_key_target(ListKey key, std::optional<std::size_t> at, std::size_t count,
                                           std::size_t page);

// Keys on the release screen while no field has the focus: the list keys through
// the tracks (Shift+Down and Shift+Up extend the selection), Escape, Ctrl+A. The
// list scrolls to keep the row moved to in view. The modifiers are the App's.
void selection_keys(App& app, std::string_view key);

}  // namespace zavrin
