// The cover view: the resampled pixels against the area-weighted formula evaluated
// pixel by pixel, the crop and the edge cases, the stand-in and what a frame asks
// for, and the worker's job that makes the pixmaps.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "view/cover_view.h"
#include "release/release.h"
#include "ui/palette.h"
#include "support/view_fixture.h"

namespace zavrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A linear congruential generator with a fixed seed, so the same arguments give the same picture
// on each run. It takes the top byte of the state because the low bits of such a generator repeat
// after short periods. Pixels are four bytes, red, green, blue, alpha, row by row.
CoverImage random_image(std::uint32_t w, std::uint32_t h, bool random_alpha, std::uint32_t seed = 7) {
  CoverImage img{Bytes(std::size_t(w) * h * 4), w, h};
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    img.pixels[i] = static_cast<std::uint8_t>(seed >> 24);
    // The generator has already advanced when alpha is overwritten, so the colour bytes are the
    // same with and without random alpha.
    if (i % 4 == 3 && !random_alpha) img.pixels[i] = 255;
  }
  return img;
}

CoverImage solid(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  CoverImage img{Bytes(std::size_t(w) * h * 4), w, h};
  for (std::size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = rgba[i % 4];
  return img;
}

void paint(CoverImage& img, std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> rgba) {
  // With a width of 3000, pixel (500, 1) starts at byte (1 * 3000 + 500) * 4 = 14000.
  for (int k = 0; k < 4; ++k) img.pixels[(std::size_t(y) * img.width + x) * 4 + k] = rgba[k];
}

// One target pixel by the formula as written: every visited source pixel, its
// weight the product of its column and row overlaps with the footprint.
std::array<int, 4> formula_pixel(const CoverImage& img, std::uint32_t size, bool grey, std::uint32_t c,
                                 std::uint32_t r) {
  const double W = img.width, H = img.height, m = std::min(W, H);
  // The crop is the centred square on the shorter side, and step is the number of source pixels
  // per target pixel. For 3000 x 2000 into 144, xo is 500, yo is 0 and step is 13.89; for 31 x 20,
  // xo is 5.5, so the crop begins in the middle of a column.
  const double xo = (W - m) / 2, yo = (H - m) / 2, step = m / size;
  const double left = c * step + xo, right = (c + 1) * step + xo, top = r * step + yo, bottom = (r + 1) * step + yo;
  const long i0 = static_cast<long>(std::floor(left)), j0 = static_cast<long>(std::floor(top));
  // The last visited column, inclusive. In the 3000 x 2000 case target column 0 spans 500 to
  // 513.89, so i runs from 500 to 513. The min keeps a rounding error in right from leading past
  // the picture's edge, and the max keeps at least one column.
  const long i1 = std::max(static_cast<long>(std::min(std::ceil(right), W)) - 1, i0);
  const long j1 = std::max(static_cast<long>(std::min(std::ceil(bottom), H)) - 1, j0);
  double sr = 0, sg = 0, sb = 0, sa = 0, sw = 0;
  for (long j = j0; j <= j1; ++j)
    for (long i = i0; i <= i1; ++i) {
      // The part of source column i that lies within the footprint: 1 for an inner column, 0.89
      // for column 513 in the case above, and less than 1 on both sides when several target pixels
      // share one source pixel.
      const double wx = std::max(0.0, std::min(i + 1.0, right) - std::max(double(i), left));
      const double wy = std::max(0.0, std::min(j + 1.0, bottom) - std::max(double(j), top));
      const double w = wx * wy;
      const std::uint8_t* p = &img.pixels[(std::size_t(j) * img.width + std::size_t(i)) * 4];
      const double a = p[3] / 255.0;
      // Colour is weighted by alpha as well as by area, so the result is premultiplied and a
      // transparent pixel adds none of its hidden colour.
      sr += w * a * p[0];
      sg += w * a * p[1];
      sb += w * a * p[2];
      sa += w * a;
      sw += w;
    }
  // sw is the area of the footprint; the floor only guards the division.
  const double J = std::max(sw, 0.000000001);
  double red = sr / J, green = sg / J, blue = sb / J;
  // Grey is computed from the premultiplied averages and darkened to 0.8, while alpha stays as it
  // is. Opaque red gives 0.2126 * 255 * 0.8 = 43.4, which rounds to 43.
  if (grey) red = green = blue = (0.2126 * red + 0.7152 * green + 0.0722 * blue) * 0.8;
  auto byte = [](double v) { return static_cast<int>(std::clamp(std::round(v), 0.0, 255.0)); };
  return {byte(red), byte(green), byte(blue), byte(255 * sa / J)};
}

// Splits a pixmap word, which holds alpha in its top byte and then red, green and blue, into the
// channel order of formula_pixel: 0xFF2B2B2B becomes 43, 43, 43, 255.
std::array<int, 4> channels(std::uint32_t word) {
  return {int(word >> 16 & 255), int(word >> 8 & 255), int(word & 255), int(word >> 24)};
}

TEST(CoverView, ResampleMatchesTheAreaFormula) {
  struct Case {
    const char* what;
    std::uint32_t w, h, size;
    bool alpha, grey;
  } cases[] = {
      {"3000 x 2000 into 144: crop from x 500, 13.9-px footprints", 3000, 2000, 144, false, false},
      {"wide with a half-pixel crop offset", 31, 20, 7, true, false},
      {"tall with a half-pixel crop offset", 9, 14, 4, true, true},
      {"enlarged by a non-whole factor", 7, 5, 13, true, false},
      {"one pixel into three", 1, 1, 3, false, true},
      {"down to one pixel", 5, 9, 1, true, false},
      {"same size", 16, 16, 16, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CoverImage img = random_image(c.w, c.h, c.alpha);
    const auto out = resample_cover(img, c.size, c.grey);
    ASSERT_EQ(out.size(), std::size_t(c.size) * c.size);
    // The largest difference in one channel, and the number of pixels with any difference at all.
    // The two limits together allow rare rounding but neither one bad pixel nor a slight shift of
    // the whole picture.
    int worst = 0, differing = 0;
    for (std::uint32_t r = 0; r < c.size; ++r)
      for (std::uint32_t col = 0; col < c.size; ++col) {
        const auto want = formula_pixel(img, c.size, c.grey, col, r);
        const auto got = channels(out[std::size_t(r) * c.size + col]);
        int d = 0;
        for (int k = 0; k < 4; ++k) d = std::max(d, std::abs(want[k] - got[k]));
        worst = std::max(worst, d);
        differing += d > 0;
      }
    // Summed in another order, a value lying on a half may round the other way.
    EXPECT_LE(worst, 1);
    // Whole-number division makes this strict for small sizes: 144 allows 103 differing pixels, 16
    // allows one, and 13 or less allows none.
    EXPECT_LE(differing, int(c.size * c.size / 200));
  }
}

TEST(CoverView, EdgeCases) {
  {
    SCOPED_TRACE("the crop starts at x 500: the first target column takes 1/13.9 of column 500");
    // Green all over, with blue just outside the crop and red just inside it, so a crop that is
    // off by one column shows up as a wrong colour.
    CoverImage img = solid(3000, 2000, {0, 255, 0, 255});
    for (std::uint32_t y = 0; y < 2000; ++y) {
      paint(img, 499, y, {0, 0, 255, 255});
      paint(img, 500, y, {255, 0, 0, 255});
    }
    const auto out = resample_cover(img, 144, false);
    const auto first = channels(out[0]);
    // Column 500 fills 1 of the 13.89 columns under the first target pixel, so its red is 255 /
    // 13.89 = 18.4, rounded to 18.
    EXPECT_EQ(first[0], std::lround(255 / (2000.0 / 144)));
    EXPECT_EQ(first[2], 0) << "column 499 lies outside the crop";
    // The second target pixel spans 513.9 to 527.8, where the source is plain green.
    EXPECT_EQ(out[1], 0xFF00FF00u);
  }
  {
    SCOPED_TRACE("100 x 100 into 300: 3 x 3 blocks of one source pixel each");
    const CoverImage img = random_image(100, 100, true, 11);
    const auto out = resample_cover(img, 300, false);
    bool blocks = true;
    for (std::uint32_t r = 0; r < 300 && blocks; ++r)
      for (std::uint32_t c = 0; c < 300; ++c) {
        // Each target pixel is a third of a source pixel wide and lies wholly within one, so the
        // expected value is that source pixel premultiplied, with no blending across the edges:
        // target columns 3, 4 and 5 all come from source column 1.
        const std::uint8_t* p = &img.pixels[(std::size_t(r / 3) * 100 + c / 3) * 4];
        const double a = p[3] / 255.0;
        const std::array<int, 4> want{int(std::lround(p[0] * a)), int(std::lround(p[1] * a)),
                                      int(std::lround(p[2] * a)), p[3]};
        if (channels(out[std::size_t(r) * 300 + c]) != want) {
          // Ends both loops, the inner one by the break, so a wrong scale reports one pixel and
          // not up to 90000.
          blocks = false;
          ADD_FAILURE() << "pixel " << c << "," << r;
          break;
        }
      }
  }
  {
    SCOPED_TRACE("a fully transparent area gives all zeros");
    CoverImage img = random_image(40, 40, false, 3);
    // Clears only the alpha bytes. The random colours stay in the source, and the zeros expected
    // below show that none of them get through.
    for (std::size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 0;
    for (std::uint32_t w : resample_cover(img, 9, false)) ASSERT_EQ(w, 0u);
  }
  {
    SCOPED_TRACE("grey of opaque pure red is (43, 43, 43, 255)");
    for (std::uint32_t w : resample_cover(solid(8, 8, {255, 0, 0, 255}), 3, true)) ASSERT_EQ(w, 0xFF2B2B2Bu);
  }
}

// A cover in real JPEG bytes, as the release holds it.
ReleaseCover jpeg_cover(std::uint64_t id, std::uint32_t side = 64) {
  auto bytes = encode_cover_jpeg(random_image(side, side, false));
  EXPECT_TRUE(bytes.ok());
  // A failed encoding is reported by the EXPECT above, since an ASSERT cannot be used in a
  // function that returns a value; the cover then gets empty bytes, so that the missing result is
  // not read.
  return ReleaseCover{"image/jpeg", std::make_shared<const Bytes>(bytes.ok() ? *bytes : Bytes{}), id,
                      PictureSize{side, side}, false};
}

struct Drawn {
  ViewFrame frame;
  const SceneCommand::Image* image() const {
    for (auto& c : frame.scene.commands)
      if (auto* i = c.get<SceneCommand::Image>()) return i;
    return nullptr;
  }
};

Drawn draw(const CoverPictures& pictures, const ReleaseCover& cover, Rect rect, double scale) {
  Drawn d;
  draw_cover(pictures, d.frame, cover, rect, scale);
  return d;
}

// Does the worker's part between two frames: the pixmaps that one draw asked for are made and
// stored in pictures, so that the next draw at the same scale finds them.
void make_wanted(CoverPictures& pictures, const ViewFrame& frame, double scale) {
  test::make_wanted_covers(pictures, frame.cover_wants, scale);
}

TEST(CoverView, DrawsOneImageInARoundedClip) {
  const ReleaseCover cover = jpeg_cover(1);
  CoverPictures pictures;
  // The first draw is only there to collect the want; its 96-unit square at scale 1.5 needs a
  // pixmap of 144 pixels a side.
  make_wanted(pictures, draw(pictures, cover, Rect{100, 50, 196, 146}, 1.5).frame, 1.5);
  const Drawn d = draw(pictures, cover, Rect{100, 50, 196, 146}, 1.5);
  const auto& commands = d.frame.scene.commands;
  // The layer that clips, the image, and the end of the layer.
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_TRUE(d.frame.cover_wants.empty());
  auto* layer = commands[0].get<SceneCommand::PushLayer>();
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->opacity, 1);
  EXPECT_EQ(path_bounds(layer->clip), (Rect{100, 50, 196, 146}));
  ASSERT_TRUE(commands[2].is<SceneCommand::PopLayer>());
  const auto* img = d.image();
  ASSERT_TRUE(img);
  EXPECT_EQ(img->image->width, 144u);
  EXPECT_EQ(img->image->height, 144u);
  EXPECT_EQ(img->rect, (Rect{0, 0, 144, 144}));
  EXPECT_EQ(img->sampler.x_extend, Extend::Pad);
  EXPECT_EQ(img->sampler.y_extend, Extend::Pad);
  EXPECT_EQ(img->sampler.quality, ImageQuality::Medium);
  // The image's rectangle is in pixmap pixels, and its transform takes it back to view units: 144
  // / 1.5 = 96, added to the origin (100, 50), gives (196, 146).
  const Point corner = img->transform.apply({144, 144});
  EXPECT_DOUBLE_EQ(corner.x, 196);
  EXPECT_DOUBLE_EQ(corner.y, 146);
}

// Until its pixmap is made a cover draws the #272727 rounded square and asks for the
// pixmap; a refused cover draws the same square and asks for nothing.
TEST(CoverView, TheStandInAndWhatAFrameAsksFor) {
  const ReleaseCover cover = jpeg_cover(5);
  const Rect square{10, 10, 106, 106};
  // Drawn like the picture: the one command inside the rounded clip.
  auto stand_in = [&](const Drawn& d) {
    // A failed ASSERT leaves only this lambda; the case that called it goes on.
    const auto& commands = d.frame.scene.commands;
    ASSERT_EQ(commands.size(), 3u);
    auto* layer = commands[0].get<SceneCommand::PushLayer>();
    ASSERT_TRUE(layer);
    EXPECT_EQ(path_bounds(layer->clip), path_bounds(commands[1].get<SceneCommand::Fill>()->path));
    auto* f = commands[1].get<SceneCommand::Fill>();
    ASSERT_TRUE(f);
    EXPECT_TRUE(test::same_color(f->color, palette::control));
    EXPECT_TRUE(commands[2].is<SceneCommand::PopLayer>());
  };
  {
    SCOPED_TRACE("not made yet: the stand-in, and one want of the exact device size");
    CoverPictures none;
    const Drawn d = draw(none, cover, square, 2);
    stand_in(d);
    EXPECT_EQ(path_bounds(d.frame.scene.commands[1].get<SceneCommand::Fill>()->path), square);
    ASSERT_EQ(d.frame.cover_wants.size(), 1u);
    EXPECT_EQ(d.frame.cover_wants[0].cover_id, 5u);
    // 96 units at scale 2 are 192 device pixels.
    EXPECT_EQ(d.frame.cover_wants[0].size, (CoverSize{192, false}));
    // Compares pointers: the want shares the cover's buffer and does not copy the picture's bytes.
    EXPECT_EQ(d.frame.cover_wants[0].bytes, cover.bytes);
  }
  {
    SCOPED_TRACE("made for another scale or another cover: asked for again");
    CoverPictures pictures;
    make_wanted(pictures, draw(pictures, cover, square, 1).frame, 1);
    ASSERT_TRUE(draw(pictures, cover, square, 1).image());
    // At scale 2 the square needs 192 pixels, so the stored pixmap of 96 does not serve; in the
    // next line the size fits but the cover's id is 6 and not 5.
    EXPECT_EQ(draw(pictures, cover, square, 2).frame.cover_wants.size(), 1u);
    EXPECT_EQ(draw(pictures, jpeg_cover(6), square, 1).frame.cover_wants.size(), 1u);
  }
  {
    SCOPED_TRACE("refused: the stand-in, nothing asked for, at any scale");
    CoverPictures pictures;
    aim_cover_pictures(pictures, 5, 1);
    // The refusal is reported for scale 1 but has to hold for scale 2 as well. Otherwise a cover
    // that cannot be shown would be asked for again whenever the scale changed.
    take_cover_made(pictures, CoverMade{5, 1, CoverRefusal::TooLarge, nullptr, {}});
    for (double scale : {1.0, 2.0}) {
      const Drawn d = draw(pictures, cover, square, scale);
      stand_in(d);
      EXPECT_TRUE(d.frame.cover_wants.empty());
    }
  }
  {
    SCOPED_TRACE("no device pixel: nothing drawn or asked for; wider than a pixmap: the stand-in alone");
    CoverPictures none;
    // 0.3 units at scale 1 round to no pixel at all, and then even the clip layer is left out.
    EXPECT_TRUE(draw(none, cover, Rect{10, 10, 10.3, 10.3}, 1).frame.scene.commands.empty());
    EXPECT_TRUE(draw(none, cover, Rect{10, 10, 10.3, 10.3}, 1).frame.cover_wants.empty());
    const Drawn huge = draw(none, cover, Rect{0, 0, 70000, 70000}, 1);
    stand_in(huge);
    EXPECT_TRUE(huge.frame.cover_wants.empty());
  }
}

// The worker's job: one decode, then every size asked for; a later job resamples the
// picture an earlier one decoded; the grey variant; refusals and cancelling.
TEST(CoverView, TheJobMakesEverySizeFromOneDecode) {
  const ReleaseCover cover = jpeg_cover(7, 64);
  CoverJob job;
  job.cover_id = 7;
  job.scale = 1;
  job.bytes = cover.bytes;
  // One size above the picture's 64 pixels, one below it, and the first again in grey. The pixmaps
  // must come back in this order, since the checks below pick them by index.
  job.sizes = {{96, false}, {40, false}, {96, true}};
  const CoverMade made = make_cover_pictures(job);
  EXPECT_EQ(made.refusal, CoverRefusal::None);
  ASSERT_TRUE(made.image);
  // The job also hands back the decoded picture at its own size, which the later job starts from.
  EXPECT_EQ(made.image->width, 64u);
  ASSERT_EQ(made.pixmaps.size(), 3u);
  for (const CoverPixmap& p : made.pixmaps) EXPECT_EQ(p.pixmap->width, p.size.side);
  EXPECT_EQ(made.pixmaps[0].pixmap->pixels, resample_cover(*made.image, 96, false));
  EXPECT_EQ(made.pixmaps[2].pixmap->pixels, resample_cover(*made.image, 96, true));
  // Grey means that red, green and blue are equal in each word.
  for (std::uint32_t w : made.pixmaps[2].pixmap->pixels) {
    ASSERT_EQ(w >> 16 & 255, w & 255);
    ASSERT_EQ(w >> 8 & 255, w & 255);
  }

  CoverJob later;
  later.cover_id = 7;
  later.scale = 1;
  later.image = made.image;  // no bytes: nothing to decode
  later.sizes = {{40, false}};
  const CoverMade again = make_cover_pictures(later);
  ASSERT_EQ(again.pixmaps.size(), 1u);
  // The same picture object is passed through, not decoded or copied anew.
  EXPECT_EQ(again.image, made.image);
  EXPECT_EQ(again.pixmaps[0].pixmap->pixels, made.pixmaps[1].pixmap->pixels);

  CoverJob broken = job;
  // Seven bytes that begin like a PNG but hold no picture, so decoding fails and the result
  // carries neither an image nor pixmaps.
  broken.bytes = std::make_shared<const Bytes>(Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
  const CoverMade refused = make_cover_pictures(broken);
  EXPECT_EQ(refused.refusal, CoverRefusal::Unreadable);
  EXPECT_FALSE(refused.image);
  EXPECT_TRUE(refused.pixmaps.empty());

  // Raised before the job starts. The copied job keeps its good bytes, so the flag is the only
  // cause of the refusal.
  auto raised = std::make_shared<std::atomic<bool>>(true);
  CoverJob cancelled = job;
  cancelled.cancel = raised;
  EXPECT_EQ(make_cover_pictures(cancelled).refusal, CoverRefusal::Cancelled);
  EXPECT_TRUE(make_cover_pictures(cancelled).pixmaps.empty());
}

TEST(CoverView, ACmykCoverIsAskedForAndDrawnGrey) {
  ReleaseCover cover = jpeg_cover(3);
  // The flag is set by hand on an ordinary JPEG: the drawing goes by the flag and does not look
  // into the bytes.
  cover.cmyk = true;
  CoverPictures pictures;
  const Drawn first = draw(pictures, cover, Rect{0, 0, 20, 20}, 1);
  ASSERT_EQ(first.frame.cover_wants.size(), 1u);
  // Grey is part of the wanted size, so the second draw finds the pixmap only if it looks for the
  // grey one too.
  EXPECT_TRUE(first.frame.cover_wants[0].size.greyscale);
  make_wanted(pictures, first.frame, 1);
  const Drawn d = draw(pictures, cover, Rect{0, 0, 20, 20}, 1);
  ASSERT_TRUE(d.image());
  for (std::uint32_t w : d.image()->image->pixels) {
    ASSERT_EQ(w >> 16 & 255, w & 255);
    ASSERT_EQ(w >> 8 & 255, w & 255);
  }
}

}  // namespace
}  // namespace zavrin
