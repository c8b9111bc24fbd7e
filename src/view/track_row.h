#pragma once
// One row of the track list: a pill one row pitch high in the track's colour once
// nothing about the track is pending (neutral grey while its title is missing, a fix
// waits or its last save failed), with the number, the title and featured artists,
// the "E" mark, the duration or "Not saved", and a ">" on the one selected track. A
// freshly revealed fix sweeps the colour in from the left over half a second.
#include <cstdint>
#include <string>

#include "platform/instant.h"
#include "release/release.h"
#include "render/scene.h"

namespace zavrin {

struct TextEngine;
struct UiState;

// The nine track colours, by colour slot modulo 9.
Color track_color(std::uint64_t color_slot);

// "{minutes}:{seconds:02}" of the duration rounded to whole seconds (negative and
// NaN durations count as 0).
std::string duration_text(double seconds);

// The reveal progress of the row's colour sweep at `now` (1 once settled, and for a
// track without a revealed fix).
double reveal_progress(const Track& track, bool muted, Instant now);

// The row's title as drawn before it is shortened to fit: the file name while the
// title is missing, the featured artists in "(feat. …)" once nothing is pending.
std::string track_row_title(const Track& track);

// The row read aloud: "{number}. {title}, {duration}", then "not saved", "fix
// pending" and "explicit" where they apply (no number when `number` is 0).
std::string track_row_words(const Track& track, std::uint32_t number);

// Draws the row with its top at y between the list column's edges x_left and
// x_right and returns the pill's rectangle (the caller records it as the row's
// region). `number` 0 shows none; `now` is the frame's one clock reading.
Rect draw_track_row(TextEngine& te, Scene& scene, const UiState& ui, const Track& track,
                    std::uint32_t number, double y, double x_left, double x_right, bool hovered,
                    Instant now);

}  // namespace zavrin
