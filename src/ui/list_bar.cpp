/*
 * Derives the scroll indicator's strength, timing and position from the values passed in, with no
 * clock of its own. list_bar_next_change answers before the fade and list_bar_fading during it;
 * afterwards, or with the pointer over the list, neither asks for another frame.
 */
#include "ui/list_bar.h"

#include <algorithm>
#include <cmath>

#include "ui/state.h"

namespace zavrin {
namespace {

constexpr ListBarMetrics m = list_bar_metrics;

}  // namespace

Instant list_bar_fade_start(Instant now) { return now.plus_ms(static_cast<std::uint64_t>(m.hold_ms)); }

double list_bar_strength(const UiState& ui, Instant now) {
  if (ui.pointer_over_list) return 1;
  if (!ui.list_bar_fade_at) return 0;
  const Instant start = *ui.list_bar_fade_at;
  if (now < start) return 1;
  const double into = static_cast<double>(now.nanos_since(start)) / 1e6;
  // 100 ms into the 250 ms fade this gives 1 - 0.4 = 0.6.
  return std::clamp(1 - into / m.fade_ms, 0.0, 1.0);
}

bool list_bar_fading(const UiState& ui, Instant now) {
  if (ui.pointer_over_list || !ui.list_bar_fade_at) return false;
  const Instant start = *ui.list_bar_fade_at;
  return !(now < start) && static_cast<double>(now.nanos_since(start)) / 1e6 < m.fade_ms;
}

std::optional<Instant> list_bar_next_change(const UiState& ui, Instant now) {
  if (ui.pointer_over_list || !ui.list_bar_fade_at || !(now < *ui.list_bar_fade_at)) return std::nullopt;
  return ui.list_bar_fade_at;
}

ListBarThumb list_bar_thumb(double top, double bottom, double content, double visible, double scroll,
                            double scroll_max) {
  const double track_top = top + m.end_gap, track_bottom = bottom - m.end_gap;
  const double track = std::max(track_bottom - track_top, 0.0);
  // Written as negations so that NaN also lands here; the thumb then fills the track.
  if (!(content > 0) || !(scroll_max > 0)) return {track_top, track_bottom};
  // On a track of 400, a tenth shown gives 40, while a twentieth gives 20 and is raised to 32. The
  // outer min keeps the thumb inside a track shorter than that.
  const double length = std::min(track, std::max(m.min_thumb, track * std::clamp(visible / content, 0.0, 1.0)));
  const double at = std::clamp(std::isnan(scroll) ? 0.0 : scroll, 0.0, scroll_max) / scroll_max;
  const double thumb_top = track_top + (track - length) * at;
  return {thumb_top, thumb_top + length};
}

}  // namespace zavrin
