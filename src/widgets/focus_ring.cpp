#include "widgets/focus_ring.h"

#include "ui/palette.h"
#include "ui/state.h"

namespace zavrin {

void draw_focus_ring(ViewFrame& frame, const UiState& ui, const Place& place, const RoundedRect& shape) {
  if (ui.focused_control.is_none() || !(ui.focused_control == place)) return;
  constexpr double w = focus_ring_width;
  const Rect& r = shape.rect;
  // The outline `w` out from every point of the shape: the box grown by w, each
  // corner's radius by w.
  const RoundedRect outer{Rect{r.x0 - w, r.y0 - w, r.x1 + w, r.y1 + w}, shape.tl + w, shape.tr + w, shape.br + w,
                          shape.bl + w};
  Path band = rounded_rect_path(outer, 0.05);
  const Path inner = rounded_rect_path(shape, 0.05);
  band.insert(band.end(), inner.begin(), inner.end());
  fill_path(frame.scene, FillRule::EvenOdd, palette::focus_ring, band);
  frame.focus_rect = ViewRect{r.x0, r.y0, r.x1, r.y1};
}

}  // namespace zavrin
