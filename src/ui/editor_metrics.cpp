/*
 * Works out how tall the track list is, how much of it the window shows and where its scroll
 * stops. Content height feeds panel height, and both feed the scroll limit, so callers must pass
 * the same state and window height throughout to get matching answers.
 */
#include "ui/editor_metrics.h"

#include <algorithm>
#include <cmath>

#include "ui/state.h"

namespace zavrin {

namespace {

// The room above the first row: the padding, and the album-order question while it is asked.
double rows_top(const UiState& ui) {
  const EditorMetrics& m = editor_metrics;
  const bool asks_order = ui.order_check && ui.selection.kind == Selection::None;
  return m.list_padding + (asks_order ? m.order_bar : 0);
}

}  // namespace

double list_content_height(const UiState& ui) {
  const EditorMetrics& m = editor_metrics;
  const double n = ui.release ? static_cast<double>(ui.release->tracks.size()) : 0;
  const double padding = rows_top(ui) + m.list_padding;
  const double add_tracks = ui.save_run.kind == SaveRun::Run ? 0 : m.add_tracks_gap + m.row_pitch;
  return m.row_pitch * n + padding + add_tracks;
}

double list_panel_height(const UiState& ui, double window_height) {
  const EditorMetrics& m = editor_metrics;
  const double room = window_height - m.header_band - 2 * m.column_margin - m.fixed_height();
  // With ten tracks, no order question and no save running, the content is 640 + 52 + 72 = 764; a
  // 900 px window leaves room for 488, so the list scrolls by at most 276.
  return std::min(list_content_height(ui), std::max(m.row_pitch, room));
}

double list_scroll_limit(const UiState& ui, double window_height) {
  return std::max(list_content_height(ui) - list_panel_height(ui, window_height), 0.0);
}

std::size_t list_page_rows(const UiState& ui, double window_height) {
  const EditorMetrics& m = editor_metrics;
  const double rows = std::floor((list_panel_height(ui, window_height) - 2 * m.list_padding) / m.row_pitch);
  return rows >= 1 ? static_cast<std::size_t>(rows) : 1;
}

double list_scroll_showing(const UiState& ui, double window_height, std::size_t row, double scroll) {
  const EditorMetrics& m = editor_metrics;
  const double limit = list_scroll_limit(ui, window_height);
  // NaN is caught first because std::clamp would hand it back unchanged.
  double s = std::isnan(scroll) ? 0 : std::clamp(scroll, 0.0, limit);
  const double top = rows_top(ui) + m.row_pitch * static_cast<double>(row);
  const double bottom = top + m.row_pitch;
  const double height = list_panel_height(ui, window_height);
  if (top - m.list_padding < s) {
    s = top - m.list_padding;
  } else if (bottom + m.list_padding > s + height) {
    // In that 900 px window, row 9 ends at 666, so from scroll 0 the list moves to 666 + 26 - 488
    // = 204.
    s = bottom + m.list_padding - height;
  }
  return std::clamp(s, 0.0, limit);
}

}  // namespace zavrin
