#pragma once
// The two screens without a release: the name prompt of the first run and the
// drop zone. Both are a 560-px column centred below the header band.
#include <vector>

#include "ui/place.h"

namespace zavrin {

struct Scene;
struct TextEngine;
struct UiState;

void draw_first_screen(TextEngine& te, const UiState& ui, Scene& scene, double width, double height,
                       std::vector<HitRegion>& regions);
void draw_empty_screen(TextEngine& te, const UiState& ui, Scene& scene, double width, double height,
                       std::vector<HitRegion>& regions);

// round((width − 560) / 2), halves away from zero.
double column_x(double width);

}  // namespace zavrin
