#include "ui/place.h"

namespace zavrin {

Place hit_test(const std::vector<HitRegion>& regions, double x, double y) {
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    const uint8_t kind = it->place.kind;
    if (kind != Place::List && kind != Place::None && it->contains(x, y)) return it->place;
  }
  for (const HitRegion& r : regions)
    if (r.place.kind == Place::List && r.contains(x, y)) return r.place;
  return Place{};
}

}  // namespace zavrin
