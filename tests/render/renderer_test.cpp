// The tile renderer: what a frame repaints, and that repainting only the dirty tiles
// leaves exactly the pixels a fresh full render gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "render/renderer.h"
#include "support/render_fixtures.h"

namespace zavrin {
namespace {

using testing_fixtures::SyntheticUi;
using testing_fixtures::synthetic_scene;

// Returns a.size() when all pixels agree, which callers use as the sign of equality. b carries no
// length of its own and must hold at least a.size() pixels.
std::size_t first_difference(const std::vector<std::uint32_t>& a, const std::uint32_t* b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return i;
  return a.size();
}

// Renders the scene from nothing at the renderer's own size and scale and compares it with the
// pixels the tiles have built up. An index turns into a position by the width: at width 1280,
// index 2570 is x 10, y 2. The message is only evaluated on a mismatch, when the index lies inside
// both buffers.
void expect_equals_full(const TileRenderer& r, const Scene& scene, const char* step) {
  const std::vector<std::uint32_t> full = render_full(scene, r.width(), r.height(), r.scale());
  const std::size_t at = first_difference(full, r.pixels());
  EXPECT_EQ(at, full.size()) << step << ": first differing pixel at x " << at % r.width() << " y "
                             << at / r.width() << " (full " << std::hex << full[at] << ", tiles "
                             << r.pixels()[at] << ")";
}

// One update as render_frame does it: rasterise, then the window takes it.
FrameUpdate frame(TileRenderer& r, const Scene& s, std::uint32_t w, std::uint32_t h, double scale) {
  // Marking the frame as presented matters for the next call: after a frame that was not
  // presented, update redraws everything, and the tile path would go untested.
  FrameUpdate u = r.update(s, w, h, scale);
  r.set_presented(true);
  return u;
}

TEST(RenderTiles, SequencesOfChangesEqualAFreshRender) {
  struct Step {
    const char* name;
    std::function<void(SyntheticUi&, std::uint32_t&, std::uint32_t&)> change;
  };
  // The steps build on each other, since neither the interface state nor the renderer is reset
  // between them. The image stays gone through the resize, for example, and a tile missed in one
  // step can still show up as a wrong pixel in a later one.
  const Step steps[] = {
      {"caret off", [](SyntheticUi& u, auto&, auto&) { u.caret_on = false; }},
      {"caret on", [](SyntheticUi& u, auto&, auto&) { u.caret_on = true; }},
      {"hover row 3", [](SyntheticUi& u, auto&, auto&) { u.hovered_row = 3; }},
      {"hover row 4", [](SyntheticUi& u, auto&, auto&) { u.hovered_row = 4; }},
      {"text edit", [](SyntheticUi& u, auto&, auto&) { u.text += "s"; }},
      {"text edit again", [](SyntheticUi& u, auto&, auto&) { u.text = "Midnight"; }},
      {"row lifted", [](SyntheticUi& u, auto&, auto&) { u.lift = 0.5; }},
      {"row settling", [](SyntheticUi& u, auto&, auto&) { u.lift = 0.3; }},
      {"overlay fades", [](SyntheticUi& u, auto&, auto&) { u.fade = 0.4f; }},
      {"screen change", [](SyntheticUi& u, auto&, auto&) { u.screen = 1; }},
      {"image gone", [](SyntheticUi& u, auto&, auto&) { u.with_image = false; }},
      {"resize", [](SyntheticUi&, std::uint32_t& w, std::uint32_t& h) { w = 1100; h = 733; }},
      {"caret off after resize", [](SyntheticUi& u, auto&, auto&) { u.caret_on = false; }},
      {"unchanged", [](SyntheticUi&, auto&, auto&) {}},
  };
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    TileRenderer r;
    SyntheticUi ui;
    // w and h are in pixels, while the scene is laid out in units before scaling. At scale 1.5 the
    // window is 1920 by 1200 pixels, and dividing by the scale gives the scene 1280 by 800 again.
    std::uint32_t w = static_cast<std::uint32_t>(1280 * scale), h = static_cast<std::uint32_t>(800 * scale);
    Scene s = synthetic_scene(ui, w / scale, h / scale);
    EXPECT_TRUE(frame(r, s, w, h, scale).full);
    expect_equals_full(r, s, "first");
    for (const Step& step : steps) {
      step.change(ui, w, h);
      // The scene is rebuilt after every step because a step may have changed the size as well.
      // The resize sets the same 1100 by 733 pixels at each scale, so at scale 2 the scene becomes
      // 550 units wide.
      s = synthetic_scene(ui, w / scale, h / scale);
      frame(r, s, w, h, scale);
      expect_equals_full(r, s, step.name);
    }
  }
}

// Random small edits to single commands (colour, position) of a fixed-shape scene,
// so every frame takes the tile path rather than a full redraw.
TEST(RenderTiles, RandomEditsEqualAFreshRender) {
  // The fixed seed lets a failing round be repeated on the same build.
  std::mt19937 rng(1234);
  const std::uint32_t w = 900, h = 600;
  for (double scale : {1.0, 1.25}) {
    Scene s = synthetic_scene(SyntheticUi{}, w / scale, h / scale);
    TileRenderer r;
    frame(r, s, w, h, scale);
    for (int round = 0; round < 25; ++round) {
      for (int k = 0; k < 3; ++k) {
        // Command 0 is left alone, and the scene needs at least two commands for this range to be
        // valid. One command may be picked more than once, and edits pile up over the rounds
        // because s is not rebuilt.
        SceneCommand& c = s.commands[std::uniform_int_distribution<std::size_t>(1, s.commands.size() - 1)(rng)];
        const double dx = std::uniform_real_distribution<double>(-40, 40)(rng);
        const double dy = std::uniform_real_distribution<double>(-40, 40)(rng);
        std::visit(
            [&](auto& cmd) {
              using T = std::decay_t<decltype(cmd)>;
              // With if constexpr the branch is not even compiled for PopLayer, so the visitor
              // works for every kind of command without needing a transform in that one.
              if constexpr (!std::is_same_v<T, SceneCommand::PopLayer>) {
                cmd.transform = Affine::translate(dx, dy) * cmd.transform;
              }
              if constexpr (std::is_same_v<T, SceneCommand::Fill> || std::is_same_v<T, SceneCommand::Stroke> ||
                            std::is_same_v<T, SceneCommand::Glyphs>) {
                cmd.color.g = std::uniform_real_distribution<float>(0, 1)(rng);
              }
            },
            c.v);
      }
      const FrameUpdate u = frame(r, s, w, h, scale);
      // Number, order and kind of the commands stay fixed, so a full redraw is not expected.
      // Without this check the comparison below could pass simply because everything had been
      // repainted.
      EXPECT_FALSE(u.full);
      expect_equals_full(r, s, "random edit");
    }
  }
}

// A dirty rectangle drawn without the window's full width: a changing swatch on the
// right, in the rows of a wide rounded panel whose corners lie far to its left, a
// tilted sliver that reaches into it from the left, a rounded translucent layer it
// overlaps, a stroke that crosses it and a slanted triangle next to it. Every frame
// still equals a fresh full render.
TEST(RenderTiles, NarrowBandsBesideSlantedEdgesEqualAFreshRender) {
  // Each call yields the same commands in the same order, and the arguments change only colours
  // and geometry. Frames can therefore be compared command by command, with no full redraw.
  auto scene_with = [](Color swatch, double dx, double tilt) {
    Scene s;
    fill_rect(s, hex_color(0x141414), {-1, -1, 641, 321});
    fill_shape(s, hex_color(0x232323), RoundedRect::uniform({20.3, 30.7, 620.6, 150.2}, 18));
    // dx moves two of the three corners while the one at 610.5, 70.6 stays, so the triangle
    // changes its slopes and does not just slide.
    fill_path(s, FillRule::NonZero, hex_color(0x3A3A3A),
              {PathElement::move_to(430 + dx, 40.2), PathElement::line_to(610.5, 70.6),
               PathElement::line_to(455 + dx, 140.4), PathElement::close()});
    // This transform is meant for the sliver alone. It is reset right after, or the layer, the
    // stroke and the swatch would be tilted too.
    s.transform = Affine::translate(300.25, 60.5) * Affine::rotate_degrees(tilt);
    fill_shape(s, hex_color(0x55504A), RoundedRect::uniform({-60, -8, 330.4, 8}, 4));
    s.transform = Affine::identity();
    push_layer(s, 0.6f, RoundedRect::uniform({360.5, 90.25, 600.75, 300.5}, 22));
    fill_shape(s, hex_color(0xA39F98), RoundedRect::uniform({350, 160, 630, 240}, 10));
    pop_layer(s);
    stroke_shape(s, StrokeStyle::round(1.5), hex_color(0xE6E2DA), RoundedRect::uniform({40.5, 100.5, 590.5, 130.5}, 6));
    fill_shape(s, swatch, RoundedRect::uniform({500.4 + dx, 60.6, 540.2 + dx, 96.3}, 7));
    return s;
  };
  // The first two steps change only the colour of the swatch, starting from white. Then come a
  // shift of 0.35 units, which is less than a pixel at all three scales, a new tilt, a larger
  // shift together with a colour, and a tilt of zero.
  struct Step {
    Color swatch;
    double dx, tilt;
  } steps[] = {{hex_color(0xD4A373), 0, -1.2}, {hex_color(0x7A9E7E), 0, -1.2}, {hex_color(0x7A9E7E), 0.35, -1.2},
               {hex_color(0x7A9E7E), 0.35, -2.5}, {hex_color(0xD4A373), 9.6, -2.5}, {hex_color(0xD4A373), 9.6, 0}};
  for (double scale : {1.0, 1.5, 2.0}) {
    SCOPED_TRACE(::testing::Message() << "scale " << scale);
    const std::uint32_t w = static_cast<std::uint32_t>(640 * scale), h = static_cast<std::uint32_t>(320 * scale);
    TileRenderer r;
    Scene s = scene_with(hex_color(0xFFFFFF), 0, -1.2);
    EXPECT_TRUE(frame(r, s, w, h, scale).full);
    for (const Step& step : steps) {
      s = scene_with(step.swatch, step.dx, step.tilt);
      const FrameUpdate u = frame(r, s, w, h, scale);
      EXPECT_FALSE(u.full);
      // Each step differs visibly from the one before, so an empty list would mean that a change
      // was missed.
      EXPECT_FALSE(u.rects.empty());
      expect_equals_full(r, s, "step");
    }
  }
}

TEST(RenderTiles, UnchangedFrameRasterisesNothingAndStaysPresented) {
  TileRenderer r;
  const Scene s = synthetic_scene(SyntheticUi{}, 1280, 800);
  frame(r, s, 1280, 800, 1);
  // A copy is needed because pixels() points into the renderer, and the next update may write
  // there.
  const std::vector<std::uint32_t> before(r.pixels(), r.pixels() + 1280 * 800);
  // The scene is built a second time, so equality has to come from its content and not from being
  // the same object. update is called directly because frame would set presented itself and make
  // the check below meaningless.
  const FrameUpdate u = r.update(synthetic_scene(SyntheticUi{}, 1280, 800), 1280, 800, 1);
  EXPECT_FALSE(u.full);
  EXPECT_TRUE(u.rects.empty());
  EXPECT_TRUE(r.presented());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), r.pixels()));
}

TEST(RenderTiles, CaretBlinkRepaintsOnlyTheCaretTiles) {
  TileRenderer r;
  SyntheticUi ui;
  Scene s = synthetic_scene(ui, 1280, 800);
  frame(r, s, 1280, 800, 1);
  // Find the caret: the only command that differs between the two states.
  ui.caret_on = false;
  Scene off = synthetic_scene(ui, 1280, 800);
  // Both states must have equally many commands, or comparing digests by index would pair up
  // unrelated ones.
  const auto a = digest_scene(s), b = digest_scene(off);
  ASSERT_EQ(a.size(), b.size());
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].hash != b[i].hash) changed.push_back(i);
  ASSERT_EQ(changed.size(), 1u);
  // The expected rectangles come from the grid itself: the bounds of the caret are marked at scale
  // 1 and the marked tiles merged, so the test does not depend on how tiles are joined.
  TileGrid expected(1280, 800);
  expected.mark_bounds(a[changed[0]].bounds, 1);
  const FrameUpdate u = frame(r, off, 1280, 800, 1);
  EXPECT_FALSE(u.full);
  EXPECT_EQ(u.rects, expected.merge());
  std::uint64_t area = 0;
  for (const DirtyRect& d : u.rects) area += std::uint64_t{d.w} * d.h;
  // This allows four squares of 32 by 32, or 4096 pixels, out of 1,024,000 in the window. It
  // catches a repaint that grows far beyond the caret even if the expected list grew with it.
  EXPECT_LE(area, 4u * 32 * 32);
}

TEST(RenderTiles, FullRedrawTriggers) {
  const SyntheticUi ui;
  struct Case {
    const char* name;
    std::function<void(TileRenderer&, Scene&, std::uint32_t&, std::uint32_t&, double&)> change;
  };
  // Each case changes one input after an ordinary presented frame, with a new renderer every time.
  // The added command sits in one corner, yet the changed count alone must cause the full redraw.
  const Case cases[] = {
      {"size", [](TileRenderer&, Scene&, std::uint32_t& w, std::uint32_t&, double&) { w = 1200; }},
      {"scale", [](TileRenderer&, Scene&, std::uint32_t&, std::uint32_t&, double& s) { s = 1.25; }},
      {"command count", [](TileRenderer&, Scene& sc, auto&, auto&, double&) { fill_rect(sc, {}, {0, 0, 1, 1}); }},
      {"not presented", [](TileRenderer& r, Scene&, auto&, auto&, double&) { r.set_presented(false); }},
  };
  for (const Case& c : cases) {
    TileRenderer r;
    Scene s = synthetic_scene(ui, 1280, 800);
    std::uint32_t w = 1280, h = 800;
    double scale = 1;
    frame(r, s, w, h, scale);
    c.change(r, s, w, h, scale);
    const FrameUpdate u = r.update(s, w, h, scale);
    EXPECT_TRUE(u.full) << c.name;
    // An ASSERT, because the next line reads the first element. That one rectangle must cover the
    // size after the change, so in the first case it is 1200 wide.
    ASSERT_EQ(u.rects.size(), 1u) << c.name;
    EXPECT_EQ(u.rects[0], (DirtyRect{0, 0, w, h})) << c.name;
  }
}

TEST(RenderTiles, LayerAtAnotherIndexRedrawsInFull) {
  // The count is six wherever the layer starts: background, push, three fills, pop. Only the place
  // of the push differs, so the count check alone would not notice. The index must be below 3, or
  // the pop would have no push to match.
  auto scene_with_layer_at = [](std::size_t at) {
    Scene s;
    fill_rect(s, hex_color(0x141414), {0, 0, 100, 100});
    for (std::size_t i = 0; i < 3; ++i) {
      if (i == at) push_layer_rect(s, 1, {0, 0, 50, 50});
      fill_rect(s, hex_color(0x202020), {10.0 * i, 0, 10.0 * i + 5, 5});
    }
    pop_layer(s);
    return s;
  };
  TileRenderer r;
  frame(r, scene_with_layer_at(0), 100, 100, 1);
  const Scene moved = scene_with_layer_at(2);
  const FrameUpdate u = r.update(moved, 100, 100, 1);
  EXPECT_TRUE(u.full);
  expect_equals_full(r, moved, "layer moved");
}

TEST(RenderTiles, MovedBoundsWithEqualHashMarkNothing) {
  // Only the hashes decide: a command whose bounds would differ but whose digest is
  // equal (a dash pattern change) repaints nothing.
  Scene s;
  fill_rect(s, hex_color(0x141414), {0, 0, 200, 200});
  stroke_path(s, StrokeStyle::round(2), {}, hex_color(0xFFFFFF), {PathElement::move_to(10, 10), PathElement::line_to(190, 10)});
  TileRenderer r;
  frame(r, s, 200, 200, 1);
  // Command 0 is the background and command 1 the stroke. The same scene is edited in place, so
  // the dashes are the only difference between the two frames.
  s.commands[1].get<SceneCommand::Stroke>()->style.dashes = {5, 5};
  EXPECT_TRUE(r.update(s, 200, 200, 1).rects.empty());
}

TEST(RenderPixels, HalfAlphaTextIsNotDoubledWhereFillAndOutlineOverlap) {
  // White glyphs at alpha 0.5 over black: inside an opacity layer no pixel can get
  // brighter than half white; painted directly, fill plus outline would reach 3/4.
  Scene s;
  fill_rect(s, hex_color(0x000000), {0, 0, 200, 80});
  push_glyphs(s, testing_fixtures::text_run("Hamburgefonstiv", 10, 10, 30, hex_color(0xFFFFFF, 0.5f)));
  const std::vector<std::uint32_t> px = render_full(s, 200, 80, 1);
  std::uint32_t brightest = 0;
  // Shifting by 16 picks the red channel; for white on black one channel is enough.
  for (std::uint32_t p : px) brightest = std::max(brightest, (p >> 16) & 0xFF);
  // The lower limit proves that text was drawn at all. Half of 255 is 127.5, and the upper limit
  // of 129 leaves room for rounding, while a doubled overlap would reach about 191.
  EXPECT_GT(brightest, 100u);
  EXPECT_LE(brightest, 129u);
}

TEST(RenderPixels, ClippedLayerKeepsItsContentInside) {
  Scene s;
  fill_rect(s, hex_color(0x000000), {0, 0, 64, 64});
  // The four numbers are two corners, not a corner and a size. The clip therefore ends at 32, and
  // the pixel at 40, 40 below must stay black.
  push_layer_rect(s, 1, {16, 16, 32, 32});
  fill_rect(s, hex_color(0xFF0000), {0, 0, 64, 64});
  pop_layer(s);
  const std::vector<std::uint32_t> px = render_full(s, 64, 64, 1);
  EXPECT_EQ(px[20 * 64 + 20], 0xFFFF0000u);
  EXPECT_EQ(px[40 * 64 + 40], 0xFF000000u);
  EXPECT_EQ(px[10 * 64 + 20], 0xFF000000u);
}

TEST(RenderPixels, ImagePaintsItsPixels) {
  Scene s;
  // Four RGBA pixels in rows: red and green above, blue and white below. The scale of 8 turns each
  // into a block of 8 by 8, and the checks read points away from the seams. Output pixels are
  // packed with alpha highest, then red, green and blue.
  const unsigned char px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  SceneCommand::Image img{make_pixmap_rgba(2, 2, px, 16), {}, {0, 0, 2, 2}, Affine::scale(8, 8)};
  img.sampler.quality = ImageQuality::Low;
  push_image(s, img);
  const std::vector<std::uint32_t> out = render_full(s, 16, 16, 1);
  EXPECT_EQ(out[2 * 16 + 2], 0xFFFF0000u);
  EXPECT_EQ(out[2 * 16 + 12], 0xFF00FF00u);
  EXPECT_EQ(out[12 * 16 + 2], 0xFF0000FFu);
}

TEST(RenderPixels, ScrolledImageKeepsItsPixels) {
  // Moved by whole pixels, a scaled picture lands on exactly the same pixels, shifted.
  auto draw_at = [](double x, double y) {
    Scene s;
    fill_rect(s, hex_color(0x141414), {0, 0, 200, 200});
    push_image(s, SceneCommand::Image{testing_fixtures::checker_pixmap(), {}, {0, 0, 64, 64}, Affine{1.7, 0, 0, 1.7, x, y}});
    return render_full(s, 200, 200, 1);
  };
  // The offsets differ by exactly 4 and 7, so the fractions .25 and .5 are the same in both and
  // the sampling should be too.
  const auto a = draw_at(10.25, 20.5), b = draw_at(14.25, 27.5);
  // The picture is 64 times 1.7, or 108.8 pixels, on each side and ends before 150 in the first
  // rendering. The shifted index stays below 200 in both directions.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x)
      ASSERT_EQ(a[static_cast<std::size_t>(y) * 200 + x], b[static_cast<std::size_t>(y + 7) * 200 + x + 4]) << x << "," << y;
}

TEST(RenderPixels, DegenerateCommandsDrawNothingAndDoNotCrash) {
  Scene s;
  fill_rect(s, hex_color(0x101010), {0, 0, 32, 32});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  fill_rect(s, hex_color(0xFFFFFF), {nan, 0, 10, 10});
  // A scale of zero collapses the rectangle to a point. The identity is restored afterwards, so
  // that each later command has to draw nothing for its own reason.
  s.transform = Affine::scale(0, 0);
  fill_rect(s, hex_color(0xFFFFFF), {0, 0, 10, 10});
  s.transform = Affine::identity();
  stroke_path(s, StrokeStyle::round(-1), {}, hex_color(0xFFFFFF), {PathElement::move_to(0, 0), PathElement::line_to(9, 9)});
  push_glyphs(s, SceneCommand::Glyphs{{}, nullptr, 0, {}, hex_color(0xFFFFFF), 0.35, 12});
  // Unlike the line above, this one has a glyph and a font object, but three bytes are not a font
  // that can be parsed.
  push_glyphs(s, SceneCommand::Glyphs{{{5, 1, 1}}, make_font_data({1, 2, 3}), 0, {}, hex_color(0xFFFFFF), 0.35, 12});
  push_image(s, SceneCommand::Image{nullptr, {}, {0, 0, 4, 4}, {}});
  push_shadow(s, SceneCommand::Shadow{{0, 0, -5, 10}, {}, hex_color(0), 4, 3});
  const std::vector<std::uint32_t> out = render_full(s, 32, 32, 1);
  // Every pixel must still be the background, so even a single stray dot from one of these
  // commands fails the test.
  for (std::uint32_t p : out) EXPECT_EQ(p, 0xFF101010u);
}

}  // namespace
}  // namespace zavrin
