#pragma once
// Caret geometry of a single-line text as draw_text lays it out: where the caret
// of a byte offset stands, which offset a pointer's x means, and the spans a
// selection covers. Every x is measured from the x the text is drawn at.
//
// Lines stand in visual order (right-to-left runs reversed), so the caret of a
// logical offset is found through the clusters of the line: it stands at the edge
// of the character before or after it, whichever runs at the lower embedding level
// (nearer the paragraph's own direction; the one before on a tie, the only one at
// either end), which is where the next typed character of the paragraph's
// direction appears. A selection across a direction change covers several spans.
// Arrow keys still step through the logical text; only the drawing is visual.
// A text without right-to-left runs is measured as it always was: the caret after
// the width of the text before it.
#include <cstddef>
#include <string_view>
#include <vector>

#include "text/engine.h"

namespace zavrin {

struct CaretSpan {
  double x0 = 0, x1 = 0;  // its left and right edge
  friend bool operator==(const CaretSpan&, const CaretSpan&) = default;
};

// The x of the caret at byte offset `offset` (past the end: at the end).
double caret_x(TextEngine& engine, std::string_view text, std::size_t offset, float size,
               float letter_spacing, bool tabular);

// The character boundary whose caret, drawn with the text starting at text_x, is
// nearest to x (the earlier one on a tie).
std::size_t offset_at_x(TextEngine& engine, std::string_view text, double text_x, double x, float size,
                        float letter_spacing, bool tabular);

// The spans, left to right, that the bytes [from, to) of the text cover.
std::vector<CaretSpan> selection_spans(TextEngine& engine, std::string_view text, std::size_t from,
                                       std::size_t to, float size, float letter_spacing, bool tabular);

}  // namespace zavrin
