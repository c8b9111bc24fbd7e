#pragma once
// The three caption buttons at the top right (minimise, maximise or restore,
// close), snapped to whole device pixels so their lines stay sharp at any scale.
// Their look (CaptionLook, ui/view_frame.h) is the window chrome's, handed in with
// each frame.
#include "render/scene.h"
#include "ui/view_frame.h"

namespace zavrin {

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

// Records the three buttons for screen readers: "Minimize", "Maximize" or "Restore", "Close".
void label_caption_buttons(ViewFrame& frame, double width, double scale, const CaptionLook& look);

}  // namespace zavrin
