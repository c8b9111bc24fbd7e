#pragma once
// The suggestion chips under a focused field.
#include <vector>

#include "render/scene.h"
#include "text/engine.h"
#include "ui/place.h"

namespace zavrin {

struct UiState;

// The suggestions of the UI state as chips in rows from (x, y), `width` wide.
// Returns the height used (0 without suggestions).
double draw_chips(TextEngine& engine, Scene& scene, const UiState& ui, double x, double y,
                  double width, bool removable, Rect clip, std::vector<HitRegion>& regions);

}  // namespace zavrin
