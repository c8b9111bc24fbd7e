#include "view/cover_view.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "release/release.h"
#include "text/engine.h"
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

std::shared_ptr<CoverViewCache>& cache_of(TextEngine& engine) {
  if (!engine.cover_view) engine.cover_view = std::make_shared<CoverViewCache>();
  return engine.cover_view;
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

void draw_cover(TextEngine& engine, Scene& scene, std::span<const std::uint8_t> bytes, std::uint64_t cover_id,
                Rect rect, bool greyscale, double scale) {
  // Only the width decides the size. Under one device pixel nothing would show:
  // nothing is drawn, decoded or kept.
  const double device = std::round(rect.width() * scale);
  if (!(device >= 1)) return;
  const RoundedRect shape = capped_round(rect, 8);
  if (device > cover_side_limit) {
    fill_shape(scene, palette::control, shape);
    return;
  }
  const auto size = static_cast<std::uint32_t>(device);

  CoverViewCache& cache = *cache_of(engine);
  if (!cache.decoded || cache.decoded_id != cover_id) {
    // The old picture and its renderings go before the new one is decoded, so two
    // large pictures never live at once.
    cache.image.reset();
    cache.entries.clear();
    cache.image = decode_cover_reduced(bytes, cover_decode_side);
    cache.decoded = true;
    cache.decoded_id = cover_id;
    ++cache.decodes;
    cache.scale = 0;
    cache.cache_id = 0;
  }
  if (cache.cache_id != cover_id || cache.scale != scale) {
    cache.entries.clear();
    cache.cache_id = cover_id;
    cache.scale = scale;
  }

  PixmapRef pixmap;
  for (const CoverViewCache::Entry& e : cache.entries) {
    if (e.size == size && e.greyscale == greyscale) {
      pixmap = e.pixmap;
      break;
    }
  }
  if (!pixmap) {
    if (!cache.image) {
      fill_shape(scene, palette::control, shape);
      return;
    }
    pixmap = make_pixmap_argb32(size, size, resample_cover(*cache.image, size, greyscale));
    cache.entries.push_back({size, greyscale, pixmap});
  }

  push_layer(scene, 1, shape);
  const double inv = 1 / scale;
  push_image(scene, SceneCommand::Image{pixmap, ImageSampler{1, Extend::Pad, Extend::Pad, ImageQuality::Medium},
                                        Rect{0, 0, static_cast<double>(size), static_cast<double>(size)},
                                        Affine::translate(rect.x0, rect.y0) * Affine::scale(inv, inv)});
  pop_layer(scene);
}

void draw_cover(TextEngine& engine, Scene& scene, const ReleaseCover& cover, Rect rect, double scale) {
  static const std::vector<std::uint8_t> none;
  const std::vector<std::uint8_t>& bytes = cover.bytes ? *cover.bytes : none;
  draw_cover(engine, scene, bytes, cover.cover_id, rect, cover.cmyk, scale);
}

}  // namespace zavrin
