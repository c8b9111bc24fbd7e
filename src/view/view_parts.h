#pragma once
// The parts of the window that other view files draw (the release editor with its
// card column and banner, the open sheet, the toast and the in-window menu). The
// frame calls each where it belongs in the layer order; a part not installed draws
// nothing. Installed once at start-up, before the first frame.
#include <vector>

#include "ui/place.h"

namespace zavrin {

struct App;
struct Scene;

// width, height: the window in logical pixels; scale: the device scale factor.
using ViewPart = void (*)(App& app, Scene& scene, double width, double height, double scale,
                          std::vector<HitRegion>& regions);

struct ViewParts {
  ViewPart release_screen = nullptr;  // Screen::Release with a release, after the header rule
  ViewPart sheet = nullptr;           // when a sheet is open
  ViewPart toast = nullptr;           // when a toast is shown
  ViewPart menu = nullptr;            // when the menu is open, over everything
};

ViewParts& view_parts();

}  // namespace zavrin
