#pragma once
// The card column to the right of the release editor while something is selected:
// the one selected track, the release (its header block selected) or several
// tracks, as stacked panels that slide and fade in when the selection changes and
// scroll on their own.
#include <cstdint>
#include <vector>

#include "release/release.h"
#include "ui/view_frame.h"
#include "view/track_card.h"

namespace zavrin {

struct TextEngine;
struct UiState;

// The card's left edge: round((width − 1088) / 2) + 608.
double card_column_x(double width);

// The rows of each kind of card; `more`: the more-details flag.
CardRows one_track_rows(const Release& release, const Track& track, bool more);
CardRows release_rows(const Release& release, bool more);
CardRows many_track_rows(const Release& release, const std::vector<const Track*>& tracks, bool more);

// The tracks of the ids in their order (the first track of each id; missing ids skipped).
std::vector<const Track*> tracks_of_ids(const Release& release, const std::vector<std::uint32_t>& ids);

// "7 of 12", "7", or empty for track number 0.
std::string track_number_text(const Track& track);
// "{disc} of {discs}" with the disc kept within 1 … the disc count.
std::string disc_text(const Track& track, const Release& release);

// Draws the column for the UI state's selection (nothing when there is none), notes
// its rectangle and content height in the frame, and records PlaceKind::Card first, then
// what the blocks and rows inside record.
void draw_card_column(TextEngine& te, const UiState& ui, const FrameInput& input, ViewFrame& frame);

}  // namespace zavrin
