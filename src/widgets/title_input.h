#pragma once
// The large rounded title field of a track or release (and the First screen's
// name field).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "render/scene.h"
#include "text/engine.h"
#include "ui/place.h"
#include "widgets/text_input.h"

namespace zavrin {

struct UiState;

// The 40-px text of the large title fields (and the First screen's name field): 28 px
// in from the box's sides, 16 px below its top.
TextInputStyle title_input_style(Rect box, Color text_color, Color placeholder_color);

// The large rounded field of a track or release title.
void draw_title_input(TextEngine& engine, Scene& scene, const UiState& ui, uint8_t field,
                      std::string_view value, std::string_view placeholder, Rect box,
                      std::optional<Color> box_color, Rect clip, std::vector<HitRegion>& regions);

}  // namespace zavrin
