#pragma once
// Where a text field's text was drawn in the last frame, kept by the text engine.
#include <cstdint>

namespace zavrin {

// One text field as drawn in the last frame, so a press can be turned into a caret
// position with exactly the measurements used for drawing.
struct TextInputHit {
  double x = 0;                // where the field's text starts as drawn
  float size = 0;              // font size
  float letter_spacing = 0;
  uint8_t field = 255;         // the field id
  uint8_t tabular = 0;         // 1 when measured with tabular figures
};

}  // namespace zavrin
