#pragma once
// The tile renderer without a window: keeps one frame buffer and the previous frame's
// digests, and brings the buffer up to date with a new scene by rasterising only the
// dirty rectangles. render_frame drives it; tests and benchmarks use it directly.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "render/scene.h"
#include "render/tiles.h"

namespace zavrin {

// What one update did.
struct FrameUpdate {
  bool full = false;               // the whole frame was redrawn as one rectangle
  std::vector<DirtyRect> rects;    // rasterised, in order; empty = nothing changed
};

// Leaves new elements uninitialised: a full redraw writes every pixel of the frame
// buffer, so zeroing it first would only cost another pass over it.
template <class T>
struct UninitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitAllocator<U>;
  };
  UninitAllocator() = default;
  template <class U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class TileRenderer {
 public:
  // Brings the frame buffer up to date with `scene` at device size width × height and
  // scale s. A full redraw happens on the first frame, when the size or scale changed,
  // when the last frame was not presented, when the number of commands changed or a
  // layer push/pop moved. Otherwise only tiles of commands whose hash changed.
  FrameUpdate update(const Scene& scene, std::uint32_t width, std::uint32_t height, double s);
  // Marks whether the last update reached the window; an unpresented frame makes the
  // next update a full one.
  void set_presented(bool presented) { presented_ = presented; }
  bool presented() const { return presented_; }
  // Forget everything (the next update redraws in full).
  void reset();

  // The frame buffer: width × height native-endian 0xAARRGGBB words (Cairo ARGB32,
  // which is also the byte order of an XRGB8888 window surface).
  const std::uint32_t* pixels() const { return pixels_.data(); }
  std::uint32_t* pixels() { return pixels_.data(); }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  double scale() const { return scale_; }
  const std::vector<ItemDigest>& digests() const { return digests_; }

 private:
  std::vector<std::uint32_t, UninitAllocator<std::uint32_t>> pixels_;
  std::vector<ItemDigest> digests_;
  std::uint32_t width_ = 0, height_ = 0;
  double scale_ = 0;
  bool have_frame_ = false;
  bool presented_ = false;
};

// Rasterises the commands meeting `rect` into that rectangle of a frame buffer of
// width `stride_px` pixels (the rectangle's pixels are replaced, not blended).
// `digests` are the commands' digests (their bounds decide what is skipped).
void rasterize_rect(const Scene& scene, const std::vector<ItemDigest>& digests, double s,
                    const DirtyRect& rect, std::uint32_t* frame, std::uint32_t stride_px);

// A fresh full render of `scene` (what the tile-updated buffer must equal).
std::vector<std::uint32_t> render_full(const Scene& scene, std::uint32_t width, std::uint32_t height,
                                       double s);

}  // namespace zavrin
