#pragma once
// The release column's geometry, named once: the view lays the column out with it,
// the row drag moves rows by its pitch, and the wheel and the drag stop the list
// where the view stops it. Logical pixels.
#include <cstddef>

namespace zavrin {

struct UiState;

struct EditorMetrics {
  double column_width = 560;  // Width of the centred column: the release's header block, track list and
                              // save panel, and the First and Empty screens' panels.
  double column_inset = 16;   // How far the rows, buttons and fields of a column panel stand in from its sides.
  double row_pitch = 64;      // Height of one track row; the rows follow one another without a gap.
  double header_band = 72;    // Height of the window's header band, its rule included.
  double column_margin = 32;  // Room kept free above the column (below the band) and below it.
  double header_height = 128; // Height of the release's header block (cover tile, title, artist · year).
  double panel_gap = 24;      // Gap between two stacked panels of the column, bridged by a join.
  double save_height = 100;   // Height of the save panel.
  double list_padding = 26;   // Room above the first row of the list panel, and again below its last.
  double order_bar = 46;      // Room the album-order question takes above the rows while it is asked.
  double add_tracks_gap = 8;  // Gap between the last row and the "Add tracks" row (one row_pitch high).

  // Where the rows, buttons and fields of a column panel end, from the column's left edge.
  constexpr double inner_right() const { return column_width - column_inset; }
  // Everything of the column but the list: header block, two gaps, save panel.
  constexpr double fixed_height() const { return header_height + panel_gap + panel_gap + save_height; }
  // The list panel's top below the header block's.
  constexpr double list_offset() const { return header_height + panel_gap; }
};

inline constexpr EditorMetrics editor_metrics{};

// The list's content height: a row pitch per track, its padding (with the room of
// the album-order question while it is asked and nothing is selected), and the
// "Add tracks" row unless a save runs.
double list_content_height(const UiState& ui);
// The list panel's height in a window `window_height` logical pixels high: the
// content height, at most the room the window leaves the list (never below one row).
double list_panel_height(const UiState& ui, double window_height);
// How far the list scrolls at most: content height − panel height (≥ 0).
double list_scroll_limit(const UiState& ui, double window_height);
// The whole rows the list panel shows between its paddings (at least 1): how far
// Page Down and Page Up move.
std::size_t list_page_rows(const UiState& ui, double window_height);
// The list scroll that shows track row `row` whole with the padding beside it,
// moving `scroll` (clamped to 0 … the limit first) as little as it can.
double list_scroll_showing(const UiState& ui, double window_height, std::size_t row, double scroll);

}  // namespace zavrin
