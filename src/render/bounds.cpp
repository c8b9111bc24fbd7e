/*
 * Works out boxes as pure geometry with no state: a run's glyph origins give a logical box, a
 * transform carries that box corner by corner into device space, and the result is rounded out to
 * whole pixels or refused.
 */
#include "render/bounds.h"

#include <algorithm>
#include <cmath>

namespace zavrin {

Rect glyph_run_box(const SceneCommand::Glyphs& run) {
  // The first glyph seeds the extremes, so callers turn an empty run away before this call.
  float min_x = run.glyphs[0].x, max_x = min_x, min_y = run.glyphs[0].y, max_y = min_y;
  for (const Glyph& g : run.glyphs) {
    min_x = std::min(min_x, g.x);
    max_x = std::max(max_x, g.x);
    min_y = std::min(min_y, g.y);
    max_y = std::max(max_y, g.y);
  }
  const double size = run.size;
  return {min_x - size, min_y - 1.5 * size, max_x + 1.5 * size, max_y + size};
}

Rect transformed_box(const Rect& box, const Affine& t, double pad) {
  const Point c[4] = {t.apply({box.x0, box.y0}), t.apply({box.x1, box.y0}), t.apply({box.x1, box.y1}),
                      t.apply({box.x0, box.y1})};
  Rect r{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const Point& p : c) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return {r.x0 - pad, r.y0 - pad, r.x1 + pad, r.y1 + pad};
}

std::optional<PixelBox> pixel_box(const Rect& device, double margin) {
  const double x0 = std::floor(device.x0) - margin, y0 = std::floor(device.y0) - margin;
  const double x1 = std::ceil(device.x1) + margin, y1 = std::ceil(device.y1) + margin;
  // The negated test also refuses NaN edges, and the limits keep the int casts in range. Edges
  // 10.2 and 20.7 with margin 1 become 9 and 22, a width of 13.
  if (!(x1 > x0 && y1 > y0) || x1 - x0 > 16384 || y1 - y0 > 16384 || std::fabs(x0) > 1e7 || std::fabs(y0) > 1e7)
    return std::nullopt;
  return PixelBox{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

}  // namespace zavrin
