#pragma once
// The perforated join between two stacked panels.
#include "render/scene.h"

namespace zavrin {

// The perforated join across the gap between two stacked column panels
// (EditorMetrics::column_width wide).
void draw_placeholder_strip(Scene& scene, double x, double y);

}  // namespace zavrin
