// The shadow mask cache and the blur.
#include "render/shadow.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace zavrin {

namespace {

// Everything the mask's pixels depend on; the colour is applied when it is drawn.
struct MaskKey {
  // Holds the bit patterns of the floating-point values, not rounded numbers. Integers always have
  // a strict order, which std::map needs and NaN would break; two sizes that differ in the last
  // bit simply get separate masks.
  std::uint64_t width, height, radius, blur, scale;
  auto tie() const { return std::tie(width, height, radius, blur, scale); }
  bool operator<(const MaskKey& o) const { return tie() < o.tie(); }
};

// Owns its surface and destroys it at the end. A copy would destroy the same surface a second
// time, so masks are passed around only through shared_ptr.
struct Mask {
  cairo_surface_t* surface = nullptr;  // A8
  ~Mask() {
    if (surface) cairo_surface_destroy(surface);
  }
};

class ShadowCache {
 public:
  // Returns a shared owner, so a mask being drawn stays alive even if the table is emptied
  // meanwhile.
  std::shared_ptr<Mask> find(const MaskKey& k) {
    auto it = masks_.find(k);
    return it == masks_.end() ? nullptr : it->second;
  }
  void insert(const MaskKey& k, std::shared_ptr<Mask> m) {
    // Bounded without bookkeeping: a miss with more than 64 masks empties the table.
    if (masks_.size() > 64) masks_.clear();
    masks_[k] = std::move(m);
    // Counts insertions and is not reset by clear(), so the figure keeps growing while the number
    // of entries can fall.
    ++renders_;
  }
  void clear() { masks_.clear(); }
  ShadowCacheStats stats() const { return {masks_.size(), renders_}; }

 private:
  std::map<MaskKey, std::shared_ptr<Mask>> masks_;
  std::uint64_t renders_ = 0;
};

// One cache per thread, so the table needs no lock, and a mask made on one thread is not found by
// another.
ShadowCache& cache() {
  thread_local ShadowCache c;
  return c;
}

// One line of a box blur of radius r; src is read with `step`, dst written densely.
void box_blur_line(const unsigned char* src, int step, unsigned char* dst, int n, int r) {
  // A radius of 0 comes up for small sigmas, and the line must still be copied because the caller
  // writes dst back over its pixels.
  if (r <= 0) {
    for (int i = 0; i < n; ++i) dst[i] = src[i * step];
    return;
  }
  const int window = 2 * r + 1;
  int sum = 0;
  // Pixels beyond the ends count as 0 (the mask is padded for the blur).
  for (int i = 0; i < std::min(r, n); ++i) sum += src[i * step];
  // Keeps a running sum: each step adds the pixel entering on the right and drops the one leaving
  // on the left, so the cost does not grow with r. src is read again at i - r - 1 after dst[i - r
  // - 1] was written, so the two must not overlap.
  for (int i = 0; i < n; ++i) {
    const int add = i + r;
    const int sub = i - r - 1;
    if (add < n) sum += src[add * step];
    if (sub >= 0) sum -= src[sub * step];
    // Adding half the window rounds to nearest. The sum is at most 255 × window, so the result
    // fits a byte.
    dst[i] = static_cast<unsigned char>((sum + window / 2) / window);
  }
}

// Box sizes whose three passes approximate a Gaussian of `sigma`.
void boxes_for_gauss(double sigma, int radii[3]) {
  // The three widths are odd so that each box has a centre pixel: wl is the largest odd width not
  // above the ideal one, wu the next, and m passes use wl. For sigma 4 the ideal is 8.06, so wl =
  // 7, wu = 9, m = 2 and the radii are 3, 3 and 4.
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int wl = static_cast<int>(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  const int wu = wl + 2;
  const double mideal = (12 * sigma * sigma - 3.0 * wl * wl - 4.0 * 3 * wl - 3.0 * 3) / (-4.0 * wl - 4);
  const int m = static_cast<int>(std::lround(mideal));
  for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? wl : wu) - 1) / 2;
}

}  // namespace

void gaussian_blur_a8(unsigned char* data, int width, int height, int stride, double sigma) {
  if (!(sigma > 0) || width <= 0 || height <= 0) return;
  int radii[3];
  boxes_for_gauss(sigma, radii);
  // One scratch line serves both axes, so it has the length of the longer side.
  std::vector<unsigned char> line(static_cast<std::size_t>(std::max(width, height)));
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y) {
      unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
      box_blur_line(row, 1, line.data(), width, radii[pass]);
      std::copy(line.begin(), line.begin() + width, row);
    }
    for (int x = 0; x < width; ++x) {
      unsigned char* col = data + x;
      box_blur_line(col, stride, line.data(), height, radii[pass]);
      for (int y = 0; y < height; ++y) col[static_cast<std::ptrdiff_t>(y) * stride] = line[static_cast<std::size_t>(y)];
    }
  }
}

double shadow_pad(double blur, double s) {
  // For blur 4 at scale 1.5 this is 18 pixels. NaN, infinite and negative results become 0.
  const double p = std::ceil(3.0 * blur * s);
  return std::isfinite(p) && p > 0 ? std::min(p, 65535.0) : 0.0;
}

std::uint32_t shadow_mask_side(double length, double s, double pad) {
  // With a length of 100, scale 1.5 and pad 18 the side is 150 + 36 = 186. The test is written as
  // !(v > 0) so that NaN also gives 0.
  const double v = std::ceil(length * s + 2 * pad);
  if (!(v > 0)) return 0;
  return static_cast<std::uint32_t>(std::min(v, 65535.0));
}

ShadowCacheStats shadow_cache_stats() { return cache().stats(); }
void shadow_cache_clear() { cache().clear(); }

namespace {

std::shared_ptr<Mask> render_mask(const SceneCommand::Shadow& sh, double s, double pad, std::uint32_t pw,
                                  std::uint32_t ph) {
  auto mask = std::make_shared<Mask>();
  mask->surface = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(pw), static_cast<int>(ph));
  // The failed mask is returned and cached as well, so the same geometry is not tried again on
  // each draw; draw_shadow checks the status before using it.
  if (cairo_surface_status(mask->surface) != CAIRO_STATUS_SUCCESS) return mask;
  cairo_t* cr = cairo_create(mask->surface);
  cairo_matrix_t m;
  // The rectangle is drawn from (0, 0) and lands at (pad, pad) in the mask. Its position and
  // transform play no part, which is why the key leaves them out.
  cairo_matrix_init(&m, s, 0, 0, s, pad, pad);
  cairo_set_matrix(cr, &m);
  const double w = sh.rect.x1 - sh.rect.x0, h = sh.rect.y1 - sh.rect.y0;
  // Keeps the corner arcs from overlapping; rounded_rect_path takes its radii as given.
  const double r = std::clamp(static_cast<double>(sh.radius), 0.0, std::max(0.0, std::min(w, h) / 2));
  Path p = rounded_rect_path(RoundedRect::uniform({0, 0, w, h}, r), 0.05);
  cairo_new_path(cr);
  Point cur{};
  for (const PathElement& e : p) {
    switch (e.kind) {
      case PathKind::MoveTo: cairo_move_to(cr, e.p[0].x, e.p[0].y); cur = e.p[0]; break;
      case PathKind::LineTo: cairo_line_to(cr, e.p[0].x, e.p[0].y); cur = e.p[0]; break;
      case PathKind::CurveTo:
        cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
        cur = e.p[2];
        break;
      case PathKind::QuadTo: cairo_line_to(cr, e.p[1].x, e.p[1].y); cur = e.p[1]; break;
      case PathKind::ClosePath: cairo_close_path(cr); break;
    }
  }
  (void)cur;
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  // cairo must finish its drawing before the bytes are changed directly, and must be told of the
  // change afterwards with mark_dirty.
  cairo_surface_flush(mask->surface);
  gaussian_blur_a8(cairo_image_surface_get_data(mask->surface), static_cast<int>(pw), static_cast<int>(ph),
                   cairo_image_surface_get_stride(mask->surface), static_cast<double>(sh.blur) * s);
  cairo_surface_mark_dirty(mask->surface);
  return mask;
}

}  // namespace

void draw_shadow(const SceneCommand::Shadow& sh, const Affine& device, double s, cairo_t* cr) {
  const double w = sh.rect.x1 - sh.rect.x0, h = sh.rect.y1 - sh.rect.y0;
  const double pad = shadow_pad(sh.blur, s);
  const std::uint32_t pw = shadow_mask_side(w, s, pad), ph = shadow_mask_side(h, s, pad);
  // A rectangle without area (or with NaN sides) casts no shadow.
  if (!(w > 0) || !(h > 0) || pw == 0 || ph == 0 || !(sh.color.a > 0)) return;
  // Each field of the shadow that render_mask reads has to be in this key, or a cached mask with
  // the wrong look would be reused.
  const MaskKey key{std::bit_cast<std::uint64_t>(w), std::bit_cast<std::uint64_t>(h),
                    std::bit_cast<std::uint32_t>(sh.radius), std::bit_cast<std::uint32_t>(sh.blur),
                    std::bit_cast<std::uint64_t>(s)};
  std::shared_ptr<Mask> mask = cache().find(key);
  if (!mask) {
    mask = render_mask(sh, s, pad, pw, ph);
    cache().insert(key, mask);
  }
  if (!mask->surface || cairo_surface_status(mask->surface) != CAIRO_STATUS_SUCCESS) return;
  // Only the top-left corner goes through the transform; the mask's size comes from the rectangle
  // and s alone.
  const Point p = (device * sh.transform).apply({sh.rect.x0, sh.rect.y0});
  // floor(v + 0.5) rather than rounding halves away from zero: it commutes with
  // whole-pixel offsets, so a shadow lands on the same pixels in every rectangle.
  const double tx = std::floor(p.x - pad + 0.5), ty = std::floor(p.y - pad + 0.5);
  if (!std::isfinite(tx) || !std::isfinite(ty)) return;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(mask->surface);
  cairo_matrix_t m;
  // A pattern matrix maps from user space to the pattern, hence the negative offsets. As they are
  // whole numbers, the nearest filter copies mask pixels unchanged.
  cairo_matrix_init_translate(&m, -tx, -ty);
  cairo_pattern_set_matrix(pat, &m);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(pat, CAIRO_EXTEND_NONE);
  cairo_set_source_rgba(cr, sh.color.r, sh.color.g, sh.color.b, sh.color.a);
  cairo_rectangle(cr, tx, ty, pw, ph);
  // The clip is undone by cairo_restore, so it does not reach what is drawn next.
  cairo_clip(cr);
  cairo_mask(cr, pat);
  cairo_pattern_destroy(pat);
  cairo_restore(cr);
}

}  // namespace zavrin
