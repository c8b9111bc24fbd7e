#pragma once
// The single-line text field: its style and its drawing, which records a
// TextInputHit in the frame with exactly the measurements it drew with.
#include <cstdint>
#include <string_view>

#include "render/scene.h"
#include "text/engine.h"
#include "ui/field_id.h"
#include "ui/view_frame.h"

namespace zavrin {

struct UiState;

struct TextInputStyle {
  double x0 = 0, x1 = 0;     // room for the text
  double y = 0;              // top of the band
  float size = 16;
  double box_height = 20;
  float letter_spacing = 0;
  bool tabular = false;
  bool right_aligned = false;
  Color text_color;
  Color placeholder_color;
  double caret_width = 1;
};

// A single-line field. Unfocused: the value shortened to fit (or the placeholder).
// Focused: the edited text, scrolled so the caret stays in the room, with the
// selection and the caret (pushed even while hidden, with alpha 0, so the display
// list has the same commands in both blink phases). `caret_color`'s alpha may be
// set to 0.
void draw_text_input(TextEngine& engine, ViewFrame& frame, const UiState& ui, FieldId field,
                     std::string_view value, std::string_view placeholder,
                     const TextInputStyle& style, Color& caret_color);

// Records what a screen reader is told of the text field `field` drawn in `box`:
// its name, and its text (the edited text while it has the focus, else `value`).
void label_text_input(ViewFrame& frame, const UiState& ui, FieldId field, Rect box, std::string name,
                      std::string_view value);

}  // namespace zavrin
