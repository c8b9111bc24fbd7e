#pragma once
// A synthetic interface for renderer tests and benchmarks: a scene built from a small
// state the way the real view is built (background, panels, rings, dashed strokes,
// clipped and translucent layers, glyph runs in the embedded font, a blinking caret,
// a hovered row, a shadow under a tilted row, an image), about 300 commands.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/scene.h"

namespace zavrin::testing_fixtures {

inline FontRef embedded_font() {
  static FontRef font = [] {
    std::ifstream in(std::string(ZAVRIN_SOURCE_DIR) + "/assets/UncutSans-Regular.otf", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return make_font_data(std::move(bytes));
  }();
  return font;
}

struct SyntheticUi {
  bool caret_on = true;
  int hovered_row = -1;
  std::string text = "Midnight Drive";
  int screen = 0;        // 0 the list, 1 another layout
  double lift = 0;       // 0..1: a dragged row's shadow and tilt
  float fade = 1;        // alpha of the translucent layer
  bool with_image = true;
  int rows = 12;
};

// Glyph run for a text: one glyph per byte, ids from the characters, fixed advance.
inline SceneCommand::Glyphs text_run(const std::string& text, double x, double y, float size, Color color) {
  SceneCommand::Glyphs run;
  run.font = embedded_font();
  run.size = size;
  run.color = color;
  run.outline_width = 0.35;
  run.transform = Affine::translate(x, y);
  float pen = 0;
  for (unsigned char ch : text) {
    if (ch != ' ') run.glyphs.push_back({static_cast<std::uint32_t>(ch % 90 + 2), pen, size * 0.8f});
    pen += size * 0.55f;
  }
  return run;
}

inline PixmapRef checker_pixmap() {
  static PixmapRef p = [] {
    std::vector<unsigned char> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        unsigned char* d = &px[static_cast<std::size_t>(y * 64 + x) * 4];
        const bool on = ((x / 8) + (y / 8)) % 2 == 0;
        d[0] = on ? 220 : 40;
        d[1] = static_cast<unsigned char>(x * 4);
        d[2] = static_cast<unsigned char>(y * 4);
        d[3] = 255;
      }
    return make_pixmap_rgba(64, 64, px.data(), px.size());
  }();
  return p;
}

inline void build_synthetic(Scene& scene, const SyntheticUi& ui, double width, double height) {
  const Color text = hex_color(0xE6E2DA), secondary = hex_color(0xA39F98);
  fill_rect(scene, hex_color(0x141414), {0, 0, width, height});
  fill_rect(scene, hex_color(0xE6E2DA, 0.2f), {0, 71, width, 72});
  stroke_path(scene, StrokeStyle::round(1.6), Affine::translate(22, 24), secondary,
              parse_svg_path("M4.5 7h15M4.5 12h15M4.5 17h15").value());
  push_glyphs(scene, text_run("Zavrin", 62, 24, 20, text));
  const double col = std::round((width - 560) / 2) + (ui.screen == 1 ? 40 : 0);
  fill_shape(scene, hex_color(0x1E1E1E), RoundedRect::uniform({col, 104, col + 560, 104 + 64.0 * ui.rows + 40}, 24));
  fill_border_ring(scene, {col, 104, col + 560, 160}, 24, hex_color(0xE6E2DA, 26.0f / 255));
  // The title field with its caret.
  push_layer(scene, 1, RoundedRect::uniform({col + 16, 112, col + 544, 152}, 12));
  fill_shape(scene, hex_color(0xE6E2DA, 18.0f / 255), RoundedRect::uniform({col + 16, 112, col + 544, 152}, 12));
  push_glyphs(scene, text_run(ui.text, col + 28, 120, 18, text));
  const double caret_x = col + 28 + ui.text.size() * 18 * 0.55;
  fill_rect(scene, ui.caret_on ? text : hex_color(0xE6E2DA, 0), {caret_x, 120, caret_x + 1.5, 144});
  pop_layer(scene);
  // Rows.
  push_layer_rect(scene, 1, {col, 170, col + 560, 170 + 64.0 * ui.rows});
  for (int i = 0; i < ui.rows; ++i) {
    const double top = 170 + 64.0 * i;
    if (i == ui.hovered_row) fill_shape(scene, hex_color(0x232323), RoundedRect::uniform({col + 8, top, col + 552, top + 60}, 16));
    fill_circle(scene, hex_color(0x3D63FF - static_cast<std::uint32_t>(i) * 0x0A0000), {col + 36, top + 30, 12});
    push_glyphs(scene, text_run("Track " + std::to_string(i + 1) + " of the release", col + 60, top + 12, 16, text));
    push_glyphs(scene, text_run("3:4" + std::to_string(i % 10), col + 480, top + 14, 14, secondary));
    StrokeStyle dash = StrokeStyle::round(1);
    dash.dashes = {4, 3};
    stroke_path(scene, dash, Affine::identity(), hex_color(0xE6E2DA, 56.0f / 255),
                {PathElement::move_to(col + 24, top + 62), PathElement::line_to(col + 536, top + 62)});
    fill_rect(scene, hex_color(0x272727), {col + 420, top + 20, col + 460, top + 44});
    stroke_shape(scene, StrokeStyle::miter(1), secondary, RoundedRect::uniform({col + 426, top + 26, col + 454, top + 38}, 1.5));
  }
  pop_layer(scene);
  // A translucent overlay with text.
  push_layer(scene, ui.fade, RoundedRect::uniform({width - 360, height - 120, width - 40, height - 40}, 20));
  fill_rect(scene, hex_color(0x272727), {width - 360, height - 120, width - 40, height - 40});
  push_glyphs(scene, text_run("Left out 2 files Zavrin can't read", width - 340, height - 92, 15, text));
  pop_layer(scene);
  // A lifted, tilted row with its shadow.
  if (ui.lift > 0) {
    scene.transform = Affine::translate(col + 280, 400) * Affine::rotate_degrees(-1.2 * ui.lift) *
                      Affine::translate(-(col + 280), -400);
    push_shadow(scene, SceneCommand::Shadow{{col + 8, 368, col + 552, 432}, Affine::translate(0, 18),
                                            hex_color(0, static_cast<float>(0.55 * ui.lift)), 32, 20});
    fill_shape(scene, hex_color(0x2F2F2F), RoundedRect::uniform({col + 8, 368, col + 552, 432}, 32));
    push_glyphs(scene, text_run("Dragged row", col + 60, 388, 16, text));
    scene.transform = Affine::identity();
  }
  if (ui.with_image) {
    push_layer(scene, 1, RoundedRect::uniform({40, 200, 200, 360}, 16));
    push_image(scene, SceneCommand::Image{checker_pixmap(), {}, {0, 0, 64, 64}, Affine{2.5, 0, 0, 2.5, 40, 200}});
    pop_layer(scene);
  }
  // A glyph run at half alpha (drawn in its own opacity layer).
  push_glyphs(scene, text_run("Checking the store rules", 40, height - 60, 16, hex_color(0xE6E2DA, 0.5f)));
  // Caption buttons.
  for (int k = 0; k < 3; ++k) {
    const double x = width - 138 + 46 * k;
    fill_rect(scene, hex_color(0xFFFFFF, k == 2 ? 0 : 20.0f / 255), {x, 0, x + 46, 71});
    stroke_shape(scene, StrokeStyle::miter(1), secondary, RoundedRect::uniform({x + 18.5, 30.5, x + 27.5, 39.5}, 1.5));
  }
}

inline Scene synthetic_scene(const SyntheticUi& ui, double width, double height) {
  Scene s;
  build_synthetic(s, ui, width, height);
  return s;
}

}  // namespace zavrin::testing_fixtures
