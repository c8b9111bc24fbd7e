#pragma once
// Glyph runs drawn once into a coverage mask (the filled outlines with their thin
// stroke) and then only copied, in the run's colour, onto whole device pixels. A
// blinking caret or a hover beside a text then costs a copy, not a new outline
// stroke, and every rectangle sees exactly the same pixels of the run. Upright runs
// are put together from single-glyph masks kept per size and quarter-pixel offset,
// so a new text mostly reuses glyphs already outlined.
#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "render/scene.h"

namespace zavrin {

// Draws the run into `cr` (user space = device space); `device` maps logical to
// device pixels.
void draw_glyph_run(const SceneCommand::Glyphs& run, const Affine& device, cairo_t* cr);

struct GlyphCacheStats {
  std::size_t entries = 0;        // run masks held
  std::uint64_t renders = 0;      // run masks made since the thread started
  std::uint64_t glyph_renders = 0;  // single glyphs outlined since the thread started
};
GlyphCacheStats glyph_cache_stats();
void glyph_cache_clear();

}  // namespace zavrin
