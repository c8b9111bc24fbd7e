#pragma once
// The display list of one frame. View builders append commands in drawing order;
// the frame renderer digests them, compares them with the previous frame and replays
// only what touches the tiles that changed. All geometry is in logical pixels; the
// renderer alone applies the window's scale factor.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"

namespace zavrin {

// Four floats in 0..1, straight (not premultiplied) alpha.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  bool operator==(const Color&) const = default;
};

// 0xRRGGBB as an opaque colour, or with the given alpha.
constexpr Color hex_color(std::uint32_t rgb, float alpha = 1.0f) {
  return Color{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
               static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
               static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Maps (x, y) to (a·x + c·y + e, b·x + d·y + f).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static constexpr Affine identity() { return {}; }
  static constexpr Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static constexpr Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine rotate_degrees(double degrees);

  constexpr Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  bool operator==(const Affine&) const = default;
};

// P * Q applies Q first, then P.
constexpr Affine operator*(const Affine& p, const Affine& q) {
  return {p.a * q.a + p.c * q.b, p.b * q.a + p.d * q.b, p.a * q.c + p.c * q.d,
          p.b * q.c + p.d * q.d, p.a * q.e + p.c * q.f + p.e, p.b * q.e + p.d * q.f + p.f};
}

struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
  bool operator==(const Rect&) const = default;
};

// Corner radii: top-left, top-right, bottom-right, bottom-left.
struct RoundedRect {
  Rect rect;
  double tl = 0, tr = 0, br = 0, bl = 0;
  static RoundedRect uniform(Rect r, double radius) { return {r, radius, radius, radius, radius}; }
};

struct Circle {
  double cx = 0, cy = 0, r = 0;
};

// The numbers are the ones digests use.
enum class PathKind : std::uint8_t { MoveTo = 0, LineTo = 1, QuadTo = 2, CurveTo = 3, ClosePath = 4 };

struct PathElement {
  PathKind kind = PathKind::MoveTo;
  Point p[3] = {};  // MoveTo/LineTo: p[0]; QuadTo: control, end; CurveTo: c1, c2, end

  static PathElement move_to(double x, double y) { return {PathKind::MoveTo, {{x, y}, {}, {}}}; }
  static PathElement line_to(double x, double y) { return {PathKind::LineTo, {{x, y}, {}, {}}}; }
  static PathElement quad_to(Point c, Point end) { return {PathKind::QuadTo, {c, end, {}}}; }
  static PathElement curve_to(Point c1, Point c2, Point end) { return {PathKind::CurveTo, {c1, c2, end}}; }
  static PathElement close() { return {PathKind::ClosePath, {}}; }
  // How many points of p[] the kind uses.
  int point_count() const;
};
using Path = std::vector<PathElement>;

enum class FillRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };
enum class LineJoin : std::uint8_t { Bevel, Miter, Round };
enum class LineCap : std::uint8_t { Butt, Square, Round };

struct StrokeStyle {
  double width = 1;
  double miter_limit = 4;
  std::vector<double> dashes;  // drawn, skipped, drawn, ...; empty = solid
  double dash_offset = 0;
  LineJoin join = LineJoin::Round;
  LineCap start_cap = LineCap::Round;
  LineCap end_cap = LineCap::Round;

  // Width w, miter limit 4, no dashes, round joins and caps (the usual interface stroke).
  static StrokeStyle round(double w) { return StrokeStyle{w}; }
  // Width w, miter limit 4, miter joins and butt caps (the maximise/restore symbols).
  static StrokeStyle miter(double w) {
    return StrokeStyle{w, 4, {}, 0, LineJoin::Miter, LineCap::Butt, LineCap::Butt};
  }
};

// Font bytes shared between the text engine and the scenes. Every FontData gets a
// process-wide serial id when made, so a digest never confuses two fonts that happened
// to live at the same address. Either `bytes` holds the font file, or `path` names it.
struct FontData {
  std::uint64_t id = 0;
  std::vector<unsigned char> bytes;
  std::string path;
};
using FontRef = std::shared_ptr<const FontData>;
FontRef make_font_data(std::vector<unsigned char> bytes);
FontRef make_font_file(std::string path);

// An immutable picture in Cairo's ARGB32 layout (one native-endian 32-bit word per
// pixel, alpha premultiplied, rows from the top, stride width × 4). Its serial is
// fresh for every pixmap made, so new pixels always mean a new digest.
struct Pixmap {
  std::uint64_t serial = 0;
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};
using PixmapRef = std::shared_ptr<const Pixmap>;
// From straight-alpha RGBA8 bytes (4 per pixel, rows from the top). Sizes of 0, or
// a byte count that does not match, give an empty 0 × 0 pixmap.
PixmapRef make_pixmap_rgba(std::uint32_t width, std::uint32_t height, const unsigned char* rgba,
                           std::size_t byte_count);
// From words already in the pixmap's layout; a count that does not match the sizes
// gives an empty 0 × 0 pixmap.
PixmapRef make_pixmap_argb32(std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> words);

enum class Extend : std::uint8_t { None, Pad, Repeat, Reflect };
enum class ImageQuality : std::uint8_t { Low, Medium, High };

struct ImageSampler {
  float alpha = 1;
  Extend x_extend = Extend::Pad;
  Extend y_extend = Extend::Pad;
  ImageQuality quality = ImageQuality::Medium;
};

struct Glyph {
  std::uint32_t id = 0;
  float x = 0, y = 0;  // in the run's own coordinates (baseline origin of the glyph)
};

struct SceneCommand {
  struct Fill {
    Path path;
    Affine transform;
    Color color;
    FillRule rule = FillRule::NonZero;
  };
  struct Stroke {
    Path path;
    StrokeStyle style;
    Affine transform;
    Color color;
  };
  // Everything up to the matching PopLayer is clipped to the inside of `clip` and
  // composited with `opacity`.
  struct PushLayer {
    Path clip;
    Affine transform;
    float opacity = 1;
  };
  struct PopLayer {};
  struct Glyphs {
    std::vector<Glyph> glyphs;
    FontRef font;
    std::uint32_t face_index = 0;
    Affine transform;
    Color color;
    double outline_width = 0;  // stroked over the filled glyphs when above 0
    float size = 0;            // font size in pixels
  };
  // A rounded rectangle blurred with a Gaussian, drawn unrotated at the transformed
  // top-left corner of `rect`.
  struct Shadow {
    Rect rect;
    Affine transform;
    Color color;
    float radius = 0;
    float blur = 0;  // standard deviation, logical pixels
  };
  struct Image {
    PixmapRef image;
    ImageSampler sampler;
    Rect rect;
    Affine transform;
  };

  using Variant = std::variant<Fill, Stroke, PushLayer, PopLayer, Glyphs, Shadow, Image>;
  Variant v;

  template <class T>
  SceneCommand(T&& command) : v(std::forward<T>(command)) {}
  template <class T>
  bool is() const { return std::holds_alternative<T>(v); }
  template <class T>
  const T* get() const { return std::get_if<T>(&v); }
  template <class T>
  T* get() { return std::get_if<T>(&v); }
};

struct Scene {
  std::vector<SceneCommand> commands;
  // Applied in front of every command's own transform when the command is appended
  // through the operations below (stored = current × local). Builders that change it
  // set it back to the identity before they return.
  Affine transform;

  void clear() {
    commands.clear();
    transform = Affine::identity();
  }
};

// ---- Shape paths -----------------------------------------------------------------

Path rect_path(Rect r);
// One closed outline: edges and a quarter arc per corner, each arc split into cubic
// segments fine enough for `tolerance`.
Path rounded_rect_path(const RoundedRect& rr, double tolerance);
// 4 cubic arcs below a radius of about 255 px, more above.
Path circle_path(const Circle& c, double tolerance = 0.05);
// SVG path data (M L H V C S Q T A Z, absolute and relative). Malformed data is an error.
Result<Path> parse_svg_path(std::string_view data);
// The exact box of a path's segments, curve extrema included; (0,0,0,0) without segments.
Rect path_bounds(const Path& path);

// ---- Appending commands (stored transform = scene.transform × local) ---------------

void push_layer(Scene& scene, float opacity, const RoundedRect& clip);
void push_layer_rect(Scene& scene, float opacity, Rect clip);
void pop_layer(Scene& scene);
void fill_shape(Scene& scene, Color color, const RoundedRect& shape);
void fill_rect(Scene& scene, Color color, Rect rect);
void fill_circle(Scene& scene, Color color, const Circle& circle);
void fill_path(Scene& scene, FillRule rule, Color color, const Path& path);
void stroke_shape(Scene& scene, const StrokeStyle& style, Color color, const RoundedRect& shape);
void stroke_path(Scene& scene, const StrokeStyle& style, const Affine& local, Color color,
                 const Path& path);
// A 1-px band along the inside of the rounded rectangle (even-odd fill).
void fill_border_ring(Scene& scene, Rect rect, double radius, Color color);
// The sheets' close mark in a 28 × 28 box: a disc of colours[state + 1] and a cross.
void draw_close_icon(Scene& scene, Rect box, std::uint8_t state, const std::vector<Color>& colors);
// The glyph run, shadow and image commands, composed with the current transform.
void push_glyphs(Scene& scene, SceneCommand::Glyphs run);
void push_shadow(Scene& scene, SceneCommand::Shadow shadow);
void push_image(Scene& scene, SceneCommand::Image image);

// ---- What the renderer computes per command ---------------------------------------

// Logical-pixel bounds, widened so strokes, glyph outlines and blur stay inside.
Rect command_bounds(const SceneCommand& command);
// SipHash-1-3 (zero keys) over the command's drawing-relevant fields.
std::uint64_t command_hash(const SceneCommand& command);

struct ItemDigest {
  Rect bounds;
  std::uint64_t hash = 0;
  std::uint8_t layer_class = 0;  // 1 PushLayer, 2 PopLayer, 0 others
};
ItemDigest digest_command(const SceneCommand& command);
std::vector<ItemDigest> digest_scene(const Scene& scene);

}  // namespace zavrin
