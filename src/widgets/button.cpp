/*
 * Paints a filled pill with a centred label and hands back its shape, so the caller can use the
 * same outline for its region.
 */
#include "widgets/button.h"

#include <algorithm>

#include "ui/palette.h"

namespace zavrin {

RoundedRect draw_button(TextEngine& engine, Scene& scene, Rect rect, std::string_view label, bool enabled) {
  // Swapped corners are put in order first, since the radius and centring below need a width and
  // height that are not negative.
  const Rect r{std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
               std::max(rect.y0, rect.y1)};
  // Half the shorter side, at most 24: a height of 40 gives 20, a height of 60 gives 24.
  const double radius = std::min(std::min(r.width(), r.height()) / 2, 24.0);
  const RoundedRect shape = RoundedRect::uniform(r, radius);
  fill_shape(scene, enabled ? palette::text : palette::control, shape);
  const double w = text_layout(engine, label, 20, 0, false)->width;
  const double band_top = r.y0 + (r.height() - 24) / 2;
  draw_text(engine, scene, label, (r.x0 + r.x1) / 2 - w / 2, band_text_y(engine, band_top, 24, 20), 20,
            0, false, enabled ? palette::background : palette::faint);
  return shape;
}

}  // namespace zavrin
