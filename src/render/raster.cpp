// Replaying a Scene's commands with Cairo into one dirty rectangle of a frame buffer.
//
// The rectangle is drawn through a surface over the whole frame buffer, clipped to
// the rectangle, under exactly the transforms a full redraw uses. Every pixel thus
// gets the same value whether it is drawn with its neighbours or alone, which is what
// lets a tile-updated frame equal a fresh one byte for byte.
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/font_faces.h"
#include "render/renderer.h"
#include "render/shadow.h"

namespace zavrin {

namespace {

void set_matrix(cairo_t* cr, const Affine& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e, t.f);
  cairo_set_matrix(cr, &m);
}

bool invertible(const Affine& t) {
  const double det = t.a * t.d - t.b * t.c;
  return std::isfinite(det) && det != 0 && std::isfinite(t.e) && std::isfinite(t.f);
}

void append_path(cairo_t* cr, const Path& path) {
  cairo_new_path(cr);
  Point cur{};
  bool have = false;
  for (const PathElement& e : path) {
    switch (e.kind) {
      case PathKind::MoveTo:
        cairo_move_to(cr, e.p[0].x, e.p[0].y);
        cur = e.p[0];
        have = true;
        break;
      case PathKind::LineTo:
        cairo_line_to(cr, e.p[0].x, e.p[0].y);
        cur = e.p[0];
        have = true;
        break;
      case PathKind::QuadTo: {
        const Point p0 = have ? cur : e.p[0];
        const Point c = e.p[0], p = e.p[1];
        cairo_curve_to(cr, p0.x + 2.0 / 3.0 * (c.x - p0.x), p0.y + 2.0 / 3.0 * (c.y - p0.y),
                       p.x + 2.0 / 3.0 * (c.x - p.x), p.y + 2.0 / 3.0 * (c.y - p.y), p.x, p.y);
        cur = p;
        have = true;
        break;
      }
      case PathKind::CurveTo:
        cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
        cur = e.p[2];
        have = true;
        break;
      case PathKind::ClosePath:
        cairo_close_path(cr);
        break;
    }
  }
}

cairo_line_join_t join_of(LineJoin j) {
  switch (j) {
    case LineJoin::Bevel: return CAIRO_LINE_JOIN_BEVEL;
    case LineJoin::Miter: return CAIRO_LINE_JOIN_MITER;
    case LineJoin::Round: return CAIRO_LINE_JOIN_ROUND;
  }
  return CAIRO_LINE_JOIN_ROUND;
}

cairo_line_cap_t cap_of(LineCap c) {
  switch (c) {
    case LineCap::Butt: return CAIRO_LINE_CAP_BUTT;
    case LineCap::Square: return CAIRO_LINE_CAP_SQUARE;
    case LineCap::Round: return CAIRO_LINE_CAP_ROUND;
  }
  return CAIRO_LINE_CAP_ROUND;
}

cairo_extend_t extend_of(Extend e) {
  switch (e) {
    case Extend::None: return CAIRO_EXTEND_NONE;
    case Extend::Pad: return CAIRO_EXTEND_PAD;
    case Extend::Repeat: return CAIRO_EXTEND_REPEAT;
    case Extend::Reflect: return CAIRO_EXTEND_REFLECT;
  }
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

void set_color(cairo_t* cr, const Color& c, bool opaque = false) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, opaque ? 1.0 : c.a);
}

struct Layer {
  bool group = false;
  double opacity = 1;
};

class Replayer {
 public:
  Replayer(cairo_t* cr, double s) : cr_(cr), s_(s), device_(Affine::scale(s, s)) {}

  void fill(const SceneCommand::Fill& c) {
    const Affine t = device_ * c.transform;
    if (!invertible(t)) return;
    set_matrix(cr_, t);
    append_path(cr_, c.path);
    cairo_set_fill_rule(cr_, c.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    set_color(cr_, c.color);
    cairo_fill(cr_);
  }

  void stroke(const SceneCommand::Stroke& c) {
    const Affine t = device_ * c.transform;
    if (!invertible(t) || !(c.style.width > 0)) return;
    set_matrix(cr_, t);
    append_path(cr_, c.path);
    cairo_set_line_width(cr_, c.style.width);
    cairo_set_miter_limit(cr_, c.style.miter_limit);
    cairo_set_line_join(cr_, join_of(c.style.join));
    cairo_set_line_cap(cr_, cap_of(c.style.start_cap));
    bool dash_ok = !c.style.dashes.empty();
    for (double d : c.style.dashes) dash_ok = dash_ok && std::isfinite(d) && d >= 0;
    if (dash_ok) {
      cairo_set_dash(cr_, c.style.dashes.data(), static_cast<int>(c.style.dashes.size()), c.style.dash_offset);
    } else {
      cairo_set_dash(cr_, nullptr, 0, 0);
    }
    set_color(cr_, c.color);
    cairo_stroke(cr_);
    cairo_set_dash(cr_, nullptr, 0, 0);
  }

  void push(const SceneCommand::PushLayer& c) {
    cairo_save(cr_);
    Layer layer;
    layer.opacity = c.opacity;
    const Affine t = device_ * c.transform;
    if (invertible(t)) {
      set_matrix(cr_, t);
      append_path(cr_, c.clip);
      cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr_);
    } else {
      // A degenerate clip shows nothing.
      cairo_identity_matrix(cr_);
      cairo_rectangle(cr_, 0, 0, 0, 0);
      cairo_clip(cr_);
    }
    if (c.opacity < 1) {
      cairo_push_group(cr_);
      layer.group = true;
    }
    layers_.push_back(layer);
  }

  void pop() {
    if (layers_.empty()) return;
    const Layer layer = layers_.back();
    layers_.pop_back();
    if (layer.group) {
      cairo_pop_group_to_source(cr_);
      cairo_identity_matrix(cr_);
      cairo_paint_with_alpha(cr_, std::max(0.0, layer.opacity));
    }
    cairo_restore(cr_);
  }

  void glyphs(const SceneCommand::Glyphs& c) {
    if (c.glyphs.empty() || !(c.size > 0)) return;
    const Affine t = device_ * c.transform;
    if (!invertible(t)) return;
    cairo_font_face_t* face = font_face_for(c.font, c.face_index);
    if (!face) return;
    const bool wrapped = c.color.a < 1 && c.outline_width > 0;
    if (wrapped) {
      float min_x = c.glyphs[0].x, max_x = min_x, min_y = c.glyphs[0].y, max_y = min_y;
      for (const Glyph& g : c.glyphs) {
        min_x = std::min(min_x, g.x);
        max_x = std::max(max_x, g.x);
        min_y = std::min(min_y, g.y);
        max_y = std::max(max_y, g.y);
      }
      const double size = c.size;
      push(SceneCommand::PushLayer{rect_path({min_x - size, min_y - 1.5 * size, max_x + 1.5 * size, max_y + size}),
                                   c.transform, c.color.a});
    }
    set_matrix(cr_, t);
    cairo_set_font_face(cr_, face);
    cairo_set_font_size(cr_, c.size);
    cairo_set_font_options(cr_, font_options());
    glyph_buf_.resize(c.glyphs.size());
    for (std::size_t i = 0; i < c.glyphs.size(); ++i) {
      glyph_buf_[i].index = c.glyphs[i].id;
      glyph_buf_[i].x = c.glyphs[i].x;
      glyph_buf_[i].y = c.glyphs[i].y;
    }
    cairo_new_path(cr_);
    cairo_glyph_path(cr_, glyph_buf_.data(), static_cast<int>(glyph_buf_.size()));
    set_color(cr_, c.color, wrapped);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    if (c.outline_width > 0) {
      cairo_fill_preserve(cr_);
      cairo_set_line_width(cr_, c.outline_width);
      cairo_set_miter_limit(cr_, 4);
      cairo_set_dash(cr_, nullptr, 0, 0);
      cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
      cairo_stroke(cr_);
    } else {
      cairo_fill(cr_);
    }
    if (wrapped) pop();
  }

  void shadow(const SceneCommand::Shadow& c) { draw_shadow(c, device_, s_, cr_); }

  void image(const SceneCommand::Image& c) {
    if (!c.image || c.image->width == 0 || c.image->height == 0 || !(c.sampler.alpha > 0)) return;
    const Affine t = device_ * c.transform;
    if (!invertible(t)) return;
    cairo_surface_t* src = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(c.image->pixels.data())), CAIRO_FORMAT_ARGB32,
        static_cast<int>(c.image->width), static_cast<int>(c.image->height), static_cast<int>(c.image->width * 4));
    cairo_save(cr_);
    set_matrix(cr_, t);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(src);
    // One extend for both axes: Cairo has no separate vertical extend.
    cairo_pattern_set_extend(pat, extend_of(c.sampler.x_extend));
    cairo_pattern_set_filter(pat, filter_of(c.sampler.quality));
    cairo_set_source(cr_, pat);
    cairo_rectangle(cr_, c.rect.x0, c.rect.y0, c.rect.x1 - c.rect.x0, c.rect.y1 - c.rect.y0);
    if (c.sampler.alpha < 1) {
      cairo_clip(cr_);
      cairo_paint_with_alpha(cr_, c.sampler.alpha);
    } else {
      cairo_fill(cr_);
    }
    cairo_restore(cr_);
    cairo_pattern_destroy(pat);
    cairo_surface_destroy(src);
  }

  void unwind() {
    while (!layers_.empty()) pop();
  }

 private:
  static const cairo_font_options_t* font_options() {
    static cairo_font_options_t* o = [] {
      cairo_font_options_t* f = cairo_font_options_create();
      cairo_font_options_set_hint_style(f, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_hint_metrics(f, CAIRO_HINT_METRICS_OFF);
      cairo_font_options_set_antialias(f, CAIRO_ANTIALIAS_GRAY);
      return f;
    }();
    return o;
  }

  cairo_t* cr_;
  double s_;
  Affine device_;
  std::vector<Layer> layers_;
  std::vector<cairo_glyph_t> glyph_buf_;
};

// L meets B as the tile rule says; any NaN makes it miss.
bool meets(const Rect& l, const Rect& b) { return l.x1 >= b.x0 && l.x0 <= b.x1 && l.y1 >= b.y0 && b.y1 >= l.y0; }

}  // namespace

void rasterize_rect(const Scene& scene, const std::vector<ItemDigest>& digests, double s, const DirtyRect& rect,
                    std::uint32_t* frame, std::uint32_t stride_px) {
  if (rect.w == 0 || rect.h == 0) return;
  // The rectangle's pixels are replaced: start them transparent.
  for (std::uint32_t j = 0; j < rect.h; ++j)
    std::memset(frame + static_cast<std::size_t>(rect.y + j) * stride_px + rect.x, 0, std::size_t{rect.w} * 4);
  const std::uint32_t frame_h = rect.y + rect.h;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(frame), CAIRO_FORMAT_ARGB32, static_cast<int>(stride_px),
      static_cast<int>(frame_h), static_cast<int>(stride_px * 4));
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, rect.x, rect.y, rect.w, rect.h);
  cairo_clip(cr);
  const Rect l{rect.x / s, rect.y / s, (rect.x + rect.w) / s, (rect.y + rect.h) / s};
  Replayer r(cr, s);
  std::size_t skip = 0;
  const std::size_t n = std::min(scene.commands.size(), digests.size());
  for (std::size_t i = 0; i < n; ++i) {
    const SceneCommand& cmd = scene.commands[i];
    const bool is_push = cmd.is<SceneCommand::PushLayer>();
    const bool is_pop = cmd.is<SceneCommand::PopLayer>();
    if (skip > 0) {
      if (is_push) ++skip;
      if (is_pop) --skip;
      continue;
    }
    if (is_pop) {
      r.pop();
      continue;
    }
    if (!meets(l, digests[i].bounds)) {
      // A layer that misses the rectangle is skipped whole, nested layers included.
      if (is_push) skip = 1;
      continue;
    }
    std::visit(
        [&](const auto& c) {
          using T = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<T, SceneCommand::Fill>) r.fill(c);
          else if constexpr (std::is_same_v<T, SceneCommand::Stroke>) r.stroke(c);
          else if constexpr (std::is_same_v<T, SceneCommand::PushLayer>) r.push(c);
          else if constexpr (std::is_same_v<T, SceneCommand::Glyphs>) r.glyphs(c);
          else if constexpr (std::is_same_v<T, SceneCommand::Shadow>) r.shadow(c);
          else if constexpr (std::is_same_v<T, SceneCommand::Image>) r.image(c);
        },
        cmd.v);
  }
  r.unwind();
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

}  // namespace zavrin
