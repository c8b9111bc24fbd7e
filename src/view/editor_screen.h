#pragma once
// The release editor's left column on Screen::Release: the header block with the
// cover tile, title, artist and year; the track list panel with the album-order
// check, the rows, the lifted row of a drag and "Add tracks"; the save panel. Its
// geometry is EditorMetrics' (ui/editor_metrics.h), which the shell reads too.
#include "render/scene.h"
#include "ui/view_frame.h"

namespace zavrin {

struct TextEngine;
struct UiState;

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

// Draws the column for the open release, notes the list's rectangle and scroll limit
// in the frame, and records Head, AddCover, List, OrderOk, Track, AddTracks and Stub
// in that order.
void draw_release_editor(TextEngine& te, const UiState& ui, const FrameInput& input, ViewFrame& frame);

// The whole release screen: the editor, the card column when something is
// selected, then the banner when one is shown.
void draw_release_screen(TextEngine& te, const UiState& ui, const FrameInput& input, ViewFrame& frame);

}  // namespace zavrin
