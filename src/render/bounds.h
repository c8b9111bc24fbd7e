#pragma once
// The boxes the renderer works with besides a path's own bounds: a glyph run's box,
// a box carried into device space, and the whole pixels a cached mask or picture
// covers. The digest's bounds, the glyph masks and the image pixmaps take them from
// here, so what a command draws stays inside the bounds the tiles compare.
#include <optional>

#include "render/scene.h"

namespace zavrin {

// The box around a run's glyph origins that holds its outlines: a size to the left
// and below, one and a half above and to the right. The run has at least one glyph.
Rect glyph_run_box(const SceneCommand::Glyphs& run);

// The bounds of `box`'s four corners under `t`, widened by `pad` on every side.
Rect transformed_box(const Rect& box, const Affine& t, double pad = 0);

// A device box out to whole pixels, with `margin` more on every side.
struct PixelBox {
  int x = 0, y = 0, w = 0, h = 0;
};
// None when the box is empty, not finite, wider or taller than 16384 pixels, or its
// corner lies beyond ten million pixels: nothing a window shows.
std::optional<PixelBox> pixel_box(const Rect& device, double margin = 0);

}  // namespace zavrin
