// The glyph-run mask cache.
#include "render/glyph_cache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/bounds.h"
#include "render/font_faces.h"

namespace zavrin {

namespace {

// Fills the current glyph path into a coverage mask, with the outline stroke
// that thickens text slightly when it has a width.
void fill_glyph_path(cairo_t* cr, double outline_width) {
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  if (outline_width > 0 && std::isfinite(outline_width)) {
    // Keeps the path, which cairo_fill would drop, so that the stroke follows the same outlines.
    // The line width is in user units and grows with the matrix the caller has set.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, outline_width);
    cairo_set_miter_limit(cr, 4);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
  } else {
    cairo_fill(cr);
  }
}

// Owns its surface. A mask without one is a valid cache entry: it records that this run shows
// nothing, so the box is not worked out again on the next draw.
struct RunMask {
  cairo_surface_t* surface = nullptr;  // A8 coverage, or null when nothing shows
  PixelBox at;  // the mask's place from the run's whole-pixel origin
  std::size_t bytes = 0;
  ~RunMask() {
    if (surface) cairo_surface_destroy(surface);
  }
};

class GlyphCache {
 public:
  RunMask* find(const std::string& key) {
    auto it = masks_.find(key);
    return it == masks_.end() ? nullptr : it->second.get();
  }
  // The key must be new, as it is after a failed find: for a known key emplace would keep the old
  // mask while bytes_ still grew. The clear comes before the new mask is stored, so the returned
  // pointer is good until the next insert or clear. A single mask above the memory limit is still
  // kept, until the next insert empties the cache.
  RunMask* insert(std::string key, std::unique_ptr<RunMask> mask) {
    // Bounded by count and memory; emptied whole when either would be exceeded.
    if (masks_.size() >= 2048 || bytes_ + mask->bytes > (64u << 20)) clear();
    bytes_ += mask->bytes;
    ++renders_;
    return masks_.emplace(std::move(key), std::move(mask)).first->second.get();
  }
  // Destroys the masks behind the pointers handed out by find and insert. renders_ stays, since it
  // counts over the life of the thread.
  void clear() {
    masks_.clear();
    bytes_ = 0;
  }
  GlyphCacheStats stats() const { return {masks_.size(), renders_}; }

 private:
  std::unordered_map<std::string, std::unique_ptr<RunMask>> masks_;
  std::size_t bytes_ = 0;
  std::uint64_t renders_ = 0;
};

// One cache per thread, so no lock is needed, and a clear reaches only the calling thread's masks.
GlyphCache& cache() {
  thread_local GlyphCache c;
  return c;
}

// Built once and used by both ways of drawing a run. Without hinting, outlines keep their shape at
// each quarter-pixel offset instead of snapping to the pixel grid.
const cairo_font_options_t* font_options() {
  static cairo_font_options_t* o = [] {
    cairo_font_options_t* f = cairo_font_options_create();
    cairo_font_options_set_hint_style(f, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(f, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(f, CAIRO_ANTIALIAS_GRAY);
    return f;
  }();
  return o;
}

// Appends the raw bytes of a fixed-width value, so the fields of a key cannot run into each other.
// Values that compare equal but differ in bits, such as 0.0 and -0.0, merely cost another entry.
template <class T>
void put(std::string& key, const T& v) {
  key.append(reinterpret_cast<const char*>(&v), sizeof v);
}

bool finite_affine(const Affine& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) && std::isfinite(t.e) &&
         std::isfinite(t.f);
}

// One glyph's coverage at a quarter-pixel offset, shared by every run that uses the
// glyph at that size: a new run costs copies of glyphs already drawn, and only new
// glyphs are outlined and stroked.
struct GlyphMask {
  cairo_surface_t* surface = nullptr;
  int x = 0, y = 0;  // where the mask's corner lies from the glyph's whole-pixel origin
  ~GlyphMask() {
    if (surface) cairo_surface_destroy(surface);
  }
};

class GlyphMasks {
 public:
  // qx and qy are quarter pixels from 0 to 3, and `face` must belong to the run's font and face
  // index, because the key names only those. run.font is read unchecked: a null font gets no face,
  // so draw_glyph_run returns before coming here. The pointer holds until the next call, which may
  // empty the cache.
  const GlyphMask* get(const SceneCommand::Glyphs& run, double scale, std::uint32_t id, int qx, int qy,
                       cairo_font_face_t* face) {
    std::string key;
    put(key, run.font->id);
    put(key, run.face_index);
    put(key, run.size);
    put(key, run.outline_width);
    put(key, scale);
    put(key, id);
    put(key, static_cast<std::int8_t>(qx));
    put(key, static_cast<std::int8_t>(qy));
    if (auto it = masks_.find(key); it != masks_.end()) return it->second.get();
    if (masks_.size() >= 8192) masks_.clear();
    ++renders_;
    auto g = std::make_unique<GlyphMask>();
    const double px = scale * run.size;  // the glyph's size in device pixels
    const double margin = std::ceil(run.outline_width * scale) + 2;
    // The square leaves one size to the left and below and one and a half above and to the right,
    // as glyph_run_box does. For size 16, scale 1 and outline 0.3 the margin is 3, the side 46 and
    // the corner (-19, -27). An offset of up to three quarters of a pixel is taken from the
    // margin.
    const int side = static_cast<int>(std::ceil(px * 2.5 + 2 * margin));
    if (side > 0 && side < 4096) {
      g->x = static_cast<int>(-std::ceil(px) - margin);
      g->y = static_cast<int>(-std::ceil(1.5 * px) - margin);
      g->surface = cairo_image_surface_create(CAIRO_FORMAT_A8, side, side);
      cairo_t* cr = cairo_create(g->surface);
      cairo_matrix_t mm;
      // Puts the glyph's origin at minus the corner plus the quarter offset: with x at -19 and qx
      // at 3 it lands on 19.75.
      cairo_matrix_init(&mm, scale, 0, 0, scale, -g->x + qx / 4.0, -g->y + qy / 4.0);
      cairo_set_matrix(cr, &mm);
      cairo_set_font_face(cr, face);
      cairo_set_font_size(cr, run.size);
      cairo_set_font_options(cr, font_options());
      const cairo_glyph_t one{id, 0, 0};
      cairo_new_path(cr);
      cairo_glyph_path(cr, &one, 1);
      fill_glyph_path(cr, run.outline_width);
      cairo_destroy(cr);
      cairo_surface_flush(g->surface);
    }
    // A glyph whose side is out of range is stored too, without a surface, and the caller skips
    // it.
    return masks_.emplace(std::move(key), std::move(g)).first->second.get();
  }
  void clear() { masks_.clear(); }
  std::uint64_t renders() const { return renders_; }

 private:
  std::unordered_map<std::string, std::unique_ptr<GlyphMask>> masks_;
  std::uint64_t renders_ = 0;
};

GlyphMasks& glyph_masks() {
  thread_local GlyphMasks g;
  return g;
}

// `m` is the device transform with its whole pixels taken off, so the mask's place is relative to
// that origin. The caller adds the whole pixels back when it draws.
std::unique_ptr<RunMask> render_mask(const SceneCommand::Glyphs& run, const Affine& m, cairo_font_face_t* face) {
  auto mask = std::make_unique<RunMask>();
  // The run's box (the same one its bounds and the translucent-text layer use).
  const Rect box = glyph_run_box(run);
  const std::optional<PixelBox> pixels = pixel_box(transformed_box(box, m));
  if (!pixels) return mask;
  mask->at = *pixels;
  const double x0 = pixels->x, y0 = pixels->y;
  mask->surface = cairo_image_surface_create(CAIRO_FORMAT_A8, pixels->w, pixels->h);
  // Counted by stride rather than width, because Cairo may pad the rows.
  mask->bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(mask->surface)) * pixels->h + 256;
  cairo_t* cr = cairo_create(mask->surface);
  cairo_matrix_t mm;
  cairo_matrix_init(&mm, m.a, m.b, m.c, m.d, m.e - x0, m.f - y0);
  cairo_set_matrix(cr, &mm);
  // Clipped to the run's box, as a translucent run's layer would be.
  cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
  cairo_clip(cr);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, run.size);
  cairo_set_font_options(cr, font_options());
  // The shared masks know a single positive scale, so rotated, skewed, flipped or unevenly scaled
  // text takes the path below.
  if (m.b == 0 && m.c == 0 && m.a == m.d && m.a > 0) {
    // Upright text: put the run together from shared glyph masks.
    cairo_identity_matrix(cr);
    // Glyph masks are already in device pixels, so the matrix is dropped and the same clip is set
    // again in pixels of this surface.
    cairo_reset_clip(cr);
    const Point b0 = m.apply({box.x0, box.y0}), b1 = m.apply({box.x1, box.y1});
    cairo_rectangle(cr, b0.x - x0, b0.y - y0, b1.x - b0.x, b1.y - b0.y);
    cairo_clip(cr);
    for (const Glyph& g : run.glyphs) {
      const Point p = m.apply({g.x, g.y});
      // Rounds to quarter pixels, then splits off the whole part: 10.3 becomes 41 quarters, which
      // is pixel 10 and offset 1, while 10.9 becomes 44, which is pixel 11 and offset 0.
      const double qx = std::round((p.x - x0) * 4), qy = std::round((p.y - y0) * 4);
      if (!std::isfinite(qx) || !std::isfinite(qy)) continue;
      const double ix = std::floor(qx / 4), iy = std::floor(qy / 4);
      const GlyphMask* gm = glyph_masks().get(run, m.a, g.id, static_cast<int>(qx - ix * 4),
                                              static_cast<int>(qy - iy * 4), face);
      if (!gm || !gm->surface) continue;
      // Cairo holds its own reference to the source surface, so a later get may empty the glyph
      // cache without harm to this context.
      cairo_set_source_surface(cr, gm->surface, ix + gm->x, iy + gm->y);
      cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(mask->surface);
    return mask;
  }
  std::vector<cairo_glyph_t> glyphs(run.glyphs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) glyphs[i] = {run.glyphs[i].id, run.glyphs[i].x, run.glyphs[i].y};
  cairo_new_path(cr);
  cairo_glyph_path(cr, glyphs.data(), static_cast<int>(glyphs.size()));
  // Winding keeps overlapping outlines that run the same way filled, where even-odd would leave
  // holes.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  fill_glyph_path(cr, run.outline_width);
  cairo_destroy(cr);
  cairo_surface_flush(mask->surface);
  return mask;
}

}  // namespace

GlyphCacheStats glyph_cache_stats() {
  GlyphCacheStats st = cache().stats();
  st.glyph_renders = glyph_masks().renders();
  return st;
}
void glyph_cache_clear() {
  cache().clear();
  glyph_masks().clear();
}

void draw_glyph_run(const SceneCommand::Glyphs& run, const Affine& device, cairo_t* cr) {
  // The negated comparisons turn away NaN as well as zero and negative values.
  if (run.glyphs.empty() || !(run.size > 0) || !std::isfinite(run.size) || !(run.color.a > 0)) return;
  const Affine t = device * run.transform;
  const double det = t.a * t.d - t.b * t.c;
  if (!finite_affine(t) || !std::isfinite(det) || det == 0 || std::fabs(t.e) > 1e9 || std::fabs(t.f) > 1e9) return;
  // The mask depends on the run's shape and the fraction of its device origin; the
  // whole-pixel part only places it.
  const double ox = std::floor(t.e), oy = std::floor(t.f);
  Affine local = t;
  local.e -= ox;
  local.f -= oy;
  // The colour is left out because the mask holds coverage only, so a run that changes colour on
  // hover reuses its mask.
  std::string key;
  key.reserve(96 + run.glyphs.size() * sizeof(Glyph));
  put(key, run.font ? run.font->id : std::uint64_t{0});
  put(key, run.face_index);
  put(key, run.size);
  put(key, run.outline_width);
  for (double v : {local.a, local.b, local.c, local.d, local.e, local.f}) put(key, std::bit_cast<std::uint64_t>(v));
  for (const Glyph& g : run.glyphs) {
    put(key, g.id);
    put(key, g.x);
    put(key, g.y);
  }
  RunMask* mask = cache().find(key);
  if (!mask) {
    cairo_font_face_t* face = font_face_for(run.font, run.face_index);
    if (!face) return;
    mask = cache().insert(std::move(key), render_mask(run, local, face));
  }
  if (!mask->surface) return;
  const double px = ox + mask->at.x, py = oy + mask->at.y;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_rgba(cr, run.color.r, run.color.g, run.color.b, run.color.a);
  cairo_pattern_t* pat = cairo_pattern_create_for_surface(mask->surface);
  cairo_matrix_t m;
  // A pattern matrix maps from the target back to the pattern, hence the negative offsets.
  cairo_matrix_init_translate(&m, -px, -py);
  cairo_pattern_set_matrix(pat, &m);
  cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, px, py, mask->at.w, mask->at.h);
  // Narrows the clip already set on `cr`, so drawing stays within the caller's area; the restore
  // brings that clip back.
  cairo_clip(cr);
  cairo_mask(cr, pat);
  cairo_pattern_destroy(pat);
  cairo_restore(cr);
}

}  // namespace zavrin
