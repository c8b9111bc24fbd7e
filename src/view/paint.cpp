/*
 * Turns layout numbers into draw calls for the screens. The horizontal text helpers measure a line
 * to find its left edge and pass it to band_text, which finds its height in the band.
 */
#include "view/paint.h"

#include <algorithm>

#include "ui/palette.h"

namespace zavrin {

RoundedRect capped_round(Rect r, double radius) {
  // A radius of 24 on a box 40 high becomes 20, which gives round ends. An inverted rectangle has
  // a negative half and ends up with radius 0.
  const double half = std::min(r.width(), r.height()) / 2;
  return RoundedRect::uniform(r, std::max(0.0, std::min(radius, half)));
}

LayoutRef band_text(TextEngine& te, Scene& scene, std::string_view text, double x, double top,
                    double height, float size, float spacing, bool tabular, Color color) {
  return draw_text(te, scene, text, x, band_text_y(te, top, height, size), size, spacing, tabular, color);
}

void centred_band_text(TextEngine& te, Scene& scene, std::string_view text, double cx, double top,
                       double height, float size, float spacing, bool tabular, Color color) {
  // Size, spacing and tabular must be the ones the text is drawn with, or the measured width puts
  // it off centre.
  const double w = text_layout(te, text, size, spacing, tabular)->width;
  band_text(te, scene, text, cx - w / 2, top, height, size, spacing, tabular, color);
}

double right_band_text(TextEngine& te, Scene& scene, std::string_view text, double x_right, double top,
                       double height, float size, float spacing, bool tabular, Color color) {
  const double x = x_right - text_layout(te, text, size, spacing, tabular)->width;
  band_text(te, scene, text, x, top, height, size, spacing, tabular, color);
  return x;
}

void draw_plus(Scene& scene, double cx, double cy, double half, double stroke_width, Color color) {
  // The round caps add stroke_width / 2 beyond half at each end.
  const Path plus{PathElement::move_to(cx, cy - half), PathElement::line_to(cx, cy + half),
                  PathElement::move_to(cx - half, cy), PathElement::line_to(cx + half, cy)};
  stroke_path(scene, StrokeStyle::round(stroke_width), Affine::identity(), color, plus);
}

void draw_panel_join(Scene& scene, double x, double bottom, double width) {
  // The band starts 1 px inside the panel above, so the two overlap instead of meeting at a seam.
  fill_rect(scene, palette::panel, Rect{x, bottom - 1, x + width, bottom + 25});
  // Each notch reaches 64 px inward, which leaves the panel colour between x + 64 and x + width -
  // 64.
  fill_shape(scene, palette::background, capped_round(Rect{x - 64, bottom - 1, x + 64, bottom + 25}, 13));
  fill_shape(scene, palette::background,
             capped_round(Rect{x + width - 64, bottom - 1, x + width + 64, bottom + 25}, 13));
}

}  // namespace zavrin
