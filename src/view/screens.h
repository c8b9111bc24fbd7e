#pragma once
// The two screens without a release: the name prompt of the first run and the
// drop zone. Both are a column as wide as the release column (EditorMetrics),
// centred below the header band.
#include "ui/view_frame.h"

namespace zavrin {

struct TextEngine;
struct UiState;

void draw_first_screen(TextEngine& te, const UiState& ui, ViewFrame& frame, double width, double height);
void draw_empty_screen(TextEngine& te, const UiState& ui, ViewFrame& frame, double width, double height);

// round((width − the column width) / 2), halves away from zero.
double column_x(double width);

}  // namespace zavrin
