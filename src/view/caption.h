#pragma once
// The three caption buttons at the top right (minimise, maximise or restore,
// close), snapped to whole device pixels so their lines stay sharp at any scale.
// Their look comes from the window chrome's process-wide state, which lives with
// the shell; the shell hands the view a reader for it once at start-up.
#include <cstdint>

#include "render/scene.h"

namespace zavrin {

struct CaptionLook {
  uint8_t window_active = 1;
  uint8_t hovered = 0;  // 0 none, 1 minimise, 2 maximise, 3 close (4 and above count as 0)
  uint8_t pressed = 0;
  bool maximized = false;
};

using CaptionLookSource = CaptionLook (*)();
// Installs the reader of the chrome's state (nullptr: an active, unmaximised
// window with nothing hovered or pressed).
void set_caption_look_source(CaptionLookSource source);
CaptionLook caption_look();

// Device-pixel geometry of the buttons for a client `width` (logical) at `scale`.
struct CaptionLayout {
  double s = 1;          // max(scale, 1)
  double d = 0;          // icon size, device pixels
  double t = 0;          // line width, device pixels
  double h = 0;          // button height, logical pixels
  double icon_top = 0;   // device pixels
  double o = 0;          // restore icon offset, device pixels
  double left[3] = {};   // logical, snapped
  double right[3] = {};
  double icon_left[3] = {};  // device pixels
};
CaptionLayout caption_layout(double width, double scale);

void draw_caption_buttons(Scene& scene, double width, double scale, const CaptionLook& look);

}  // namespace zavrin
