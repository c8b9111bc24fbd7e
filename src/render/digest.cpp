// What the renderer compares between frames: each command's widened bounds and a
// SipHash-1-3 digest over the fields that change its pixels.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "render/bounds.h"
#include "render/scene.h"

namespace zavrin {

namespace {

// Streaming SipHash-1-3 with both keys zero (one compression round, three
// finalisation rounds). A small hand-written hash: it runs over every command of
// every frame and must not allocate.
class SipHasher13 {
 public:
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (; n >= 8; n -= 8, p += 8) {
      std::uint64_t m;
      std::memcpy(&m, p, 8);  // little-endian machine
      word(m, 8);
    }
    for (; n > 0; --n, ++p) word(*p, 1);
  }
  void u8(std::uint8_t v) { word(v, 1); }
  void u32(std::uint32_t v) { word(v, 4); }
  void u64(std::uint64_t v) { word(v, 8); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void affine(const Affine& t) {
    f64(t.a);
    f64(t.b);
    f64(t.c);
    f64(t.d);
    f64(t.e);
    f64(t.f);
  }
  void color(const Color& c) {
    f32(c.r);
    f32(c.g);
    f32(c.b);
    f32(c.a);
  }
  void path(const Path& p) {
    for (const PathElement& e : p) {
      u8(static_cast<std::uint8_t>(e.kind));
      for (int i = 0; i < e.point_count(); ++i) {
        f64(e.p[i].x);
        f64(e.p[i].y);
      }
    }
  }

  std::uint64_t finish() {
    std::uint64_t last = static_cast<std::uint64_t>(total_ & 0xFF) << 56;
    compress(last | acc_);
    v2_ ^= 0xFF;
    round();
    round();
    round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void round() {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = std::rotl(v2_, 32);
  }
  // Appends the low n bytes of v (the rest of v is zero) to the message, a whole
  // word at a time rather than byte by byte: every command of every frame goes
  // through here.
  void word(std::uint64_t v, std::size_t n) {
    total_ += n;
    acc_ |= v << (8 * fill_);
    const std::size_t room = 8 - fill_;
    if (n < room) {
      fill_ += n;
      return;
    }
    compress(acc_);
    acc_ = n == room ? 0 : v >> (8 * room);
    fill_ = n - room;
  }
  void compress(std::uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }

  std::uint64_t v0_ = 0x736f6d6570736575ull, v1_ = 0x646f72616e646f6dull;
  std::uint64_t v2_ = 0x6c7967656e657261ull, v3_ = 0x7465646279746573ull;
  std::uint64_t acc_ = 0;  // the message bytes not yet compressed, the first lowest
  std::size_t fill_ = 0;
  std::uint64_t total_ = 0;
};

double line_pad(const Affine& t, double width) {
  return std::max(1.0, std::max(std::fabs(t.a), std::fabs(t.d))) * width + 1;
}

}  // namespace

Rect command_bounds(const SceneCommand& command) {
  struct Visitor {
    Rect operator()(const SceneCommand::Fill& c) const { return transformed_box(path_bounds(c.path), c.transform, 1); }
    Rect operator()(const SceneCommand::PushLayer& c) const {
      return transformed_box(path_bounds(c.clip), c.transform, 1);
    }
    Rect operator()(const SceneCommand::Stroke& c) const {
      return transformed_box(path_bounds(c.path), c.transform, line_pad(c.transform, c.style.width));
    }
    Rect operator()(const SceneCommand::PopLayer&) const { return {}; }
    Rect operator()(const SceneCommand::Glyphs& c) const {
      if (c.glyphs.empty()) return {};
      return transformed_box(glyph_run_box(c), c.transform, line_pad(c.transform, c.outline_width));
    }
    Rect operator()(const SceneCommand::Shadow& c) const {
      return transformed_box(c.rect, c.transform, 3.0 * c.blur + 2);
    }
    Rect operator()(const SceneCommand::Image& c) const { return transformed_box(c.rect, c.transform, 1); }
  };
  return std::visit(Visitor{}, command.v);
}

std::uint64_t command_hash(const SceneCommand& command) {
  SipHasher13 h;
  struct Visitor {
    SipHasher13& h;
    void operator()(const SceneCommand::Fill& c) const {
      h.u8(1);
      h.u8(static_cast<std::uint8_t>(c.rule));
      h.affine(c.transform);
      h.color(c.color);
      h.path(c.path);
    }
    void operator()(const SceneCommand::Stroke& c) const {
      h.u8(2);
      h.f64(c.style.width);
      h.affine(c.transform);
      h.color(c.color);
      h.path(c.path);
    }
    void operator()(const SceneCommand::PushLayer& c) const {
      h.u8(3);
      h.affine(c.transform);
      h.path(c.clip);
      h.f32(c.opacity);
    }
    void operator()(const SceneCommand::PopLayer&) const { h.u8(4); }
    void operator()(const SceneCommand::Glyphs& c) const {
      h.u8(5);
      h.f64(c.outline_width);
      h.u64(c.font ? c.font->id : 0);
      // Two faces of one font collection file share the data id.
      h.u32(c.face_index);
      h.f32(c.size);
      h.affine(c.transform);
      h.color(c.color);
      for (const Glyph& g : c.glyphs) {
        h.u32(g.id);
        h.f32(g.x);
        h.f32(g.y);
      }
    }
    void operator()(const SceneCommand::Shadow& c) const {
      h.u8(6);
      h.affine(c.transform);
      h.f64(c.rect.x0);
      h.f64(c.rect.y0);
      h.f64(c.rect.x1);
      h.f64(c.rect.y1);
      h.color(c.color);
      h.f32(c.radius);
      h.f32(c.blur);
    }
    void operator()(const SceneCommand::Image& c) const {
      h.u8(7);
      // The pixmap's serial, never its address: a freed picture's memory can be
      // reused by a new one with other pixels.
      h.u64(c.image ? c.image->serial : 0);
      h.f32(c.sampler.alpha);
      h.f64(c.rect.x1);
      h.f64(c.rect.y1);
      h.affine(c.transform);
    }
  };
  std::visit(Visitor{h}, command.v);
  return h.finish();
}

ItemDigest digest_command(const SceneCommand& command) {
  ItemDigest d;
  d.bounds = command_bounds(command);
  d.hash = command_hash(command);
  d.layer_class = command.is<SceneCommand::PushLayer>() ? 1 : command.is<SceneCommand::PopLayer>() ? 2 : 0;
  return d;
}

std::vector<ItemDigest> digest_scene(const Scene& scene) {
  std::vector<ItemDigest> out;
  out.reserve(scene.commands.size());
  for (const SceneCommand& c : scene.commands) out.push_back(digest_command(c));
  return out;
}

}  // namespace zavrin
