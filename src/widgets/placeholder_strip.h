#pragma once
// The perforated join between two stacked panels.
#include "render/scene.h"

namespace zavrin {

// The perforated join across the gap between two stacked 560-px panels.
void draw_placeholder_strip(Scene& scene, double x, double y);

}  // namespace zavrin
