#pragma once
// A laid-out text: lines, each with its baseline and glyph runs in layout
// coordinates (the first line's top at 0). Layouts are immutable and shared, so a
// layout handed out stays valid after the cache that made it is emptied.
#include <cstdint>
#include <memory>
#include <vector>

#include "render/scene.h"

namespace zavrin {

struct GlyphRun {
  std::vector<Glyph> glyphs;  // glyph id, x, y in layout coordinates
  FontRef font;
  uint32_t face_index = 0;
  float font_size = 0;
};

struct LayoutLine {
  float top = 0;       // top of the line box
  float baseline = 0;  // layout coordinates
  float bottom = 0;    // bottom of the line box
  float width = 0;     // advance of the line (trailing white space included)
  std::vector<GlyphRun> runs;
};

struct TextLayout {
  float width = 0;   // the widest line's advance
  float height = 0;  // bottom of the last line
  std::vector<LayoutLine> lines;
};

using LayoutRef = std::shared_ptr<const TextLayout>;

}  // namespace zavrin
