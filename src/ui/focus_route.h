#pragma once
// The keyboard's route through the screen: every place Tab and Shift+Tab stop at,
// in reading order, as a function of the UI state alone. The shell walks it; the
// view rings the control on it that has the keyboard; anything that names what is
// focused (an accessibility layer) reads the same places.
#include <cstddef>
#include <vector>

#include "ui/field_id.h"
#include "ui/place.h"
#include "ui/state.h"

namespace zavrin {

// The fields the card or the header shows for a selection, in Tab order.
std::vector<FieldId> tab_order(const Selection& selection, bool more_details);

// Every stop of the route in order. Text fields are Field places (the name prompt's
// included); the other stops are the controls as the view records their regions.
// On the release screen: the card's or header's fields in their Tab order, then
// the card's other controls (the title offered from the file name, "More details",
// the Explicit switch or the header's cover), then the cover tile ("Add cover"),
// the release header, "Looks right", "Add tracks" and the save button, then the
// banner's and the toast's buttons while they show, then the menu button and "New
// release". An open sheet has the route to itself.
std::vector<Place> focus_route(const UiState& ui);

// Where the keyboard is: the focused control, else the focused field (a focused
// chip counts as its field); none for neither.
Place focus_place(const UiState& ui);

// The stop Tab (forward) or Shift+Tab reaches from `from`, wrapping at both ends.
// From a place that is not on the route (none included), Tab goes to the first
// stop (the card's first field when a card shows) and Shift+Tab to the last stop.
// None when the route is empty.
Place route_step(const UiState& ui, const Place& from, bool forward);

// The chips shown: under the focused field, or the name prompt's (the view shows
// no more than a byte counts).
std::size_t shown_chip_count(const UiState& ui);

// Whether the keyboard can be on `control` in this state: a stop of the route, or
// a chip shown under the focused field.
bool control_shown(const UiState& ui, const Place& control);

// Drops a focused control the screen no longer shows (it went away with a change
// of screen, selection, banner or toast).
void forget_hidden_control(UiState& ui);

// Whether the track's card offers the title made from its file name (its title is
// missing and nothing has been typed in its place).
bool offers_title_suggestion(const UiState& ui, const Track& track);

// Whether the name prompt's "Continue" can be pressed (a name that is not blank).
bool name_prompt_ready(const UiState& ui);

}  // namespace zavrin
