// The display list: shapes, transforms, bounds and digests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/scene.h"

namespace zavrin {
namespace {

// Each comparison adds 0 or 1, so the sum is the number of elements of kind k; an empty path gives
// 0.
std::size_t count_kind(const Path& p, PathKind k) {
  std::size_t n = 0;
  for (const PathElement& e : p) n += e.kind == k;
  return n;
}

TEST(SceneTransform, StrokePathComposesCurrentTimesLocal) {
  Scene scene;
  const Path line = {PathElement::move_to(0, 0), PathElement::line_to(1, 1)};
  // The new scene still has its default transform, so the command keeps the local one unchanged.
  stroke_path(scene, StrokeStyle::round(1), Affine{2, 0, 0, 2, 10, 10}, hex_color(0xFFFFFF), line);
  EXPECT_EQ(scene.commands[0].get<SceneCommand::Stroke>()->transform, (Affine{2, 0, 0, 2, 10, 10}));
  scene.transform = Affine::translate(5, 0);
  stroke_path(scene, StrokeStyle::round(1), Affine{2, 0, 0, 2, 10, 10}, hex_color(0xFFFFFF), line);
  // The translation applies after the local scale: 10 + 5 = 15. Multiplied the other way round,
  // the 5 would be doubled too and the offset would be 20.
  EXPECT_EQ(scene.commands[1].get<SceneCommand::Stroke>()->transform, (Affine{2, 0, 0, 2, 15, 10}));
  // Shapes take the current transform as they are.
  fill_rect(scene, hex_color(0), {0, 0, 1, 1});
  EXPECT_EQ(scene.commands[2].get<SceneCommand::Fill>()->transform, Affine::translate(5, 0));
}

TEST(SceneTransform, ProductAppliesRightOperandFirst) {
  const Affine p = Affine::translate(10, 0), q = Affine::scale(2, 2);
  // (1, 1) is doubled to (2, 2) first and then moved to (12, 2). The opposite order would give
  // (22, 2).
  const Point r = (p * q).apply({1, 1});
  EXPECT_DOUBLE_EQ(r.x, 12);
  EXPECT_DOUBLE_EQ(r.y, 2);
}

TEST(SceneShapes, CircleArcCounts) {
  // Four arcs still do at radius 254, while 300 needs a fifth. A negative radius gets as many arcs
  // as its positive twin.
  struct Case {
    double radius;
    std::size_t arcs;
  } cases[] = {{10, 4}, {254, 4}, {300, 5}, {-10, 4}};
  for (const Case& c : cases) {
    // The final curve is the last element but one, and p[2] is its end point. The x values are
    // compared without tolerance, so a rounding gap at the seam fails.
    const Path p = circle_path({0, 0, c.radius});
    EXPECT_EQ(count_kind(p, PathKind::CurveTo), c.arcs) << c.radius;
    // The last end point is exactly the start.
    EXPECT_EQ(p[p.size() - 2].p[2], p[0].p[0]) << c.radius;
  }
}

TEST(SceneShapes, CircleBoundsAreTheCircle) {
  const Rect b = path_bounds(circle_path({50, 40, 10}));
  // Centre (50, 40) and radius 10 span 40 to 60 across and 30 to 50 down. The tolerance leaves
  // room for cubics that only approximate a circle.
  EXPECT_NEAR(b.x0, 40, 0.02);
  EXPECT_NEAR(b.x1, 60, 0.02);
  EXPECT_NEAR(b.y0, 30, 0.02);
  EXPECT_NEAR(b.y1, 50, 0.02);
}

TEST(SceneShapes, CurveExtremaBeyondEndpointsCountInBounds) {
  // Control points far above; the curve itself peaks at 3/4 of their height.
  const Path p = {PathElement::move_to(0, 0), PathElement::curve_to({0, -100}, {10, -100}, {10, 0})};
  const Rect b = path_bounds(p);
  // Here y(t) = −300·t·(1 − t), which is −75 at t = 1/2. Bounds over the control points would say
  // −100, and over the end points 0.
  EXPECT_NEAR(b.y0, -75, 1e-9);
  EXPECT_DOUBLE_EQ(b.y1, 0);
  // With no points to measure, the result must be the default Rect and not the starting values of
  // a minimum and maximum search.
  EXPECT_EQ(path_bounds({}), Rect{});
}

TEST(SceneShapes, RoundedCornerArcs) {
  // A corner of up to about 183 px is one segment at 0.05.
  EXPECT_EQ(count_kind(rounded_rect_path(RoundedRect::uniform({0, 0, 400, 400}, 24), 0.05), PathKind::CurveTo), 4u);
  // Radius 190 is under half the side (200), so it is not capped, and each of the four corners is
  // split into two segments.
  EXPECT_EQ(count_kind(rounded_rect_path(RoundedRect::uniform({0, 0, 400, 400}, 190), 0.05), PathKind::CurveTo), 8u);
  // Square corners have no arcs.
  EXPECT_EQ(count_kind(rounded_rect_path(RoundedRect::uniform({0, 0, 40, 40}, 0), 0.05), PathKind::CurveTo), 0u);
}

TEST(SceneShapes, BorderRingRadii) {
  // The inner outline lies 1 px inside the outer one, so its radius is the outer radius less 1,
  // taken without sign. For a 100 by 40 box, a radius of 40 is first capped to 20, which leaves 19
  // inside.
  struct Case {
    Rect rect;
    double radius, outer_r, inner_r;
  } cases[] = {
      {{0, 0, 100, 40}, 12, 12, 11},
      {{0, 0, 100, 40}, 0.5, 0.5, 0.5},  // |0.5 − 1|
      {{0, 0, 100, 40}, 40, 20, 19},     // capped at half the shorter side
      {{100, 40, 0, 0}, 12, 12, 11},     // normalised
  };
  for (const Case& c : cases) {
    Scene scene;
    fill_border_ring(scene, c.rect, c.radius, hex_color(0xFFFFFF));
    ASSERT_EQ(scene.commands.size(), 1u);
    const auto* f = scene.commands[0].get<SceneCommand::Fill>();
    // A command of another variant gives a null pointer here; the assertion stops the test before
    // it is dereferenced.
    ASSERT_NE(f, nullptr);
    // Under the even-odd rule the inner outline cuts a hole whichever way it winds, so only the
    // ring between the two is filled.
    EXPECT_EQ(f->rule, FillRule::EvenOdd);
    ASSERT_EQ(count_kind(f->path, PathKind::MoveTo), 2u);
    // Each outline starts at its top edge, one corner radius in from the left.
    EXPECT_DOUBLE_EQ(f->path[0].p[0].x, 0 + c.outer_r);
    // Starting at 1 skips the outer outline's own move. The search has no end check and relies on
    // the two moves asserted above.
    std::size_t second = 1;
    while (f->path[second].kind != PathKind::MoveTo) ++second;
    // The inset of 1 comes before the radius: the capped case starts at 1 + 19 = 20, the 0.5 case
    // at 1.5.
    EXPECT_DOUBLE_EQ(f->path[second].p[0].x, 1 + c.inner_r);
    EXPECT_DOUBLE_EQ(f->path[second].p[0].y, 1);
  }
}

TEST(SceneShapes, CloseIconWithoutColourForItsStateDrawsNoDisc) {
  Scene scene;
  // State 1 takes its disc colour from the third entry of the table, as the fill below shows.
  draw_close_icon(scene, {0, 0, 28, 28}, 1, {hex_color(1), hex_color(2), hex_color(3)});
  ASSERT_EQ(scene.commands.size(), 2u);
  EXPECT_EQ(scene.commands[0].get<SceneCommand::Fill>()->color, hex_color(3));
  const auto* cross = scene.commands[1].get<SceneCommand::Stroke>();
  // The local point (12, 12) lands at 6 + 12 · 2/3 = 14, the middle of the 28 px box, so the cross
  // is centred.
  EXPECT_EQ(cross->transform, (Affine{2.0 / 3.0, 0, 0, 2.0 / 3.0, 6, 6}));
  Scene short_table;
  // A table of one entry has no disc colour for state 255. The lookup must stay inside the table
  // and leave the stroke as the only command.
  draw_close_icon(short_table, {0, 0, 28, 28}, 255, {hex_color(1)});
  ASSERT_EQ(short_table.commands.size(), 1u);
  EXPECT_TRUE(short_table.commands[0].is<SceneCommand::Stroke>());
}

TEST(SceneSvg, ParsesThePathsTheViewUses) {
  struct Case {
    const char* data;
    // Moves and the closing element count too: "M0 0 10 0 10 10z" is one move, two lines and one
    // close, so 4.
    std::size_t elements;
    Point last;
  } cases[] = {
      {"M4.5 7h15M4.5 12h15M4.5 17h15", 6, {19.5, 17}},
      {"M5 5l14 14M19 5L5 19", 4, {5, 19}},
      {"M0 0 10 0 10 10z", 4, {10, 10}},  // implicit line-tos after a move
      {"m1,1 v4 H0 Q 2 2 3 3 T 5 5", 5, {5, 5}},
      {"M0 0C1 1 2 2 3 3S5 5 6 6", 3, {6, 6}},
  };
  for (const Case& c : cases) {
    auto p = parse_svg_path(c.data);
    ASSERT_TRUE(p.ok()) << c.data << ": " << p.error();
    ASSERT_EQ(p->size(), c.elements) << c.data;
    // For a closed path the element before the close is checked, since that one holds the last
    // drawn point.
    const PathElement& e = p->back().kind == PathKind::ClosePath ? (*p)[p->size() - 2] : p->back();
    EXPECT_EQ(e.p[e.point_count() - 1], c.last) << c.data;
  }
}

TEST(SceneSvg, ArcEndsWhereItShould) {
  // The chord of 20 is twice the radius, so the arc is a half circle about (10, 0).
  auto p = parse_svg_path("M0 0A10 10 0 0 1 20 0");
  ASSERT_TRUE(p.ok());
  // The end must be the written point exactly, with no rounding left over from the curves that
  // replace the arc.
  EXPECT_EQ(p->back().p[2], (Point{20, 0}));
  // A half circle bulging upwards (y down): bounds reach y −10.
  EXPECT_NEAR(path_bounds(*p).y0, -10, 0.01);
}

TEST(SceneSvg, RejectsMalformedData) {
  // In order: a move without coordinates, a line before any move, an unknown letter, half a
  // coordinate pair, a number that is not finite, numbers without a command, and an arc flag other
  // than 0 or 1.
  for (const char* bad : {"M", "L1 2", "X1 2", "M1 2 L3", "M1 nan", "12 3", "M0 0 A1 1 0 2 0 3 3"}) {
    EXPECT_FALSE(parse_svg_path(bad).ok()) << bad;
  }
  // Empty data is a valid path, not an error.
  EXPECT_TRUE(parse_svg_path("").ok());
}

// ---- Bounds ---------------------------------------------------------------------

TEST(SceneBounds, PadsPerVariant) {
  const Path square = rect_path({10, 10, 20, 20});
  struct Case {
    const char* name;
    SceneCommand command;
    Rect bounds;
  };
  // Three bytes are no usable font, so the glyph bounds can only come from positions, size and
  // emboldening.
  const FontRef font = make_font_data({1, 2, 3});
  // Fills, layers and images grow by 1 px after their transform. A stroke grows by its width times
  // the larger scale, plus 1: 1.5 · 3 + 1 = 5.5. Glyphs of size 10 get 10 to the left and below,
  // 15 to the right and above, plus 0.35 + 1. An empty run stays a zero box, without padding or
  // translation.
  Case cases[] = {
      {"fill", SceneCommand::Fill{square, {}, {}, FillRule::NonZero}, {9, 9, 21, 21}},
      {"stroke identity", SceneCommand::Stroke{square, StrokeStyle::round(1.5), {}, {}}, {7.5, 7.5, 22.5, 22.5}},
      {"stroke scaled", SceneCommand::Stroke{square, StrokeStyle::round(1.5), Affine{2, 0, 0, 3, 0, 0}, {}},
       {20 - 5.5, 30 - 5.5, 40 + 5.5, 60 + 5.5}},
      {"layer", SceneCommand::PushLayer{square, Affine::translate(1, 0), 0.5f}, {10, 9, 22, 21}},
      {"pop", SceneCommand::PopLayer{}, {0, 0, 0, 0}},
      {"shadow", SceneCommand::Shadow{{0, 0, 100, 50}, Affine::scale(2, 2), {}, 8, 10}, {-32, -32, 232, 132}},
      {"image", SceneCommand::Image{nullptr, {}, {0, 0, 4, 4}, Affine::scale(3, 3)}, {-1, -1, 13, 13}},
      {"glyphs", SceneCommand::Glyphs{{{1, 10, 20}, {2, 30, 20}}, font, 0, {}, {}, 0.35, 10},
       {10 - 10 - 1.35, 20 - 15 - 1.35, 30 + 15 + 1.35, 20 + 10 + 1.35}},
      {"no glyphs", SceneCommand::Glyphs{{}, font, 0, Affine::translate(50, 50), {}, 0.35, 10}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect b = command_bounds(c.command);
    EXPECT_NEAR(b.x0, c.bounds.x0, 1e-9) << c.name;
    EXPECT_NEAR(b.y0, c.bounds.y0, 1e-9) << c.name;
    EXPECT_NEAR(b.x1, c.bounds.x1, 1e-9) << c.name;
    EXPECT_NEAR(b.y1, c.bounds.y1, 1e-9) << c.name;
  }
}

TEST(SceneBounds, RotatedBoxTakesAllFourCorners) {
  const SceneCommand c = SceneCommand::Fill{rect_path({0, 0, 10, 10}), Affine::rotate_degrees(45), {}, FillRule::NonZero};
  const Rect b = command_bounds(c);
  // The corners turn to (0, 0), (7.07, 7.07), (0, 14.14) and (−7.07, 7.07). The first and third
  // alone would give a box of no width. The extra 1 is the fill's padding.
  EXPECT_NEAR(b.x0, -std::sqrt(50.0) - 1, 1e-9);
  EXPECT_NEAR(b.x1, std::sqrt(50.0) + 1, 1e-9);
  EXPECT_NEAR(b.y1, std::sqrt(200.0) + 1, 1e-9);
}

// ---- Digests --------------------------------------------------------------------

// Expected values from an independent SipHash-1-3 (Python's bytes hash with a zero
// seed) over the byte layouts written out by hand.
TEST(SceneDigest, MatchesIndependentSipHash13) {
  // Fixed values pin the byte layout: a field that is added, dropped or reordered fails here even
  // if equal commands still hash alike.
  EXPECT_EQ(command_hash(SceneCommand::PopLayer{}), 0xe42ac84d0dce8937ull);
  EXPECT_EQ(command_hash(SceneCommand::Fill{rect_path({0, 0, 10, 5}), {}, {1, 0, 0, 1}, FillRule::NonZero}),
            0x055671610e2c534full);
  EXPECT_EQ(command_hash(SceneCommand::Shadow{{1, 2, 3, 4}, Affine::translate(5, 6), {0, 0, 0, 0.5f}, 8, 20}),
            0x81c119285fcb9b21ull);
}

TEST(SceneDigest, WhatEntersAndWhatDoesNot) {
  const Path line = {PathElement::move_to(0, 0), PathElement::line_to(10, 0)};
  StrokeStyle dashed = StrokeStyle::round(2);
  dashed.dashes = {3, 2};
  const SceneCommand solid = SceneCommand::Stroke{line, StrokeStyle::round(2), {}, {}};
  // Dashes stay out of the hash, so strokes that differ in nothing else share a digest; the width
  // below does enter it.
  EXPECT_EQ(command_hash(solid), command_hash(SceneCommand::Stroke{line, dashed, {}, {}}));
  EXPECT_NE(command_hash(solid), command_hash(SceneCommand::Stroke{line, StrokeStyle::round(2.5), {}, {}}));

  const FontRef font = make_font_data({1});
  // Each variant below is a copy of this run with one field changed, so a differing hash can be
  // put down to that field.
  const SceneCommand::Glyphs run{{{7, 1, 2}}, font, 0, {}, {}, 0.35, 14};
  SceneCommand::Glyphs other_face = run;
  other_face.face_index = 1;
  EXPECT_NE(command_hash(run), command_hash(other_face));
  SceneCommand::Glyphs other_font = run;
  other_font.font = make_font_data({1});  // same bytes, another font object
  EXPECT_NE(command_hash(run), command_hash(other_font));
}

TEST(SceneDigest, ImagesAreIdentifiedBySerialNotAddress) {
  const unsigned char px[4] = {10, 20, 30, 255};
  PixmapRef a = make_pixmap_rgba(1, 1, px, 4);
  const SceneCommand::Image cmd{a, {}, {0, 0, 1, 1}, {}};
  EXPECT_EQ(command_hash(cmd), command_hash(SceneCommand::Image{a, {}, {0, 0, 1, 1}, {}}));
  // Hash and serial are copied out now, because the reset below leaves `a` null.
  const std::uint64_t old_hash = command_hash(cmd);
  const std::uint64_t old_serial = a->serial;
  // Free the picture and make a new one of the same size: the allocator may hand
  // back the same address, the serial must still differ.
  a.reset();
  const unsigned char other[4] = {200, 20, 30, 255};
  PixmapRef b = make_pixmap_rgba(1, 1, other, 4);
  EXPECT_NE(b->serial, old_serial);
  EXPECT_NE(command_hash(SceneCommand::Image{b, {}, {0, 0, 1, 1}, {}}), old_hash);
  // Equal pixels decoded anew are a new picture too.
  PixmapRef c = make_pixmap_rgba(1, 1, other, 4);
  EXPECT_NE(command_hash(SceneCommand::Image{b, {}, {0, 0, 1, 1}, {}}),
            command_hash(SceneCommand::Image{c, {}, {0, 0, 1, 1}, {}}));
}

TEST(SceneDigest, LayerClasses) {
  Scene s;
  push_layer_rect(s, 1, {0, 0, 1, 1});
  fill_rect(s, {}, {0, 0, 1, 1});
  pop_layer(s);
  // There is one digest per command, in scene order: class 1 for the push, 0 for the fill inside
  // it, 2 for the pop.
  const auto d = digest_scene(s);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].layer_class, 1);
  EXPECT_EQ(d[1].layer_class, 0);
  EXPECT_EQ(d[2].layer_class, 2);
}

TEST(ScenePixmap, PremultipliesAndRejectsWrongSizes) {
  const unsigned char px[8] = {255, 128, 0, 128, 1, 2, 3, 0};
  PixmapRef p = make_pixmap_rgba(2, 1, px, 8);
  ASSERT_EQ(p->pixels.size(), 2u);
  // Alpha sits in the top byte, then red, green and blue: 255 · 128/255 = 0x80 and 128 · 128/255 ≈
  // 0x40. With alpha 0, the second pixel loses its colour altogether.
  EXPECT_EQ(p->pixels[0], 0x80804000u);
  EXPECT_EQ(p->pixels[1], 0u);
  // Four pixels need 16 bytes and only 8 are given. The refusal is an empty pixmap, not a null
  // reference, so callers can tell by the width.
  EXPECT_EQ(make_pixmap_rgba(2, 2, px, 8)->width, 0u);
  EXPECT_EQ(make_pixmap_rgba(0, 1, px, 0)->pixels.size(), 0u);
}

}  // namespace
}  // namespace zavrin
