/*
 * Paints the join in layers: a panel-coloured bar, a background-coloured notch over each end, then
 * the row of dots.
 */
#include "widgets/placeholder_strip.h"

#include "ui/editor_metrics.h"
#include "ui/palette.h"

namespace zavrin {

void draw_placeholder_strip(Scene& scene, double x, double y) {
  const double w = editor_metrics.column_width;
  fill_rect(scene, palette::panel, Rect{x, y, x + w, y + 26});
  // Each notch is centred on a bar end, so half of its 128 width bites into the bar.
  fill_shape(scene, palette::background, RoundedRect::uniform(Rect{x - 64, y, x + 64, y + 26}, 13));
  fill_shape(scene, palette::background, RoundedRect::uniform(Rect{x + (w - 64), y, x + (w + 64), y + 26}, 13));
  const Color dot = hex_color(0xE6E2DA, 0.1804f);
  for (int i = 0; i < 40; ++i) fill_circle(scene, dot, Circle{x + 85 + 10.0 * i, y + 12, 1});
}

}  // namespace zavrin
