// Shape outlines as paths: rectangles, rounded rectangles with arc counts chosen for
// a tolerance, circles, and the exact bounding box of a path.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "render/scene.h"

namespace zavrin {

// Builds outlines as path elements and measures them. Rectangles are plain lines, while round
// corners and circles are split into cubic segments whose number grows slowly with radius over
// tolerance. Each outline begins with a move and ends with a close, so several can be joined into
// one path. path_bounds walks any such path with a current point and a start point, and for curves
// solves for the turning points on each axis, so control points lying outside the curve do not
// widen the box.
int PathElement::point_count() const {
  switch (kind) {
    case PathKind::MoveTo:
    case PathKind::LineTo:
      return 1;
    case PathKind::QuadTo:
      return 2;
    case PathKind::CurveTo:
      return 3;
    case PathKind::ClosePath:
      return 0;
  }
  return 0;
}

// With y pointing down, a positive angle turns clockwise on screen: 90 degrees takes (10, 0) to
// about (0, 10).
Affine Affine::rotate_degrees(double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  const double c = std::cos(r), s = std::sin(r);
  return {c, s, -s, c, 0, 0};
}

Path rect_path(Rect r) {
  return {PathElement::move_to(r.x0, r.y0), PathElement::line_to(r.x1, r.y0),
          PathElement::line_to(r.x1, r.y1), PathElement::line_to(r.x0, r.y1), PathElement::close()};
}

namespace {

// Appends an arc of radius r around (cx, cy) from angle a0 sweeping `sweep` (radians,
// clockwise on screen since y points down), as cubic segments fine enough for `tol`.
void append_arc(Path& path, double cx, double cy, double r, double a0, double sweep, double tol) {
  // A zero radius adds nothing, and the corner stays square because the lines on either side
  // already meet there.
  if (!(r > 0) || !(tol > 0)) return;
  // The base is the number of segments for a full turn. Its floor sits just under 4, so that a
  // quarter turn comes to just under 1 and is rounded up to one segment, not two. At tolerance
  // 0.05, radius 12 gives one segment per corner, and radius 300 gives a base of about 4.34 and so
  // two.
  const double base = std::max(std::pow(1.1163 * r / tol, 1.0 / 6.0), 3.999999);
  const double count = std::ceil(base * std::fabs(sweep) / (2 * std::numbers::pi));
  const int n = std::clamp(static_cast<int>(std::isfinite(count) ? count : 1.0), 1, 1024);
  const double step = sweep / n;
  // Length of the control arms along the tangents at both ends of a segment; it depends on the
  // step, so it is the same for each segment of the arc.
  const double arm = (4.0 / 3.0) * std::tan(step / 4.0) * r;
  double a = a0;
  for (int i = 0; i < n; ++i) {
    const double b = a + step;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const Point p0{cx + r * ca, cy + r * sa};
    const Point p3{cx + r * cb, cy + r * sb};
    const Point c1{p0.x - arm * sa, p0.y + arm * ca};
    const Point c2{p3.x + arm * sb, p3.y - arm * cb};
    path.push_back(PathElement::curve_to(c1, c2, p3));
    a = b;
  }
}

}  // namespace

// Runs clockwise from the end of the top-left corner and comes back to it with the last arc. The
// radii are not checked here: two on one side that add up to more than its length make the outline
// cross itself, so callers cut them first where that can happen.
Path rounded_rect_path(const RoundedRect& rr, double tolerance) {
  const Rect& r = rr.rect;
  const double half_pi = std::numbers::pi / 2;
  Path p;
  // Two segments per corner need 14 elements: the move, four lines, eight curves and the close.
  p.reserve(16);
  p.push_back(PathElement::move_to(r.x0 + rr.tl, r.y0));
  p.push_back(PathElement::line_to(r.x1 - rr.tr, r.y0));
  append_arc(p, r.x1 - rr.tr, r.y0 + rr.tr, rr.tr, -half_pi, half_pi, tolerance);
  p.push_back(PathElement::line_to(r.x1, r.y1 - rr.br));
  append_arc(p, r.x1 - rr.br, r.y1 - rr.br, rr.br, 0, half_pi, tolerance);
  p.push_back(PathElement::line_to(r.x0 + rr.bl, r.y1));
  append_arc(p, r.x0 + rr.bl, r.y1 - rr.bl, rr.bl, half_pi, half_pi, tolerance);
  p.push_back(PathElement::line_to(r.x0, r.y0 + rr.tl));
  append_arc(p, r.x0 + rr.tl, r.y0 + rr.tl, rr.tl, std::numbers::pi, half_pi, tolerance);
  p.push_back(PathElement::close());
  return p;
}

Path circle_path(const Circle& c, double tolerance) {
  const double r = c.r;
  const double q = std::fabs(r) / tolerance;
  int n = 4;
  double k = 0.551915024494;
  // Written as a negated test so that a NaN ratio also comes here, where a count that is not
  // finite falls back to 4. Radius 1000 at tolerance 0.05 gives a ratio of 20000, a sixth root of
  // about 5.3 and so 6 arcs.
  if (!(q < 5099.959200326397)) {
    const double count = std::ceil(std::pow(1.1163 * q, 1.0 / 6.0));
    n = std::clamp(static_cast<int>(std::isfinite(count) ? count : 4.0), 4, 1024);
    k = (4.0 / 3.0) * std::tan(std::numbers::pi / (2.0 * n));
  }
  Path p;
  p.reserve(static_cast<std::size_t>(n) + 2);
  p.push_back(PathElement::move_to(c.cx + r, c.cy));
  for (int i = 1; i <= n; ++i) {
    const double t0 = (i - 1) * 2 * std::numbers::pi / n;
    const double t1 = i * 2 * std::numbers::pi / n;
    const Point c1{c.cx + r * (std::cos(t0) - k * std::sin(t0)), c.cy + r * (std::sin(t0) + k * std::cos(t0))};
    const Point c2{c.cx + r * (std::cos(t1) + k * std::sin(t1)), c.cy + r * (std::sin(t1) - k * std::cos(t1))};
    // The last arc ends on the exact starting point; the computed cosine and sine could miss it by
    // a rounding error and leave a tiny closing line.
    const Point end = i == n ? Point{c.cx + r, c.cy} : Point{c.cx + r * std::cos(t1), c.cy + r * std::sin(t1)};
    p.push_back(PathElement::curve_to(c1, c2, end));
  }
  p.push_back(PathElement::close());
  return p;
}

namespace {

struct Box {
  // Starts inside out, so the first point added sets all four sides. `any` tells an untouched box
  // from a real one.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
  double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
  bool any = false;
  void add(Point p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
    any = true;
  }
};

// Values of t in (0, 1) where the cubic's derivative along one axis is zero.
void cubic_extrema(double p0, double p1, double p2, double p3, double out[2], int& count) {
  // Solves a·t² + b·t + c = 0, the derivative divided by 3. For 0, 10, 10, 0 this gives a = 0, b =
  // -20 and c = 10, so t = 0.5, where the curve reaches 7.5 although its control points lie at 10.
  count = 0;
  const double a = -p0 + 3 * p1 - 3 * p2 + p3;
  const double b = 2 * (p0 - 2 * p1 + p2);
  const double c = p1 - p0;
  auto keep = [&](double t) {
    // The ends are left out because add_cubic adds them itself. A quadratic has at most two roots,
    // so `out` cannot overflow.
    if (t > 0 && t < 1) out[count++] = t;
  };
  // Without a quadratic term, dividing by 2a would fail, so the linear equation is solved instead.
  // Quadratic curves raised to cubics end up here, apart from rounding.
  if (std::fabs(a) < 1e-12) {
    if (std::fabs(b) > 1e-12) keep(-c / b);
    return;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  const double sq = std::sqrt(disc);
  keep((-b + sq) / (2 * a));
  keep((-b - sq) / (2 * a));
}

Point cubic_at(Point p0, Point p1, Point p2, Point p3, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Adds a cubic's end points and its extreme points on both axes.
void add_cubic(Box& box, Point p0, Point c1, Point c2, Point p3) {
  box.add(p0);
  box.add(p3);
  double ts[2];
  int n = 0;
  cubic_extrema(p0.x, c1.x, c2.x, p3.x, ts, n);
  // The whole point is added although only one axis turns there; it lies on the curve, so the
  // other coordinate cannot make the box too large.
  for (int i = 0; i < n; ++i) box.add(cubic_at(p0, c1, c2, p3, ts[i]));
  cubic_extrema(p0.y, c1.y, c2.y, p3.y, ts, n);
  for (int i = 0; i < n; ++i) box.add(cubic_at(p0, c1, c2, p3, ts[i]));
}

}  // namespace

Rect path_bounds(const Path& path) {
  Box box;
  Point current{}, start{};
  bool have_current = false;
  for (const PathElement& e : path) {
    switch (e.kind) {
      case PathKind::MoveTo:
        // A move adds no point yet; the next segment adds it. A trailing move therefore does not
        // stretch the box.
        current = start = e.p[0];
        have_current = true;
        break;
      case PathKind::LineTo:
        if (have_current) box.add(current);
        box.add(e.p[0]);
        current = e.p[0];
        have_current = true;
        break;
      case PathKind::QuadTo: {
        const Point p0 = have_current ? current : e.p[0];
        const Point c = e.p[0], p3 = e.p[1];
        // As the equivalent cubic.
        const Point c1{p0.x + 2.0 / 3.0 * (c.x - p0.x), p0.y + 2.0 / 3.0 * (c.y - p0.y)};
        const Point c2{p3.x + 2.0 / 3.0 * (c.x - p3.x), p3.y + 2.0 / 3.0 * (c.y - p3.y)};
        add_cubic(box, p0, c1, c2, p3);
        current = p3;
        have_current = true;
        break;
      }
      case PathKind::CurveTo: {
        const Point p0 = have_current ? current : e.p[0];
        const Point c1 = e.p[0], c2 = e.p[1], p3 = e.p[2];
        add_cubic(box, p0, c1, c2, p3);
        current = p3;
        have_current = true;
        break;
      }
      case PathKind::ClosePath:
        if (have_current) {
          box.add(current);
          box.add(start);
        }
        // A segment that follows a close without a move continues from the start of the closed
        // outline.
        current = start;
        break;
    }
  }
  // Without this the infinite starting values would be returned for a path with no segments.
  if (!box.any) return {};
  return {box.x0, box.y0, box.x1, box.y1};
}

}  // namespace zavrin
