#pragma once
// Image commands drawn once at device resolution into a pixmap placed on whole device
// pixels, then only copied. Resampling depends on where the drawing surface starts
// (the image filter steps in 16.16 fixed point from the surface origin), so drawing
// the picture anew in each rectangle could give neighbouring rectangles slightly
// different pixels; the kept rendering is the same everywhere, and a cover is
// resampled once, not every frame.
#include <cairo.h>

#include "render/scene.h"

namespace zavrin {

// Draws `image` into `cr` (user space = device space); `device` maps logical to
// device pixels.
void draw_image(const SceneCommand::Image& image, const Affine& device, cairo_t* cr);

}  // namespace zavrin
