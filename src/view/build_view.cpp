#include "view/build_view.h"

#include "app/state.h"
#include "render/scene.h"

namespace zavrin {

std::vector<HitRegion> build_view(App& app, double width, double height, double scale,
                                  Scene& scene) {
  (void)app;
  (void)scale;
  fill_rect(scene, hex_color(0x141414), Rect{0, 0, width, height});
  return {};
}

}  // namespace zavrin
