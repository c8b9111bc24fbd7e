// The operations that append commands to a Scene, and the shared font and picture
// records the commands point at.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "render/scene.h"

namespace zavrin {

namespace {

// Turns shapes, glyph runs, shadows and images into drawing commands at the end of a Scene's list,
// so the order of calls is the drawing order. Drawing commands and layer pushes are stored with
// the scene's transform as it stands at the call, composed with a local one where there is one;
// changing the scene's transform later does not move them. A pushed layer stays open until its
// pop_layer, so the two calls must pair up. Fonts and pixmaps are numbered from process-wide
// counters and handed out as shared const records.
std::atomic<std::uint64_t> next_font_id{1};
// Starts at 1 like the font counter, which leaves 0 to records made without the functions below.
// fetch_add is atomic, so two threads never get the same number.
std::atomic<std::uint64_t> next_pixmap_serial{1};

void append(Scene& scene, SceneCommand command) { scene.commands.push_back(std::move(command)); }

}  // namespace

FontRef make_font_data(std::vector<unsigned char> bytes) {
  auto f = std::make_shared<FontData>();
  f->id = next_font_id.fetch_add(1);
  f->bytes = std::move(bytes);
  return f;
}

FontRef make_font_file(std::string path) {
  auto f = std::make_shared<FontData>();
  f->id = next_font_id.fetch_add(1);
  f->path = std::move(path);
  return f;
}

PixmapRef make_pixmap_rgba(std::uint32_t width, std::uint32_t height, const unsigned char* rgba,
                           std::size_t byte_count) {
  auto p = std::make_shared<Pixmap>();
  p->serial = next_pixmap_serial.fetch_add(1);
  const std::uint64_t count = static_cast<std::uint64_t>(width) * height;
  // The product is taken in 64 bits and capped at 2^30 pixels before it is multiplied by 4, so a
  // huge width and height cannot wrap round and match byte_count by chance. An empty pixmap still
  // has its own serial.
  if (width == 0 || height == 0 || rgba == nullptr || count > (1ull << 30) || byte_count != count * 4) return p;
  p->width = width;
  p->height = height;
  p->pixels.resize(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < p->pixels.size(); ++i) {
    const unsigned char* s = rgba + i * 4;
    const unsigned a = s[3];
    // Premultiply with rounding, as Cairo expects.
    auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
    // RGBA (200, 100, 0, 128) gives 100, 50 and 0 after premultiplying, so the word is 0x80643200.
    // Building the word with shifts gives native-endian order on every platform.
    p->pixels[i] = (a << 24) | (pre(s[0]) << 16) | (pre(s[1]) << 8) | pre(s[2]);
  }
  return p;
}

PixmapRef make_pixmap_argb32(std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> words) {
  auto p = std::make_shared<Pixmap>();
  p->serial = next_pixmap_serial.fetch_add(1);
  // The words are taken as they are, so their colours must already be premultiplied.
  if (width == 0 || height == 0 || words.size() != static_cast<std::uint64_t>(width) * height) return p;
  p->width = width;
  p->height = height;
  p->pixels = std::move(words);
  return p;
}

void push_layer(Scene& scene, float opacity, const RoundedRect& clip) {
  append(scene, SceneCommand::PushLayer{rounded_rect_path(clip, 0.05), scene.transform, opacity});
}

void push_layer_rect(Scene& scene, float opacity, Rect clip) {
  append(scene, SceneCommand::PushLayer{rect_path(clip), scene.transform, opacity});
}

void pop_layer(Scene& scene) { append(scene, SceneCommand::PopLayer{}); }

void fill_shape(Scene& scene, Color color, const RoundedRect& shape) {
  append(scene, SceneCommand::Fill{rounded_rect_path(shape, 0.05), scene.transform, color, FillRule::NonZero});
}

void fill_rect(Scene& scene, Color color, Rect rect) {
  append(scene, SceneCommand::Fill{rect_path(rect), scene.transform, color, FillRule::NonZero});
}

void fill_circle(Scene& scene, Color color, const Circle& circle) {
  append(scene, SceneCommand::Fill{circle_path(circle, 0.05), scene.transform, color, FillRule::NonZero});
}

void fill_path(Scene& scene, FillRule rule, Color color, const Path& path) {
  append(scene, SceneCommand::Fill{path, scene.transform, color, rule});
}

void stroke_shape(Scene& scene, const StrokeStyle& style, Color color, const RoundedRect& shape) {
  append(scene, SceneCommand::Stroke{rounded_rect_path(shape, 0.05), style, scene.transform, color});
}

void stroke_path(Scene& scene, const StrokeStyle& style, const Affine& local, Color color, const Path& path) {
  // The local transform acts on the path first and the scene's transform after it.
  append(scene, SceneCommand::Stroke{path, style, scene.transform * local, color});
}

namespace {

// Puts the sides in order, so width and height are never negative and half_shorter_side can serve
// as an upper limit for a radius.
Rect normalised(Rect r) {
  return {std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
}

double half_shorter_side(const Rect& r) { return std::min(r.width(), r.height()) / 2; }

}  // namespace

void fill_border_ring(Scene& scene, Rect rect, double radius, Color color) {
  const Rect outer = normalised(rect);
  const double outer_r = std::min(radius, half_shorter_side(outer));
  const Rect inner = normalised({outer.x0 + 1, outer.y0 + 1, outer.x1 - 1, outer.y1 - 1});
  // One less than the outer radius keeps both corner arcs on the same centre. For a 100 × 40
  // rectangle with radius 8 the radii are 8 and 7, both centred 8 px in from the sides; radius 30
  // is cut to 20 and 19.
  const double inner_r = std::min(std::fabs(radius - 1), half_shorter_side(inner));
  Path path = rounded_rect_path(RoundedRect::uniform(outer, outer_r), 0.1);
  Path in = rounded_rect_path(RoundedRect::uniform(inner, inner_r), 0.1);
  path.insert(path.end(), in.begin(), in.end());
  // Both outlines run in the same direction, so the non-zero rule would fill the middle too;
  // even-odd leaves only the band between them.
  fill_path(scene, FillRule::EvenOdd, color, path);
}

void draw_close_icon(Scene& scene, Rect box, std::uint8_t state, const std::vector<Color>& colors) {
  // A state without a colour in the table draws no disc rather than reading past it.
  const std::size_t index = static_cast<std::size_t>(state) + 1;
  if (index < colors.size()) {
    fill_circle(scene, colors[index], Circle{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, 14});
  }
  // Parsed on the first call and shared by later ones. If parsing failed the path is empty, and
  // the stroke command is still appended.
  static const Path cross = [] {
    auto parsed = parse_svg_path("M5 5l14 14M19 5L5 19");
    return parsed.ok() ? parsed.value() : Path{};
  }();
  // Places the cross in the middle of the 28 × 28 box: its coordinates run from 5 to 19 around 12,
  // and 12 × 2/3 + 6 = 14. The stroke is appended even when the state has no disc.
  stroke_path(scene, StrokeStyle::round(2.25), Affine{2.0 / 3.0, 0, 0, 2.0 / 3.0, box.x0 + 6, box.y0 + 6},
              Color{0.9019608f, 0.8862745f, 0.8549020f, 1}, cross);
}

void push_glyphs(Scene& scene, SceneCommand::Glyphs run) {
  // The run's own transform counts as the local one. The run is passed by value, so a caller can
  // push its copy again without the scene's transform being applied twice.
  run.transform = scene.transform * run.transform;
  append(scene, std::move(run));
}

void push_shadow(Scene& scene, SceneCommand::Shadow shadow) {
  shadow.transform = scene.transform * shadow.transform;
  append(scene, std::move(shadow));
}

void push_image(Scene& scene, SceneCommand::Image image) {
  image.transform = scene.transform * image.transform;
  append(scene, std::move(image));
}

}  // namespace zavrin
