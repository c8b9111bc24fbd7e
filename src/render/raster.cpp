// Replaying a Scene's commands with Cairo into one dirty rectangle of a frame buffer.
//
// The rectangle is drawn through a surface over the whole frame buffer, clipped to
// the rectangle, under exactly the transforms a full redraw uses. Every pixel thus
// gets the same value whether it is drawn with its neighbours or alone, which is what
// lets a tile-updated frame equal a fresh one byte for byte.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <optional>
#include <vector>

#include "render/glyph_cache.h"
#include "render/image_cache.h"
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

// Cairo turns a NaN or infinite coordinate into an arbitrary fixed-point number, so
// such a path would paint somewhere at random; it is not drawn at all.
bool finite_path(const Path& path) {
  for (const PathElement& e : path)
    for (int i = 0; i < e.point_count(); ++i)
      if (!std::isfinite(e.p[i].x) || !std::isfinite(e.p[i].y)) return false;
  return true;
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
    if (!invertible(t) || !finite_path(c.path)) return;
    set_matrix(cr_, t);
    append_path(cr_, c.path);
    cairo_set_fill_rule(cr_, c.rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    set_color(cr_, c.color);
    cairo_fill(cr_);
  }

  void stroke(const SceneCommand::Stroke& c) {
    const Affine t = device_ * c.transform;
    if (!invertible(t) || !(c.style.width > 0) || !std::isfinite(c.style.width) || !finite_path(c.path)) return;
    set_matrix(cr_, t);
    append_path(cr_, c.path);
    cairo_set_line_width(cr_, c.style.width);
    cairo_set_miter_limit(cr_, std::isfinite(c.style.miter_limit) ? c.style.miter_limit : 4.0);
    cairo_set_line_join(cr_, join_of(c.style.join));
    cairo_set_line_cap(cr_, cap_of(c.style.start_cap));
    bool dash_ok = !c.style.dashes.empty() && std::isfinite(c.style.dash_offset);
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
    if (invertible(t) && finite_path(c.clip)) {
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

  void glyphs(const SceneCommand::Glyphs& c) { draw_glyph_run(c, device_, cr_); }

  void shadow(const SceneCommand::Shadow& c) { draw_shadow(c, device_, s_, cr_); }

  void image(const SceneCommand::Image& c) { draw_image(c, device_, cr_); }

  void unwind() {
    while (!layers_.empty()) pop();
  }

 private:
  cairo_t* cr_;
  double s_;
  Affine device_;
  std::vector<Layer> layers_;
};

// L meets B as the tile rule says; any NaN makes it miss.
bool meets(const Rect& l, const Rect& b) { return l.x1 >= b.x0 && l.x0 <= b.x1 && l.y1 >= b.y0 && b.y1 >= l.y0; }

}  // namespace

namespace {

// Walks the commands that a rectangle `l` draws: those meeting it, except everything
// inside a layer that misses it. `draw` gets (index, command) and `pop` each pop.
template <class Draw, class Pop>
void walk_meeting(const Scene& scene, const std::vector<ItemDigest>& digests, const Rect& l, Draw draw, Pop pop) {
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
      pop();
      continue;
    }
    if (!meets(l, digests[i].bounds)) {
      // A layer that misses the rectangle is skipped whole, nested layers included.
      if (is_push) skip = 1;
      continue;
    }
    draw(i, cmd);
  }
}

// Replays the commands meeting `l`, all but the one at index `skipped` (already
// stored by the caller).
void replay(const Scene& scene, const std::vector<ItemDigest>& digests, double s, const Rect& l, std::size_t skipped,
            cairo_t* cr) {
  Replayer r(cr, s);
  walk_meeting(
      scene, digests, l,
      [&](std::size_t i, const SceneCommand& cmd) {
        if (i == skipped) return;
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
      },
      [&] { r.pop(); });
  r.unwind();
}

// Cairo cuts a path's slanted edges at the surface's left and right edges before it
// rasterises, and the cut moves the anti-aliasing of the pixels nearby. Edges that
// are vertical or horizontal are cut exactly, and an edge wholly left or right of
// the surface only adds its winding, as at a frame edge; glyph runs, shadows and
// pictures are copied onto whole pixels. So a band need only reach past every
// slanted edge, of fills and layer clips, that it would otherwise cut within its
// rows, and past every stroke it meets (the stroker's own culling depends on the
// surface too).
//
// Adds to `spans` the device x range (with a pixel to spare) of each slanted edge
// of `path` under `t` that comes within the rows y0 … y1; false when a point is not
// finite.
bool slanted_spans(const Path& path, const Affine& t, double y0, double y1, std::vector<std::pair<double, double>>& spans) {
  Point start{}, cur{};
  bool open = false;
  auto edge = [&](std::initializer_list<Point> pts) {
    double x_lo = cur.x, x_hi = cur.x, y_lo = cur.y, y_hi = cur.y;
    for (const Point& p : pts) {
      x_lo = std::min(x_lo, p.x);
      x_hi = std::max(x_hi, p.x);
      y_lo = std::min(y_lo, p.y);
      y_hi = std::max(y_hi, p.y);
    }
    if (x_lo == x_hi || y_lo == y_hi || y_hi < y0 - 1 || y_lo > y1 + 1) return;
    spans.emplace_back(x_lo - 1, x_hi + 1);
  };
  for (const PathElement& e : path) {
    Point p[3];
    for (int i = 0; i < e.point_count(); ++i) {
      p[i] = t.apply(e.p[i]);
      if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y)) return false;
    }
    switch (e.kind) {
      case PathKind::MoveTo:
        if (open) edge({start});
        start = cur = p[0];
        open = true;
        break;
      case PathKind::LineTo:
        if (!open) start = cur = p[0];
        edge({p[0]});
        cur = p[0];
        open = true;
        break;
      case PathKind::QuadTo:
        if (!open) start = cur = p[0];
        edge({p[0], p[1]});
        cur = p[1];
        open = true;
        break;
      case PathKind::CurveTo:
        if (!open) start = cur = p[0];
        edge({p[0], p[1], p[2]});
        cur = p[2];
        open = true;
        break;
      case PathKind::ClosePath:
        if (open) edge({start});
        cur = start;
        break;
    }
  }
  if (open) edge({start});
  return true;
}

bool axis_aligned(const Affine& t) { return t.b == 0 && t.c == 0; }

// The device-space box of a fill that is one opaque axis-aligned rectangle, or
// nothing.
std::optional<Rect> opaque_box(const SceneCommand& cmd, double s) {
  const auto* f = std::get_if<SceneCommand::Fill>(&cmd.v);
  if (!f || f->color.a != 1 || f->path.size() != 5 || f->path[4].kind != PathKind::ClosePath) return std::nullopt;
  for (int i = 0; i < 4; ++i)
    if (f->path[i].kind != (i == 0 ? PathKind::MoveTo : PathKind::LineTo)) return std::nullopt;
  const Point p[4] = {f->path[0].p[0], f->path[1].p[0], f->path[2].p[0], f->path[3].p[0]};
  const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  const Affine t = Affine::scale(s, s) * f->transform;
  if (!(across || down) || !axis_aligned(t)) return std::nullopt;
  const Point a = t.apply(p[0]), b = t.apply(p[2]);
  const Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  // Far outside Cairo's fixed-point range the corners would wrap.
  for (double v : {box.x0, box.y0, box.x1, box.y1})
    if (!(std::fabs(v) < 1e6)) return std::nullopt;
  return box;
}

// A device-space box inside which an opaque fill covers every pixel wholly, or
// nothing: the rows between two opposite vertical edges of a single closed outline
// that no other edge of it comes into (a rounded rectangle's straight sides with
// its corners above and below). Cairo writes the colour itself into each pixel
// wholly covered, whatever lay there before.
std::optional<Rect> covered_box(const SceneCommand& cmd, double s) {
  const auto* f = std::get_if<SceneCommand::Fill>(&cmd.v);
  if (!f || f->color.a != 1 || f->path.size() < 3 || f->path.front().kind != PathKind::MoveTo) return std::nullopt;
  const Affine t = Affine::scale(s, s) * f->transform;
  if (!axis_aligned(t) || !invertible(t) || !finite_path(f->path)) return std::nullopt;
  struct Segment {
    Point a, b;        // ends, device space
    Rect hull;         // every point of the segment lies inside
    bool line = false;
  };
  thread_local std::vector<Segment> segs;
  segs.clear();
  const Point start = t.apply(f->path.front().p[0]);
  Point cur = start;
  auto add = [&](Point to, std::initializer_list<Point> via, bool line) {
    Rect h{std::min(cur.x, to.x), std::min(cur.y, to.y), std::max(cur.x, to.x), std::max(cur.y, to.y)};
    for (const Point& p : via) h = {std::min(h.x0, p.x), std::min(h.y0, p.y), std::max(h.x1, p.x), std::max(h.y1, p.y)};
    segs.push_back({cur, to, h, line});
    cur = to;
  };
  for (std::size_t i = 1; i < f->path.size(); ++i) {
    const PathElement& e = f->path[i];
    switch (e.kind) {
      case PathKind::MoveTo: return std::nullopt;  // one outline only
      case PathKind::LineTo: add(t.apply(e.p[0]), {}, true); break;
      case PathKind::QuadTo: add(t.apply(e.p[1]), {t.apply(e.p[0])}, false); break;
      case PathKind::CurveTo: add(t.apply(e.p[2]), {t.apply(e.p[0]), t.apply(e.p[1])}, false); break;
      case PathKind::ClosePath:
        if (i + 1 != f->path.size()) return std::nullopt;
        break;
    }
  }
  add(start, {}, true);  // the closing edge
  std::optional<Rect> best;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    const Segment& u = segs[i];
    if (!u.line || u.a.x != u.b.x || !(u.b.y > u.a.y)) continue;  // a downward vertical edge
    for (std::size_t j = 0; j < segs.size(); ++j) {
      const Segment& v = segs[j];
      if (!v.line || v.a.x != v.b.x || !(v.a.y > v.b.y)) continue;  // an upward one
      const double y0 = std::max(u.a.y, v.b.y), y1 = std::min(u.b.y, v.a.y);
      const double x0 = std::min(u.a.x, v.a.x), x1 = std::max(u.a.x, v.a.x);
      if (!(y1 > y0) || !(x1 > x0)) continue;
      bool clear = true;
      for (std::size_t k = 0; clear && k < segs.size(); ++k)
        if (k != i && k != j) clear = segs[k].hull.y1 <= y0 || segs[k].hull.y0 >= y1;
      // A pixel to spare on every side for Cairo's fixed-point rounding.
      const Rect box{std::ceil(x0) + 1, std::ceil(y0) + 1, std::floor(x1) - 1, std::floor(y1) - 1};
      if (!clear || !(box.x1 > box.x0) || !(box.y1 > box.y0)) continue;
      if (!best || (box.x1 - box.x0) * (box.y1 - box.y0) > (best->x1 - best->x0) * (best->y1 - best->y0)) best = box;
    }
  }
  return best;
}

// The pixel Cairo leaves where an opaque colour covers a pixel wholly (it reduces
// such a fill to a plain store of this value); asked of Cairo itself, once per colour.
std::uint32_t solid_pixel(const Color& c) {
  thread_local std::vector<std::pair<Color, std::uint32_t>> known;
  for (const auto& [color, pixel] : known)
    if (color == c) return pixel;
  std::uint32_t pixel = 0;
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&pixel), CAIRO_FORMAT_ARGB32, 1, 1, 4);
  cairo_t* cr = cairo_create(surface);
  set_color(cr, c);
  cairo_rectangle(cr, 0, 0, 1, 1);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  if (known.size() >= 64) known.clear();
  known.emplace_back(c, pixel);
  return pixel;
}

// Stores `pixel` in every pixel of the area. The C library's wide-character fill is
// the fastest 32-bit store it has (it streams past the cache on large areas).
void fill_pixels(unsigned char* data, std::uint32_t width, std::uint32_t height, std::size_t stride_bytes,
                 std::uint32_t pixel) {
  if constexpr (sizeof(wchar_t) == 4) {
    const auto wide = static_cast<wchar_t>(pixel);
    if (stride_bytes == std::size_t{width} * 4) {
      std::wmemset(reinterpret_cast<wchar_t*>(data), wide, std::size_t{width} * height);
      return;
    }
    for (std::uint32_t j = 0; j < height; ++j)
      std::wmemset(reinterpret_cast<wchar_t*>(data + j * stride_bytes), wide, width);
  } else {
    for (std::uint32_t j = 0; j < height; ++j) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + j * stride_bytes);
      std::fill(row, row + width, pixel);
    }
  }
}

// Draws the commands meeting `l` into a surface over `data` (width × height pixels,
// its corner at device pixel (ox, oy)). The surface starts transparent, except that
// a first command that paints every one of its pixels opaque is stored directly.
void draw_into(unsigned char* data, std::uint32_t width, std::uint32_t height, std::size_t stride_bytes,
               std::uint32_t ox, std::uint32_t oy, const Scene& scene, const std::vector<ItemDigest>& digests, double s,
               const Rect& l) {
  std::size_t first = scene.commands.size();
  walk_meeting(
      scene, digests, l,
      [&](std::size_t i, const SceneCommand&) {
        if (first == scene.commands.size()) first = i;
      },
      [] {});
  std::size_t skipped = scene.commands.size();
  if (first < scene.commands.size()) {
    const std::optional<Rect> box = opaque_box(scene.commands[first], s);
    if (box && box->x0 <= ox && box->y0 <= oy && box->x1 >= static_cast<double>(ox) + width && box->y1 >= static_cast<double>(oy) + height) {
      const std::uint32_t pixel = solid_pixel(std::get<SceneCommand::Fill>(scene.commands[first].v).color);
      // What a later opaque fill outside any layer covers wholly needs no background.
      std::uint32_t hx0 = 0, hy0 = 0, hx1 = 0, hy1 = 0;
      double largest = 0;
      std::size_t depth = 0;
      walk_meeting(
          scene, digests, l,
          [&](std::size_t i, const SceneCommand& cmd) {
            if (cmd.is<SceneCommand::PushLayer>()) ++depth;
            if (depth > 0 || i == first) return;
            const std::optional<Rect> c = covered_box(cmd, s);
            if (!c) return;
            const double x0 = std::max(c->x0 - ox, 0.0), y0 = std::max(c->y0 - oy, 0.0);
            const double x1 = std::min(c->x1 - ox, static_cast<double>(width));
            const double y1 = std::min(c->y1 - oy, static_cast<double>(height));
            if (!(x1 > x0 && y1 > y0) || (x1 - x0) * (y1 - y0) <= largest) return;
            largest = (x1 - x0) * (y1 - y0);
            hx0 = static_cast<std::uint32_t>(x0);
            hy0 = static_cast<std::uint32_t>(y0);
            hx1 = static_cast<std::uint32_t>(x1);
            hy1 = static_cast<std::uint32_t>(y1);
          },
          [&] { depth -= depth > 0 ? 1 : 0; });
      fill_pixels(data, width, hy0, stride_bytes, pixel);
      fill_pixels(data + hy0 * stride_bytes, hx0, hy1 - hy0, stride_bytes, pixel);
      fill_pixels(data + hy0 * stride_bytes + std::size_t{hx1} * 4, width - hx1, hy1 - hy0, stride_bytes, pixel);
      fill_pixels(data + hy1 * stride_bytes, width, height - hy1, stride_bytes, pixel);
      skipped = first;
    }
  }
  if (skipped == scene.commands.size())
    for (std::uint32_t j = 0; j < height; ++j) std::memset(data + j * stride_bytes, 0, std::size_t{width} * 4);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, static_cast<int>(width),
                                                                 static_cast<int>(height), static_cast<int>(stride_bytes));
  cairo_surface_set_device_offset(surface, -static_cast<double>(ox), -static_cast<double>(oy));
  cairo_t* cr = cairo_create(surface);
  replay(scene, digests, s, l, skipped, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

}  // namespace

// A rectangle is drawn into a scratch band as tall as the rectangle and as wide as
// the slanted edges and strokes it draws need (see slanted_spans; within the
// frame), then its own pixels are copied over; with no such edge reaching a scratch
// edge that the full frame does not have, each pixel comes out exactly as a full
// redraw makes it. Cuts at the top
// and bottom do not change anything. When the band is the rectangle itself it is
// drawn straight into the frame.
void rasterize_rect(const Scene& scene, const std::vector<ItemDigest>& digests, double s, const DirtyRect& rect,
                    std::uint32_t* frame, std::uint32_t stride_px) {
  if (rect.w == 0 || rect.h == 0) return;
  const Rect l{rect.x / s, rect.y / s, (rect.x + rect.w) / s, (rect.y + rect.h) / s};
  const std::size_t row_bytes = std::size_t{stride_px} * 4;
  const Affine device = Affine::scale(s, s);
  const double y0 = rect.y, y1 = static_cast<double>(rect.y) + rect.h;
  // Slanted edges of fills need the band only where it would cut them; those of
  // layer clips and strokes need it to reach past them wholly (a clip cut there
  // changes what it lets through).
  thread_local std::vector<std::pair<double, double>> spans, reach;
  spans.clear();
  reach.clear();
  walk_meeting(
      scene, digests, l,
      [&](std::size_t i, const SceneCommand& cmd) {
        if (const auto* f = std::get_if<SceneCommand::Fill>(&cmd.v)) {
          if (slanted_spans(f->path, device * f->transform, y0, y1, spans)) return;
        } else if (const auto* c = std::get_if<SceneCommand::PushLayer>(&cmd.v)) {
          if (slanted_spans(c->clip, device * c->transform, y0, y1, reach)) return;
        } else if (!cmd.is<SceneCommand::Stroke>()) {
          return;
        }
        reach.emplace_back(digests[i].bounds.x0 * s, digests[i].bounds.x1 * s);
      },
      [] {});
  double min_x = rect.x, max_x = static_cast<double>(rect.x) + rect.w;
  for (const auto& [a, b] : reach) {
    min_x = std::min(min_x, a);
    max_x = std::max(max_x, b);
  }
  // Widening can make the band cut an edge it missed before: widen until it cuts none.
  for (bool widened = true; widened;) {
    widened = false;
    for (const auto& [a, b] : spans) {
      if (!(b > min_x && a < max_x) || (a >= min_x && b <= max_x)) continue;
      min_x = std::min(min_x, a);
      max_x = std::max(max_x, b);
      widened = true;
    }
  }
  const std::uint32_t sx0 = min_x <= 0 ? 0 : std::min(rect.x, static_cast<std::uint32_t>(std::floor(min_x)));
  const std::uint32_t sx1 =
      max_x >= stride_px ? stride_px : std::max(rect.x + rect.w, static_cast<std::uint32_t>(std::ceil(max_x)));
  const std::uint32_t sw = sx1 - sx0;
  if (sx0 == rect.x && sw == rect.w) {
    draw_into(reinterpret_cast<unsigned char*>(frame + std::size_t{rect.y} * stride_px + rect.x), rect.w, rect.h,
              row_bytes, rect.x, rect.y, scene, digests, s, l);
    return;
  }
  const std::uint32_t left = rect.x - sx0, right = sx1 - (rect.x + rect.w);
  thread_local std::vector<std::uint32_t> scratch;
  if (std::size_t{left + right} * 2 <= rect.w) {
    // Narrow margins: draw the band in place and put the margins' pixels back, which
    // copies far less than the whole rectangle would.
    if (scratch.size() < std::size_t{left + right} * rect.h) scratch.resize(std::size_t{left + right} * rect.h);
    std::uint32_t* kept = scratch.data();
    for (std::uint32_t j = 0; j < rect.h; ++j, kept += left + right) {
      const std::uint32_t* row = frame + std::size_t{rect.y + j} * stride_px;
      std::memcpy(kept, row + sx0, std::size_t{left} * 4);
      std::memcpy(kept + left, row + rect.x + rect.w, std::size_t{right} * 4);
    }
    draw_into(reinterpret_cast<unsigned char*>(frame + std::size_t{rect.y} * stride_px + sx0), sw, rect.h, row_bytes, sx0,
              rect.y, scene, digests, s, l);
    kept = scratch.data();
    for (std::uint32_t j = 0; j < rect.h; ++j, kept += left + right) {
      std::uint32_t* row = frame + std::size_t{rect.y + j} * stride_px;
      std::memcpy(row + sx0, kept, std::size_t{left} * 4);
      std::memcpy(row + rect.x + rect.w, kept + left, std::size_t{right} * 4);
    }
    return;
  }
  if (scratch.size() < std::size_t{sw} * rect.h) scratch.resize(std::size_t{sw} * rect.h);
  draw_into(reinterpret_cast<unsigned char*>(scratch.data()), sw, rect.h, std::size_t{sw} * 4, sx0, rect.y, scene,
            digests, s, l);
  for (std::uint32_t j = 0; j < rect.h; ++j)
    std::memcpy(frame + std::size_t{rect.y + j} * stride_px + rect.x, scratch.data() + std::size_t{j} * sw + (rect.x - sx0),
                std::size_t{rect.w} * 4);
}

}  // namespace zavrin
