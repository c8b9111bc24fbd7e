#pragma once
// The large rounded title field of a track or release (and the First screen's
// name field).
#include <cstdint>
#include <optional>
#include <string_view>

#include "render/scene.h"
#include "text/engine.h"
#include "ui/view_frame.h"
#include "widgets/text_input.h"

namespace zavrin {

struct UiState;

// The 40-px text of the large title fields (and the First screen's name field): 28 px
// in from the box's sides, 16 px below its top.
TextInputStyle title_input_style(Rect box, Color text_color, Color placeholder_color);

// The large rounded field of a track or release title; records its region (cut to
// `clip`) and, while it has the focus, the caret in the frame.
void draw_title_input(TextEngine& engine, ViewFrame& frame, const UiState& ui, FieldId field,
                      std::string_view value, std::string_view placeholder, Rect box,
                      std::optional<Color> box_color, Rect clip);

}  // namespace zavrin
