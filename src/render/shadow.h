#pragma once
// Soft shadows: a rounded rectangle blurred with a Gaussian, rendered once per
// distinct geometry, blur and scale into an alpha mask that is kept and then only
// copied, in the shadow's colour, into every rectangle and frame that needs it. The
// mask carries no colour, so a shadow that only fades (a settling row) is never
// blurred again.
#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "render/scene.h"

namespace zavrin {

// Draws `shadow` into `cr`, whose user space is device space; `device` maps logical
// to device pixels (the window scale s). The mask lands on whole device pixels.
void draw_shadow(const SceneCommand::Shadow& shadow, const Affine& device, double s, cairo_t* cr);

struct ShadowCacheStats {
  std::size_t entries = 0;      // masks held now
  std::uint64_t renders = 0;    // masks blurred since the thread started
};
// This thread's cache (the UI thread's is the only one used).
ShadowCacheStats shadow_cache_stats();
void shadow_cache_clear();

// Device-pixel padding of a shadow's mask around its rectangle: ceil(3·σ·s).
double shadow_pad(double blur, double s);
// The mask's pixel size for a w × h logical rectangle, each side cut to 65535.
std::uint32_t shadow_mask_side(double length, double s, double pad);

// Blurs an 8-bit mask in place with three box passes per axis (a Gaussian of
// standard deviation sigma, in pixels).
void gaussian_blur_a8(unsigned char* data, int width, int height, int stride, double sigma);

}  // namespace zavrin
