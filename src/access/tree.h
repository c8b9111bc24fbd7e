#pragma once
// The window's accessible tree built from what the last frame recorded (its control
// labels, in reading order) and the UI state (the focus, the edited text and its
// caret): no second layout, only the frame's own records. Pure: the same records
// give the same tree.
#include <vector>

#include "platform/accessible.h"
#include "ui/state.h"
#include "ui/view_frame.h"

namespace zavrin {

struct AccessInput {
  const UiState& ui;
  const std::vector<ControlLabel>& labels;
  double width = 0;   // the client area, logical pixels
  double height = 0;
  double scale = 1;   // window pixels per logical pixel
  bool window_active = true;
};

// The frame "Zavrin" with one object per control: buttons, entries, the track list
// and its items, the menu, the toast and the banner, the sheets; in reading order.
AccessNode build_access_tree(const AccessInput& input);

}  // namespace zavrin
