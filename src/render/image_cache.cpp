// The resampled-image cache.
#include "render/image_cache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "render/bounds.h"

namespace zavrin {

namespace {

cairo_extend_t extend_of(Extend e) {
  switch (e) {
    case Extend::None: return CAIRO_EXTEND_NONE;
    case Extend::Pad: return CAIRO_EXTEND_PAD;
    case Extend::Repeat: return CAIRO_EXTEND_REPEAT;
    case Extend::Reflect: return CAIRO_EXTEND_REFLECT;
  }
  // Reached only by a value outside the enumerators.
  return CAIRO_EXTEND_PAD;
}

cairo_filter_t filter_of(ImageQuality q) {
  switch (q) {
    case ImageQuality::Low: return CAIRO_FILTER_NEAREST;
    case ImageQuality::Medium: return CAIRO_FILTER_GOOD;
    case ImageQuality::High: return CAIRO_FILTER_BEST;
  }
  return CAIRO_FILTER_GOOD;
}

// Owns its surface, which stays null when pixel_box refuses the rectangle. That result is cached
// as well.
struct ResampledImage {
  cairo_surface_t* surface = nullptr;
  PixelBox at;  // the pixmap's place from the whole-pixel origin
  ~ResampledImage() {
    if (surface) cairo_surface_destroy(surface);
  }
};

// Numbers are kept as bit patterns, which gives the map a strict order even for values that
// floating-point comparison cannot order. The serial stands for the pixels, so a changed picture
// needs a new serial to be drawn afresh.
struct ImageKey {
  std::uint64_t serial;
  std::array<std::uint64_t, 10> numbers;  // transform, rectangle
  std::uint32_t alpha;
  std::uint8_t extend, quality;
  auto tie() const { return std::tie(serial, numbers, alpha, extend, quality); }
  bool operator<(const ImageKey& o) const { return tie() < o.tie(); }
};

// Expects a non-null image and a transform without its whole pixels, both seen to by draw_image.
// The pointer holds until a later call with a new key, which may empty the cache.
const ResampledImage* resampled_image(const SceneCommand::Image& c, const Affine& t) {
  thread_local std::map<ImageKey, std::unique_ptr<ResampledImage>> cache;
  const ImageKey key{c.image->serial,
                     {std::bit_cast<std::uint64_t>(t.a), std::bit_cast<std::uint64_t>(t.b), std::bit_cast<std::uint64_t>(t.c),
                      std::bit_cast<std::uint64_t>(t.d), std::bit_cast<std::uint64_t>(t.e), std::bit_cast<std::uint64_t>(t.f),
                      std::bit_cast<std::uint64_t>(c.rect.x0), std::bit_cast<std::uint64_t>(c.rect.y0),
                      std::bit_cast<std::uint64_t>(c.rect.x1), std::bit_cast<std::uint64_t>(c.rect.y1)},
                     std::bit_cast<std::uint32_t>(c.sampler.alpha),
                     static_cast<std::uint8_t>(c.sampler.x_extend),
                     static_cast<std::uint8_t>(c.sampler.quality)};
  if (auto it = cache.find(key); it != cache.end()) return it->second.get();
  if (cache.size() >= 16) cache.clear();
  auto out = std::make_unique<ResampledImage>();
  // The device box of the rectangle, whole pixels, one pixel of margin for the edges.
  const std::optional<PixelBox> pixels = pixel_box(transformed_box(c.rect, t), 1);
  if (!pixels) return cache.emplace(key, std::move(out)).first->second.get();
  out->at = *pixels;
  const double x0 = pixels->x, y0 = pixels->y;
  out->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels->w, pixels->h);
  // Borrows the picture's pixels without copying. Cairo asks for a mutable pointer, but the
  // surface is only read as a source. Four bytes per pixel meet Cairo's row alignment for this
  // format: a width of 300 gives a stride of 1200.
  cairo_surface_t* src = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(c.image->pixels.data())), CAIRO_FORMAT_ARGB32,
      static_cast<int>(c.image->width), static_cast<int>(c.image->height), static_cast<int>(c.image->width * 4));
  cairo_t* cr = cairo_create(out->surface);
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e - x0, t.f - y0);
  cairo_set_matrix(cr, &m);
  // The picture's first pixel lies at the local origin, with one source pixel per unit. The
  // rectangle only selects what is shown, and any part of it beyond the picture is filled by the
  // extend.
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(src);
  // One extend for both axes: Cairo has no separate vertical extend.
  cairo_pattern_set_extend(pat, extend_of(c.sampler.x_extend));
  cairo_pattern_set_filter(pat, filter_of(c.sampler.quality));
  cairo_set_source(cr, pat);
  cairo_rectangle(cr, c.rect.x0, c.rect.y0, c.rect.x1 - c.rect.x0, c.rect.y1 - c.rect.y0);
  // cairo_fill takes no opacity, so a translucent picture is painted through the rectangle as a
  // clip.
  if (c.sampler.alpha < 1) {
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, c.sampler.alpha);
  } else {
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_pattern_destroy(pat);
  // The last reference to the borrowed pixels goes here, before the caller can release the
  // picture; the cached surface has its own.
  cairo_surface_destroy(src);
  cairo_surface_flush(out->surface);
  return cache.emplace(key, std::move(out)).first->second.get();
}

}  // namespace

void draw_image(const SceneCommand::Image& c, const Affine& device, cairo_t* cr) {
  if (!c.image || c.image->width == 0 || c.image->height == 0 || !(c.sampler.alpha > 0)) return;
  const Affine t = device * c.transform;
  const double det = t.a * t.d - t.b * t.c;
  // A non-finite a, b, c or d makes the determinant non-finite, so only e and f need their own
  // test. A zero determinant means the picture collapses to a line or a point.
  if (!std::isfinite(det) || det == 0 || !std::isfinite(t.e) || !std::isfinite(t.f)) return;
  if (std::fabs(t.e) > 1e9 || std::fabs(t.f) > 1e9) return;
  // The rendering depends on the fraction of the origin; whole pixels only place it,
  // so a scrolled picture is not resampled again.
  const double ox = std::floor(t.e), oy = std::floor(t.f);
  // An origin at 200.5 leaves 0.5 here, and after a scroll of 40 pixels 240.5 leaves the same 0.5,
  // so the key matches.
  Affine local = t;
  local.e -= ox;
  local.f -= oy;
  const ResampledImage* img = resampled_image(c, local);
  if (!img || !img->surface) return;
  // A whole-pixel blit without filtering: the same pixels in every rectangle.
  const double px = ox + img->at.x, py = oy + img->at.y;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, img->surface, px, py);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, px, py, img->at.w, img->at.h);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace zavrin
