#include "ui/editor_metrics.h"

#include <algorithm>

#include "ui/state.h"

namespace zavrin {

double list_content_height(const UiState& ui) {
  const EditorMetrics& m = editor_metrics;
  const double n = ui.release ? static_cast<double>(ui.release->tracks.size()) : 0;
  const bool asks_order = ui.order_check && ui.selection.kind == Selection::None;
  const double padding = 2 * m.list_padding + (asks_order ? m.order_bar : 0);
  const double add_tracks = ui.save_run.kind == SaveRun::Run ? 0 : m.add_tracks_gap + m.row_pitch;
  return m.row_pitch * n + padding + add_tracks;
}

double list_panel_height(const UiState& ui, double window_height) {
  const EditorMetrics& m = editor_metrics;
  const double room = window_height - m.header_band - 2 * m.column_margin - m.fixed_height();
  return std::min(list_content_height(ui), std::max(m.row_pitch, room));
}

double list_scroll_limit(const UiState& ui, double window_height) {
  return std::max(list_content_height(ui) - list_panel_height(ui, window_height), 0.0);
}

}  // namespace zavrin
