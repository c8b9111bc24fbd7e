#pragma once
// A laid-out text: lines, each with its baseline and glyph runs in layout
// coordinates (the first line's top at 0). Layouts are immutable and shared, so a
// layout handed out stays valid after the cache that made it is emptied.
//
// A line stands in visual order: its runs, left to right, as the bidirectional
// algorithm orders them, each shaped in its own direction and script. Deliberately
// not the logical order a plain shaper gives: that draws a right-to-left word
// backwards in a Latin line and, in a Hebrew or Arabic field, shows the words in
// the wrong order with the caret of the typed text at the wrong end.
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

// One shaped cluster of a line: the bytes of the laid-out text it draws and where
// it stands, so carets and selections can be mapped between logical offsets and x.
struct CaretCluster {
  uint32_t begin = 0, end = 0;  // byte range in the laid-out text
  float x0 = 0, x1 = 0;         // left and right edge (advance, letter spacing included)
  uint8_t level = 0;            // embedding level: odd runs right to left
};

struct LayoutLine {
  float top = 0;       // top of the line box
  float baseline = 0;  // layout coordinates
  float bottom = 0;    // bottom of the line box
  float width = 0;     // advance of the line (trailing white space included)
  std::vector<GlyphRun> runs;
  std::vector<CaretCluster> clusters;  // left to right
};

struct TextLayout {
  float width = 0;   // the widest line's advance
  float height = 0;  // bottom of the last line
  bool right_to_left = false;  // some line holds a right-to-left run
  std::vector<LayoutLine> lines;
};

using LayoutRef = std::shared_ptr<const TextLayout>;

}  // namespace zavrin
