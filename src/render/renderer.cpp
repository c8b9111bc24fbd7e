// Bringing the kept frame buffer up to date with a new scene.
#include "render/renderer.h"

#include <algorithm>

namespace zavrin {

// With `have_frame_` false, the next `update()` redraws the whole frame even if size and scale are
// unchanged.
void TileRenderer::reset() {
  pixels_.clear();
  digests_.clear();
  width_ = height_ = 0;
  scale_ = 0;
  have_frame_ = false;
  presented_ = false;
}

FrameUpdate TileRenderer::update(const Scene& scene, std::uint32_t width, std::uint32_t height, double s) {
  FrameUpdate out;
  std::vector<ItemDigest> digests = digest_scene(scene);
  // A changed frame clears `presented_`, so until that flag is set again every further update is a
  // full redraw, not a patch on the kept pixels.
  bool reuse = have_frame_ && width == width_ && height == height_ && s == scale_ && presented_ &&
               digests.size() == digests_.size();
  // Commands are paired by index, so a differing count or layer class at any index rules out
  // patching.
  for (std::size_t i = 0; reuse && i < digests.size(); ++i) reuse = digests[i].layer_class == digests_[i].layer_class;

  if (!reuse) {
    // The single rectangle below repaints every pixel.
    pixels_.resize(static_cast<std::size_t>(width) * height);
    width_ = width;
    height_ = height;
    scale_ = s;
    have_frame_ = true;
    out.full = true;
    if (width > 0 && height > 0) out.rects.push_back({0, 0, width, height});
  } else {
    TileGrid grid(width, height);
    for (std::size_t i = 0; i < digests.size(); ++i) {
      if (digests[i].hash == digests_[i].hash) continue;
      // Both boxes are marked: the old one to erase what the item left there, the new one to draw
      // it.
      grid.mark_bounds(digests_[i].bounds, s);
      grid.mark_bounds(digests[i].bounds, s);
    }
    out.rects = grid.merge();
  }
  // Must follow the comparison above, which needs the old digests, and precede rasterizing, which
  // culls by the new bounds.
  digests_ = std::move(digests);
  for (const DirtyRect& r : out.rects) rasterize_rect(scene, digests_, s, r, pixels_.data(), width_);
  // An unchanged frame keeps its presented state; a changed one waits for the window.
  if (!out.rects.empty()) presented_ = false;
  return out;
}

std::vector<std::uint32_t> render_full(const Scene& scene, std::uint32_t width, std::uint32_t height, double s) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
  if (width == 0 || height == 0) return pixels;
  rasterize_rect(scene, digest_scene(scene), s, {0, 0, width, height}, pixels.data(), width);
  return pixels;
}

}  // namespace zavrin
