// SVG path data into our path elements: M L H V C S Q T A Z in absolute and relative
// form, with implicit repeats; arcs become cubic segments.
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "render/scene.h"

namespace zavrin {

namespace {

// Cursor over the caller's text: it holds a view and an index, so the text must outlive it. The
// parser asks at_end() or at_number() first, and the read calls then move the index on.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}
  void skip_separators() {
    while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
  }
  bool at_end() {
    skip_separators();
    return i_ >= s_.size();
  }
  bool at_number() {
    skip_separators();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
  }
  // Has no bounds check of its own. It relies on at_end() having just returned false, which also
  // leaves the index on a non-separator character.
  char command() { return s_[i_++]; }
  bool number(double& out) {
    skip_separators();
    // std::from_chars takes a leading minus but not a plus, so the plus is stepped over by hand.
    if (i_ < s_.size() && s_[i_] == '+') ++i_;
    const char* b = s_.data() + i_;
    const char* e = s_.data() + s_.size();
    // Parsing stops at the first character that can't continue the number, which is how
    // unseparated values split: "10-5" gives 10 and then -5, and "1.5.5" gives 1.5 and then .5.
    auto [ptr, ec] = std::from_chars(b, e, out);
    // from_chars also accepts "inf" and "nan", hence the finite test. On failure the index stays
    // at the rejected text, so pos() can point an error message there.
    if (ec != std::errc() || !std::isfinite(out)) return false;
    i_ += static_cast<std::size_t>(ptr - b);
    return true;
  }
  // Arc flags may be written without separators ("a1 1 0 00 1 1").
  bool flag(bool& out) {
    skip_separators();
    if (i_ >= s_.size() || (s_[i_] != '0' && s_[i_] != '1')) return false;
    // Takes exactly one character, so "00" yields two flags where number() would swallow both
    // digits as one value.
    out = s_[i_++] == '1';
    return true;
  }
  std::size_t pos() const { return i_; }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// Endpoint arc parameterisation to centre form (SVG implementation notes F.6).
void append_svg_arc(Path& path, Point p0, double rx, double ry, double angle_deg, bool large, bool sweep,
                    Point p1) {
  if (p0 == p1) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  // Besides drawing the straight line that SVG asks for, this keeps zero radii out of the
  // divisions below.
  if (rx == 0 || ry == 0) {
    path.push_back(PathElement::line_to(p1.x, p1.y));
    return;
  }
  const double phi = angle_deg * std::numbers::pi / 180.0;
  const double cphi = std::cos(phi), sphi = std::sin(phi);
  const double dx = (p0.x - p1.x) / 2, dy = (p0.y - p1.y) / 2;
  const double x1p = cphi * dx + sphi * dy, y1p = -sphi * dx + cphi * dy;
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // Above 1 the ellipse is too small to reach both end points, so both radii grow by the same
  // factor until it just fits. From (0,0) to (10,0) with radii 1, lambda is 25, the radii become 5
  // and the centre falls on the midpoint (5,0).
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After such scaling num should be 0, but rounding can leave it slightly negative; the clamp
  // keeps the square root from giving NaN.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses of this size pass through both points, with centres on opposite sides of the
  // chord. The sign picks the one that matches the flags.
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  const double cx = cphi * cxp - sphi * cyp + (p0.x + p1.x) / 2;
  const double cy = sphi * cxp + cphi * cyp + (p0.y + p1.y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double t1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dt = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // atan2 gives the shorter way round, between -pi and pi. A full turn is added or taken away when
  // its sign disagrees with the sweep direction.
  if (!sweep && dt > 0) dt -= 2 * std::numbers::pi;
  if (sweep && dt < 0) dt += 2 * std::numbers::pi;
  // Each cubic covers at most a quarter turn, which keeps the approximation close. The small
  // subtraction stops a half turn that rounds to just over 2 quarters from becoming 3 segments,
  // and the minimum of 1 keeps step from dividing by zero.
  const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (std::numbers::pi / 2) - 1e-9)));
  const double step = dt / n;
  // Length of the control arms as a share of the derivative: about 0.5523 for a quarter turn. It
  // is negative when step is, so the arms still point along the direction of travel.
  const double arm = (4.0 / 3.0) * std::tan(step / 4);
  auto on_ellipse = [&](double t) {
    return Point{cx + rx * cphi * std::cos(t) - ry * sphi * std::sin(t),
                 cy + rx * sphi * std::cos(t) + ry * cphi * std::sin(t)};
  };
  auto derivative = [&](double t) {
    return Point{-rx * cphi * std::sin(t) - ry * sphi * std::cos(t),
                 -rx * sphi * std::sin(t) + ry * cphi * std::cos(t)};
  };
  double t = t1;
  for (int i = 0; i < n; ++i) {
    const double u = t + step;
    const Point a = on_ellipse(t), b = on_ellipse(u);
    const Point da = derivative(t), db = derivative(u);
    // The last segment ends on the given point itself, so rounding leaves no gap before the next
    // command, which starts from there.
    const Point end = i == n - 1 ? p1 : b;
    path.push_back(PathElement::curve_to({a.x + arm * da.x, a.y + arm * da.y}, {b.x - arm * db.x, b.y - arm * db.y},
                                         end));
    t = u;
  }
}

}  // namespace

// Runs one command per pass, keeping the current point, the subpath start and the last control
// point between passes. Any failure returns an error and drops the elements built so far; blank
// data gives an empty path.
Result<Path> parse_svg_path(std::string_view data) {
  Reader in(data);
  Path path;
  Point current{}, start{}, last_control{};
  char last_cmd = 0;
  auto fail = [&](const char* what) { return err(fmt::format("bad path data at {}: {}", in.pos(), what)); };
  while (!in.at_end()) {
    char cmd = 0;
    if (in.at_number()) {
      if (last_cmd == 0) return fail("expected a command");
      cmd = last_cmd;
      // A number after a move continues as a line.
      if (cmd == 'M') cmd = 'L';
      if (cmd == 'm') cmd = 'l';
    } else {
      cmd = in.command();
    }
    const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    // Relative coordinates, control points included, are measured from the point before the
    // command, not from each other. Absolute ones use a zero origin, so the cases below share one
    // formula.
    const Point o = rel ? current : Point{0, 0};
    double v[7];
    auto read = [&](int count) {
      for (int i = 0; i < count; ++i)
        if (!in.number(v[i])) return false;
      return true;
    };
    switch (up) {
      case 'M':
        if (!read(2)) return fail("move needs two numbers");
        current = start = {o.x + v[0], o.y + v[1]};
        path.push_back(PathElement::move_to(current.x, current.y));
        break;
      case 'L':
        if (!read(2)) return fail("line needs two numbers");
        current = {o.x + v[0], o.y + v[1]};
        path.push_back(PathElement::line_to(current.x, current.y));
        break;
      case 'H':
        if (!read(1)) return fail("horizontal line needs a number");
        current.x = o.x + v[0];
        path.push_back(PathElement::line_to(current.x, current.y));
        break;
      case 'V':
        if (!read(1)) return fail("vertical line needs a number");
        current.y = (rel ? current.y : 0) + v[0];
        path.push_back(PathElement::line_to(current.x, current.y));
        break;
      case 'C': {
        if (!read(6)) return fail("curve needs six numbers");
        const Point c1{o.x + v[0], o.y + v[1]}, c2{o.x + v[2], o.y + v[3]}, e{o.x + v[4], o.y + v[5]};
        path.push_back(PathElement::curve_to(c1, c2, e));
        last_control = c2;
        current = e;
        break;
      }
      case 'S': {
        if (!read(4)) return fail("smooth curve needs four numbers");
        // last_control is left alone by lines, moves and arcs, so it may be stale. Only a
        // preceding cubic makes it usable; otherwise the current point serves as the first control
        // point.
        const bool follows = last_cmd == 'C' || last_cmd == 'c' || last_cmd == 'S' || last_cmd == 's';
        // Mirrors the old control point through the current point: with current (10,0) and last
        // control (8,4), the new one is (12,-4).
        const Point c1 = follows ? Point{2 * current.x - last_control.x, 2 * current.y - last_control.y} : current;
        const Point c2{o.x + v[0], o.y + v[1]}, e{o.x + v[2], o.y + v[3]};
        path.push_back(PathElement::curve_to(c1, c2, e));
        last_control = c2;
        current = e;
        break;
      }
      case 'Q': {
        if (!read(4)) return fail("quadratic curve needs four numbers");
        const Point c{o.x + v[0], o.y + v[1]}, e{o.x + v[2], o.y + v[3]};
        path.push_back(PathElement::quad_to(c, e));
        last_control = c;
        current = e;
        break;
      }
      case 'T': {
        if (!read(2)) return fail("smooth quadratic curve needs two numbers");
        const bool follows = last_cmd == 'Q' || last_cmd == 'q' || last_cmd == 'T' || last_cmd == 't';
        const Point c = follows ? Point{2 * current.x - last_control.x, 2 * current.y - last_control.y} : current;
        const Point e{o.x + v[0], o.y + v[1]};
        path.push_back(PathElement::quad_to(c, e));
        // Stores the derived control point, so that a chain of T commands mirrors each one from
        // the one before.
        last_control = c;
        current = e;
        break;
      }
      case 'A': {
        bool large = false, sweep = false;
        if (!in.number(v[0]) || !in.number(v[1]) || !in.number(v[2]) || !in.flag(large) || !in.flag(sweep) ||
            !in.number(v[3]) || !in.number(v[4]))
          return fail("arc needs seven values");
        const Point e{o.x + v[3], o.y + v[4]};
        append_svg_arc(path, current, v[0], v[1], v[2], large, sweep, e);
        current = e;
        break;
      }
      case 'Z':
        path.push_back(PathElement::close());
        // Drawing resumes at the subpath's start, so a relative command after the close is
        // measured from there.
        current = start;
        break;
      default:
        return fail("unknown command");
    }
    // Catches a wrong first element early, but only while the path holds exactly one. An opening
    // "A5 5 0 1 1 10 0" adds two cubics in one go and is caught by the check after the loop
    // instead.
    if (up != 'M' && path.size() == 1 && path[0].kind != PathKind::MoveTo) return fail("path must start with a move");
    // Keeps the command after the move-to-line switch, so further number pairs after a move go on
    // as lines.
    last_cmd = cmd;
  }
  if (!path.empty() && path.front().kind != PathKind::MoveTo) return fail("path must start with a move");
  return path;
}

}  // namespace zavrin
