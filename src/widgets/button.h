#pragma once
// The rounded push button.
#include <string_view>

#include "render/scene.h"
#include "text/engine.h"

namespace zavrin {

// A rounded push button; the caller records its region. Returns the shape drawn.
RoundedRect draw_button(TextEngine& engine, Scene& scene, Rect rect, std::string_view label, bool enabled);

}  // namespace zavrin
