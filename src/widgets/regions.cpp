/*
 * Appends press areas and spoken labels to the frame's lists, with one shared rule for cutting a
 * box to its scrolling area.
 */
#include "widgets/regions.h"

#include <algorithm>

namespace zavrin {

Rect clip_region(Rect box, Rect clip) {
  Rect r;
  r.x0 = std::max(box.x0, clip.x0);
  r.y0 = std::max(box.y0, clip.y0);
  // A box outside the clip collapses to zero size instead of inverting: 0 to 10 against a clip of
  // 20 to 50 gives 20 to 20. Such an empty region is still recorded.
  r.x1 = std::max(std::min(box.x1, clip.x1), r.x0);
  r.y1 = std::max(std::min(box.y1, clip.y1), r.y0);
  return r;
}

void add_region(std::vector<HitRegion>& regions, Rect box, Place place) {
  regions.push_back(HitRegion{box.x0, box.y0, box.x1, box.y1, place});
}

void add_region(std::vector<HitRegion>& regions, Rect box, Rect clip, Place place) {
  add_region(regions, clip_region(box, clip), place);
}

void add_label(ViewFrame& frame, Place place, Rect box, std::string name, std::string value,
               std::string description, std::uint8_t flags) {
  frame.labels.push_back(ControlLabel{place, ViewRect{box.x0, box.y0, box.x1, box.y1}, std::move(name),
                                      std::move(value), std::move(description), flags});
}

}  // namespace zavrin
