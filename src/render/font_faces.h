#pragma once
// Cairo font faces for the fonts that glyph runs name, made from the shared font data
// through FreeType and kept per (font id, face index) on the UI thread.
#include <cairo.h>

#include <cstdint>

#include "render/scene.h"

namespace zavrin {

// The face for a run's font, or nullptr when the data is not a font FreeType reads.
// The face stays valid while the cache holds it (at least until the next call).
cairo_font_face_t* font_face_for(const FontRef& font, std::uint32_t face_index);

}  // namespace zavrin
