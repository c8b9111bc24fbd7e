#include "view/cover_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "release/release.h"
#include "ui/palette.h"
#include "view/paint.h"

namespace zavrin {
namespace {

// The source pixels one target column (or row) covers: from `first`, one weight
// each, the overlap of the pixel with the target's footprint.
struct Footprint {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::size_t weights = 0;  // index of the first weight in the shared list
  double total = 0;         // the weights' sum
};

struct Footprints {
  std::vector<Footprint> spans;
  std::vector<double> weights;
};

// Target pixel k spans offset + k·step … offset + (k + 1)·step of a source axis of
// `limit` pixels.
Footprints footprints(double offset, double step, std::uint32_t side, std::uint32_t limit) {
  Footprints out;
  out.spans.resize(side);
  for (std::uint32_t k = 0; k < side; ++k) {
    const double lo = k * step + offset, hi = (k + 1) * step + offset;
    const auto first = static_cast<std::uint32_t>(std::max(0.0, std::floor(lo)));
    const auto end = static_cast<std::uint32_t>(std::min(std::ceil(hi), static_cast<double>(limit)));
    Footprint& f = out.spans[k];
    f.first = first;
    f.count = std::max<std::uint32_t>(end > first ? end - first : 0, 1);
    f.weights = out.weights.size();
    for (std::uint32_t i = first; i < first + f.count; ++i) {
      const double w = std::max(0.0, std::min(i + 1.0, hi) - std::max(static_cast<double>(i), lo));
      out.weights.push_back(w);
      f.total += w;
    }
  }
  return out;
}

std::uint32_t to_byte(double v) {
  return static_cast<std::uint32_t>(std::clamp(std::round(v), 0.0, 255.0));
}

}  // namespace

std::vector<std::uint32_t> resample_cover(const CoverImage& image, std::uint32_t side, bool greyscale) {
  const std::uint32_t W = image.width, H = image.height;
  if (side == 0 || W == 0 || H == 0 || image.pixels.size() / 4 < static_cast<std::uint64_t>(W) * H) return {};
  const std::uint32_t m = std::min(W, H);
  const double step = static_cast<double>(m) / side;
  const Footprints cols = footprints((W - m) / 2.0, step, side, W);
  const Footprints rows = footprints((H - m) / 2.0, step, side, H);

  // Separable weights: a source pixel's weight is its column overlap times its row
  // overlap, so each source row is first summed across the columns and then added
  // to the target row with its row overlap. Per colour: Σ w·a·C; then Σ w·a.
  std::vector<double> across(static_cast<std::size_t>(side) * 4), sums(across.size());
  std::vector<std::uint32_t> out(static_cast<std::size_t>(side) * side);
  const std::uint8_t* px = image.pixels.data();
  for (std::uint32_t r = 0; r < side; ++r) {
    std::fill(sums.begin(), sums.end(), 0.0);
    const Footprint& fr = rows.spans[r];
    for (std::uint32_t j = 0; j < fr.count; ++j) {
      const double wy = rows.weights[fr.weights + j];
      const std::uint8_t* line = px + static_cast<std::size_t>(fr.first + j) * W * 4;
      for (std::uint32_t c = 0; c < side; ++c) {
        const Footprint& fc = cols.spans[c];
        double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
        const std::uint8_t* p = line + static_cast<std::size_t>(fc.first) * 4;
        for (std::uint32_t i = 0; i < fc.count; ++i, p += 4) {
          const double wa = cols.weights[fc.weights + i] * (p[3] / 255.0);
          r_ += wa * p[0];
          g_ += wa * p[1];
          b_ += wa * p[2];
          a_ += wa;
        }
        double* s = &sums[static_cast<std::size_t>(c) * 4];
        s[0] += wy * r_;
        s[1] += wy * g_;
        s[2] += wy * b_;
        s[3] += wy * a_;
      }
    }
    for (std::uint32_t c = 0; c < side; ++c) {
      const double* s = &sums[static_cast<std::size_t>(c) * 4];
      const double total = std::max(cols.spans[c].total * fr.total, 0.000000001);
      double red = s[0] / total, green = s[1] / total, blue = s[2] / total;
      if (greyscale) red = green = blue = (0.2126 * red + 0.7152 * green + 0.0722 * blue) * 0.8;
      out[static_cast<std::size_t>(r) * side + c] =
          to_byte(255 * s[3] / total) << 24 | to_byte(red) << 16 | to_byte(green) << 8 | to_byte(blue);
    }
  }
  return out;
}

void draw_cover(const CoverPictures& pictures, ViewFrame& frame, const ReleaseCover& cover, Rect rect, double scale) {
  Scene& scene = frame.scene;
  // Only the width decides the size. Under one device pixel nothing would show:
  // nothing is drawn or asked for.
  const double device = std::round(rect.width() * scale);
  if (!(device >= 1)) return;
  const CoverSize size{static_cast<std::uint32_t>(std::min(device, double{cover_side_limit} + 1)), cover.cmyk != 0};
  const PixmapRef pixmap = size.side > cover_side_limit ? nullptr : pictures.find(cover.cover_id, size, scale);
  // The picture and the stand-in are drawn the same way, one command inside the
  // rounded clip, so the picture arriving (or a new cover's stand-in) changes that
  // one command and the renderer repaints only the tiles under it.
  push_layer(scene, 1, capped_round(rect, 8));
  if (!pixmap) {
    fill_rect(scene, palette::control, rect);
    pop_layer(scene);
    if (size.side <= cover_side_limit && cover.bytes && !pictures.refused(cover.cover_id)) {
      frame.cover_wants.push_back(CoverWant{cover.cover_id, size, cover.bytes});
    }
    return;
  }
  const double inv = 1 / scale;
  const double side = size.side;
  push_image(scene, SceneCommand::Image{pixmap, ImageSampler{1, Extend::Pad, Extend::Pad, ImageQuality::Medium},
                                        Rect{0, 0, side, side},
                                        Affine::translate(rect.x0, rect.y0) * Affine::scale(inv, inv)});
  pop_layer(scene);
}

CoverMade make_cover_pictures(const CoverJob& job) {
  CoverMade made;
  made.cover_id = job.cover_id;
  made.scale = job.scale;
  auto cancelled = [&] { return job.cancel && job.cancel->load(std::memory_order_relaxed); };
  made.image = job.image;
  if (!made.image) {
    static const std::vector<std::uint8_t> none;
    DecodedCover decoded = decode_cover_reduced(job.bytes ? *job.bytes : none, cover_decode_side, job.cancel.get());
    if (!decoded.image) {
      made.refusal = decoded.refusal;
      return made;
    }
    made.image = std::make_shared<const CoverImage>(std::move(*decoded.image));
  }
  for (const CoverSize& size : job.sizes) {
    if (cancelled()) {
      made.refusal = CoverRefusal::Cancelled;
      made.pixmaps.clear();
      return made;
    }
    made.pixmaps.push_back(
        CoverPixmap{size, make_pixmap_argb32(size.side, size.side, resample_cover(*made.image, size.side, size.greyscale))});
  }
  return made;
}

}  // namespace zavrin
