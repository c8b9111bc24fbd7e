/*
 * Turns laid-out text into glyph commands of a scene. A single line comes from the engine's layout
 * cache and is shifted to the baseline of "Ag"; a wrapped paragraph is laid out afresh on each
 * call, for measuring as well as for drawing. Both ways of drawing meet in push_runs, which emits
 * one command per non-empty glyph run.
 */
#include <cmath>

#include "render/scene.h"
#include "text/engine.h"
#include "text/shape.h"

namespace zavrin {

namespace {

void push_runs(Scene& scene, const TextLayout& layout, double x, double y, const Color& color) {
  for (const LayoutLine& line : layout.lines) {
    for (const GlyphRun& run : line.runs) {
      if (run.glyphs.empty()) continue;
      SceneCommand::Glyphs cmd;
      cmd.glyphs = run.glyphs;
      cmd.font = run.font;
      cmd.face_index = run.face_index;
      cmd.transform = Affine::translate(x, y);  // push_glyphs puts the scene's in front
      cmd.color = color;
      cmd.outline_width = text_outline_width();
      cmd.size = run.font_size;
      push_glyphs(scene, std::move(cmd));
    }
  }
}

TextLayout wrapped(TextEngine& engine, std::string_view text, double width, float size,
                   float line_height) {
  LayoutRequest req;
  req.size = size;
  // A width that is not finite becomes 0, like a negative one. The limit is then still set, so
  // lines break as narrowly as they can instead of not at all.
  req.max_advance = std::isfinite(width) ? static_cast<float>(std::max(width, 0.0)) : 0.0f;
  req.line_height = line_height;
  return build_layout(*engine.fonts, text, req);
}

}  // namespace

LayoutRef draw_text(TextEngine& engine, Scene& scene, std::string_view text, double x, double y,
                    float size, float letter_spacing, bool tabular, const Color& color) {
  LayoutRef ag = text_layout(engine, "Ag", size, 0, false);
  const double reference = ag->lines.empty() ? 0.0 : ag->lines.front().baseline;
  LayoutRef layout = text_layout(engine, text, size, letter_spacing, tabular);
  if (layout->lines.empty()) return layout;
  // If "Ag" has its baseline at 12 and a taller fallback font puts this line's at 15, the shift is
  // -3 and both baselines land at y + 12.
  const double shift = reference - static_cast<double>(layout->lines.front().baseline);
  push_runs(scene, *layout, x, y + shift, color);
  return layout;
}

double wrapped_text_height(TextEngine& engine, std::string_view text, double width, float size,
                           float line_height) {
  return static_cast<double>(wrapped(engine, text, width, size, line_height).height);
}

void draw_wrapped_text(TextEngine& engine, Scene& scene, std::string_view text, double x, double y,
                       double width, float size, float line_height, const Color& color) {
  // No "Ag" shift here: y is the top of the first line box.
  const TextLayout layout = wrapped(engine, text, width, size, line_height);
  push_runs(scene, layout, x, y, color);
}

}  // namespace zavrin
