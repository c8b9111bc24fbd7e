// Glyph runs: drawn once into a mask, then only copied; whole-pixel moves reuse it.
#include <gtest/gtest.h>

#include "render/glyph_cache.h"
#include "render/renderer.h"
#include "support/render_fixtures.h"

namespace zavrin {
namespace {

using testing_fixtures::text_run;

Scene one_run(double x, double y, Color c = hex_color(0xE6E2DA)) {
  Scene s;
  fill_rect(s, hex_color(0x141414), {0, 0, 300, 100});
  push_glyphs(s, text_run("Midnight Drive", x, y, 22, c));
  return s;
}

TEST(RenderGlyphs, CaretBlinkBesideATextDrawsNoGlyphsAgain) {
  glyph_cache_clear();
  testing_fixtures::SyntheticUi ui;
  TileRenderer r;
  r.update(testing_fixtures::synthetic_scene(ui, 1280, 800), 1280, 800, 1);
  r.set_presented(true);
  const std::uint64_t after_first = glyph_cache_stats().renders;
  EXPECT_GT(after_first, 10u);
  for (int i = 0; i < 4; ++i) {
    ui.caret_on = !ui.caret_on;
    r.update(testing_fixtures::synthetic_scene(ui, 1280, 800), 1280, 800, 1);
    r.set_presented(true);
  }
  EXPECT_EQ(glyph_cache_stats().renders, after_first);
}

TEST(RenderGlyphs, WholePixelMovesReuseTheMaskAndShiftThePixels) {
  glyph_cache_clear();
  const auto a = render_full(one_run(10.3, 20.6), 300, 100, 1);
  const std::uint64_t n = glyph_cache_stats().renders;
  const auto b = render_full(one_run(13.3, 21.6), 300, 100, 1);
  EXPECT_EQ(glyph_cache_stats().renders, n);
  // Another colour is the same mask too.
  render_full(one_run(10.3, 20.6, hex_color(0xD75329)), 300, 100, 1);
  EXPECT_EQ(glyph_cache_stats().renders, n);
  std::size_t inked = 0;
  for (int y = 0; y < 98; ++y)
    for (int x = 0; x < 296; ++x) {
      EXPECT_EQ(a[static_cast<std::size_t>(y) * 300 + x], b[static_cast<std::size_t>(y + 1) * 300 + x + 3]);
      inked += a[static_cast<std::size_t>(y) * 300 + x] != 0xFF141414u;
    }
  EXPECT_GT(inked, 200u);
  // A fractional move is drawn anew.
  render_full(one_run(10.8, 20.6), 300, 100, 1);
  EXPECT_EQ(glyph_cache_stats().renders, n + 1);
}

TEST(RenderGlyphs, NewTextsReuseGlyphsAlreadyOutlined) {
  glyph_cache_clear();
  // At size 20 the fixture's advance is 11 px, so every glyph sits on whole pixels.
  auto draw = [](const std::string& text, double x, double y, const Affine& t = Affine::identity()) {
    Scene s;
    fill_rect(s, hex_color(0x141414), {0, 0, 300, 100});
    s.transform = t;
    push_glyphs(s, text_run(text, x, y, 20, hex_color(0xE6E2DA)));
    render_full(s, 300, 100, 1);
  };
  draw("Midnight Drive", 10, 20);
  const std::uint64_t glyphs = glyph_cache_stats().glyph_renders;
  const std::uint64_t runs = glyph_cache_stats().renders;
  // Other words from the same letters: a new run, but no new outline.
  draw("Dig", 40, 60);
  EXPECT_EQ(glyph_cache_stats().renders, runs + 1);
  EXPECT_EQ(glyph_cache_stats().glyph_renders, glyphs);
  // A new letter is outlined once.
  draw("Digz", 40, 60);
  EXPECT_EQ(glyph_cache_stats().glyph_renders, glyphs + 1);
  // A rotated run is outlined as a whole.
  draw("Dig", 40, 30, Affine::rotate_degrees(10));
  EXPECT_EQ(glyph_cache_stats().renders, runs + 3);
  EXPECT_EQ(glyph_cache_stats().glyph_renders, glyphs + 1);
}

TEST(RenderGlyphs, OutlineThickensTheText) {
  auto ink = [](double outline) {
    Scene s;
    fill_rect(s, hex_color(0x000000), {0, 0, 300, 100});
    auto run = text_run("Midnight Drive", 10, 20, 22, hex_color(0xFFFFFF));
    run.outline_width = outline;
    push_glyphs(s, run);
    double sum = 0;
    for (std::uint32_t p : render_full(s, 300, 100, 1)) sum += p & 0xFF;
    return sum;
  };
  EXPECT_GT(ink(0.35), ink(0) * 1.03);
}

}  // namespace
}  // namespace zavrin
