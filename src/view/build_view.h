#pragma once
// The view builder: turns the App into the frame's drawing and its hit regions.
// Reached only through render_frame.
#include <vector>

#include "ui/place.h"

namespace zavrin {

struct App;
struct Scene;

// Appends the whole window (width × height logical pixels, device scale `scale`)
// to the empty scene and returns the frame's hit regions in recording order.
// Also rewrites the view records of the text engine (text-field hits, caret
// record, card and list metrics).
std::vector<HitRegion> build_view(App& app, double width, double height, double scale,
                                  Scene& scene);

}  // namespace zavrin
