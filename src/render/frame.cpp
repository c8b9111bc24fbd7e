// render_frame: the App-facing side of the tile renderer.
#include "render/frame.h"

namespace zavrin {

void render_frame(App&) {}

}  // namespace zavrin
