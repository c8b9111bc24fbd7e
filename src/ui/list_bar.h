#pragma once
// The thin scroll indicator at the track list panel's right edge. It shows while
// the list scrolls or the pointer is over the list, stays 1 s after the last of
// these, then fades out. The shell keeps when the fade starts (UiState's
// list_bar_fade_at) and whether the pointer is over the list; the view draws the
// indicator from those and the frame's instant, and the loop wakes for the fade.
#include <optional>

#include "platform/instant.h"

namespace zavrin {

struct UiState;

struct ListBarMetrics {
  double hold_ms = 1000;   // How long the indicator stays after the list last scrolled or the pointer left it.
  double fade_ms = 250;    // How long it then takes to fade out.
  double width = 4;        // Width of the indicator, a pill.
  double edge_gap = 6;     // Room between it and the panel's right edge.
  double end_gap = 14;     // Room kept free above and below its track, clear of the panel's round corners.
  double min_thumb = 32;   // The shortest the indicator gets, however long the list.
  float alpha = 102;       // Its opacity at full strength, of 255 (the primary text colour).
};

inline constexpr ListBarMetrics list_bar_metrics{};

// The instant the fade starts when the list scrolls (or the pointer leaves it) at `now`.
Instant list_bar_fade_start(Instant now);

// How strongly the indicator shows at `now`: 1 while the pointer is over the list or
// the fade has not started yet, falling to 0 over the fade, 0 without a fade start.
double list_bar_strength(const UiState& ui, Instant now);

// Whether the indicator is fading at `now` (it changes from frame to frame).
bool list_bar_fading(const UiState& ui, Instant now);

// When the fade starts, while that is still ahead of `now` (the loop's next wake).
std::optional<Instant> list_bar_next_change(const UiState& ui, Instant now);

// Where the indicator stands in a list panel from `top` to `bottom` (its x comes
// from the panel's right edge): the thumb's top and bottom for a list `content`
// high, `visible` of it shown, scrolled by `scroll` of at most `scroll_max`.
struct ListBarThumb {
  double top = 0, bottom = 0;
};
ListBarThumb list_bar_thumb(double top, double bottom, double content, double visible, double scroll,
                            double scroll_max);

}  // namespace zavrin
