// Soft shadows: mask sizes, the cache (one blur per geometry, blur and scale, not
// per colour), and where the mask lands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/renderer.h"
#include "render/shadow.h"

namespace zavrin {
namespace {

Scene shadow_scene(const SceneCommand::Shadow& sh, double w, double h) {
  Scene s;
  fill_rect(s, hex_color(0xFFFFFF), {0, 0, w, h});
  push_shadow(s, sh);
  return s;
}

TEST(ShadowMask, PadAndSize) {
  struct Case {
    double w, h, blur, s;
    double pad;
    std::uint32_t pw, ph;
  } cases[] = {
      {560, 64, 20, 1.5, 90, 1020, 276},
      {560, 64, 20, 1, 60, 680, 184},
      {10, 10, 0, 1, 0, 10, 10},
      {100000, 10, 1, 1, 3, 65535, 16},  // cut to 65535
  };
  for (const Case& c : cases) {
    const double pad = shadow_pad(c.blur, c.s);
    EXPECT_EQ(pad, c.pad);
    EXPECT_EQ(shadow_mask_side(c.w, c.s, pad), c.pw);
    EXPECT_EQ(shadow_mask_side(c.h, c.s, pad), c.ph);
  }
  EXPECT_EQ(shadow_pad(std::nan(""), 1), 0);
  EXPECT_EQ(shadow_mask_side(-50, 1, 0), 0u);
}

TEST(ShadowCache, OneBlurAcrossRectanglesFramesAndFadingAlpha) {
  shadow_cache_clear();
  const std::uint64_t before = shadow_cache_stats().renders;
  SceneCommand::Shadow sh{{40, 40, 600, 104}, {}, hex_color(0, 0.55f), 32, 20};
  std::vector<std::uint32_t> frame(700 * 200);
  // The same shadow in three rectangles of one frame, then in later frames while
  // only its alpha changes (a settling row).
  for (float alpha : {0.55f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}) {
    sh.color.a = alpha;
    const Scene s = shadow_scene(sh, 700, 200);
    const auto digests = digest_scene(s);
    for (const DirtyRect& d : {DirtyRect{0, 0, 96, 64}, DirtyRect{320, 64, 64, 64}, DirtyRect{576, 96, 96, 64}})
      rasterize_rect(s, digests, 1, d, frame.data(), 700);
  }
  EXPECT_EQ(shadow_cache_stats().renders - before, 1u);
  EXPECT_EQ(shadow_cache_stats().entries, 1u);
  // Another scale or size is another mask.
  render_full(shadow_scene(sh, 700, 200), 1050, 300, 1.5);
  sh.rect.x1 += 1;
  render_full(shadow_scene(sh, 700, 200), 700, 200, 1);
  EXPECT_EQ(shadow_cache_stats().renders - before, 3u);
}

TEST(ShadowCache, EmptiedWhenAMissFindsMoreThan64) {
  shadow_cache_clear();
  auto draw_width = [](double w) {
    Scene s;
    push_shadow(s, SceneCommand::Shadow{{0, 0, w, 10}, {}, hex_color(0, 0.5f), 2, 1});
    render_full(s, 8, 8, 1);
  };
  for (int i = 0; i < 65; ++i) draw_width(10 + i);
  EXPECT_EQ(shadow_cache_stats().entries, 65u);
  draw_width(10);  // a hit changes nothing
  EXPECT_EQ(shadow_cache_stats().entries, 65u);
  draw_width(500);
  EXPECT_EQ(shadow_cache_stats().entries, 1u);
}

TEST(ShadowPixels, ColourAndAlphaScaleTheSameMask) {
  shadow_cache_clear();
  const std::uint64_t before = shadow_cache_stats().renders;
  auto darkness = [](float alpha) {
    Scene s = shadow_scene(SceneCommand::Shadow{{20, 20, 80, 60}, {}, hex_color(0, alpha), 8, 6}, 100, 80);
    const auto px = render_full(s, 100, 80, 1);
    // Centre of the shadow and a point in its blurred fringe.
    return std::make_pair(255 - static_cast<int>(px[40 * 100 + 50] & 0xFF), 255 - static_cast<int>(px[40 * 100 + 17] & 0xFF));
  };
  const auto strong = darkness(0.8f), weak = darkness(0.4f);
  EXPECT_NEAR(strong.first, 0.8 * 255, 2);
  EXPECT_NEAR(weak.first, 0.4 * 255, 2);
  EXPECT_GT(strong.second, 0);
  EXPECT_NEAR(strong.second, 2 * weak.second, 2);
  EXPECT_EQ(shadow_cache_stats().renders - before, 1u);
}

TEST(ShadowPixels, RotationMovesTheCornerButDoesNotTurnTheShadow) {
  // Rotated by 90° about the origin, the rectangle's top-left corner (10, 20) lands
  // at (−20, 10); moved by (100, 0) that is (80, 10). The shadow is the same as an
  // unrotated one placed there.
  const SceneCommand::Shadow base{{10, 20, 50, 40}, {}, hex_color(0, 0.6f), 4, 3};
  SceneCommand::Shadow rotated = base;
  rotated.transform = Affine::translate(100, 0) * Affine::rotate_degrees(90);
  SceneCommand::Shadow moved = base;
  moved.transform = Affine::translate(80 - 10, 10 - 20);
  const auto a = render_full(shadow_scene(rotated, 200, 120), 200, 120, 1);
  const auto b = render_full(shadow_scene(moved, 200, 120), 200, 120, 1);
  EXPECT_TRUE(a == b);
  EXPECT_NE(a[30 * 200 + 100], 0xFFFFFFFFu);
}

TEST(ShadowBlur, KeepsTheTotalAndSpreads) {
  std::vector<unsigned char> img(64 * 64, 0);
  for (int y = 24; y < 40; ++y)
    for (int x = 24; x < 40; ++x) img[static_cast<std::size_t>(y * 64 + x)] = 255;
  long before = 0;
  for (unsigned char v : img) before += v;
  gaussian_blur_a8(img.data(), 64, 64, 64, 3);
  long after = 0;
  for (unsigned char v : img) after += v;
  EXPECT_NEAR(static_cast<double>(after), static_cast<double>(before), before * 0.02);
  EXPECT_GT(img[20 * 64 + 32], 0);          // spread outward
  EXPECT_LT(img[24 * 64 + 24], 255);        // the corner softened
  EXPECT_EQ(img[32 * 64 + 32], 255);        // the middle stays solid
  gaussian_blur_a8(img.data(), 64, 64, 64, std::nan(""));  // no-op, no crash
}

}  // namespace
}  // namespace zavrin
