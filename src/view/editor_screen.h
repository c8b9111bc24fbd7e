#pragma once
// The release editor's left column on Screen::Release: the header block with the
// cover tile, title, artist and year; the track list panel with the album-order
// check, the rows, the lifted row of a drag and "Add tracks"; the save panel. Also
// the list's height rule, which the shell's wheel scrolling applies too.
#include <vector>

#include "platform/instant.h"
#include "render/scene.h"
#include "ui/place.h"

namespace zavrin {

struct App;
struct UiState;

// The list's content height: 64 per track, the order bar's room (98 with the
// album-order check shown, else 52), and the "Add tracks" row's 72 unless a save runs.
double list_content_height(const UiState& ui);
// The list panel's height in a window `window_height` logical pixels high: the
// content height, at most the room the window leaves (never below 64).
double list_panel_height(const UiState& ui, double window_height);
// How far the list scrolls at most: content height − panel height (≥ 0).
double list_scroll_limit(const UiState& ui, double window_height);

// Where the column stands (logical pixels).
struct EditorLayout {
  double u = 0;   // column left
  double y = 0;   // header block top
  double list_height = 0;
  double content_height = 0;
  double scroll_max = 0;
  Rect header, list, save;
};
EditorLayout editor_layout(const UiState& ui, double width, double height);

// Draws the column for the open release, writes list_view_rect and
// list_scroll_max, and records Head, AddCover, List, OrderOk, Track, AddTracks and
// Stub in that order.
void draw_release_editor(App& app, Scene& scene, double width, double height, double scale, Instant now,
                         std::vector<HitRegion>& regions);

// The whole release screen: the editor, the card column when something is
// selected, then the banner when one is shown.
void draw_release_screen(App& app, Scene& scene, double width, double height, double scale,
                         std::vector<HitRegion>& regions);

}  // namespace zavrin
