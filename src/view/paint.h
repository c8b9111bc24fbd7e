#pragma once
// Small drawing steps shared by the editor's screens: rounded rectangles with their
// radius capped at half the shorter side, single-line texts placed in a band, and
// the notched join between two stacked panels.
#include <string_view>

#include "render/scene.h"
#include "text/engine.h"

namespace zavrin {

// The rounded rectangle of r with corner radius min(radius, half the shorter side).
RoundedRect capped_round(Rect r, double radius);

// A single-line text at x, centred vertically in the band (top, height).
LayoutRef band_text(TextEngine& te, Scene& scene, std::string_view text, double x, double top,
                    double height, float size, float spacing, bool tabular, Color color);
// The same, centred horizontally on cx.
void centred_band_text(TextEngine& te, Scene& scene, std::string_view text, double cx, double top,
                       double height, float size, float spacing, bool tabular, Color color);
// The same, ending at x_right; returns the text's left edge.
double right_band_text(TextEngine& te, Scene& scene, std::string_view text, double x_right, double top,
                       double height, float size, float spacing, bool tabular, Color color);

// A plus mark of two strokes through (cx, cy), each 2·half long, with round joins and caps.
void draw_plus(Scene& scene, double cx, double cy, double half, double stroke_width, Color color);

// The join below a panel of width `width` starting at x whose bottom is at `bottom`:
// a 26-px band of the panel colour with a round notch of the background at each end.
void draw_panel_join(Scene& scene, double x, double bottom, double width);

}  // namespace zavrin
